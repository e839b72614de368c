/*
 * Checks how a ControlPage lays out, paints and binds its controls to host parameters. A PageRig
 * joins a parameter host, a look and a page; tests then set parameters from the host side or work
 * the controls, and compare bounds, sampled pixels, parameter values or recorded gestures. Much of
 * what the controls do is announced asynchronously, so the tests run the message loop until a
 * condition holds before they read the result. Tests that need real windows or input put the page
 * in a DesktopWindow, which must be gone before the rig it borrows the page from.
 */
#include "editor/ControlPage.h"
#include "editor/ComponentsFixture.h"
#include "editor/DrumLookAndFeel.h"
#include "editor/Palette.h"
#include "kit/KitDescriptor.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

namespace sorrelin
{

// Lets googletest print a box as "OUTPUT 364,136 252x136" when a comparison fails. It has to sit
// in sorrelin itself: argument-dependent lookup searches the namespace enclosing ControlPage and
// would not find it in the unnamed namespace below.
void PrintTo(const ControlPage::SectionBox& b, std::ostream* s)
{
    *s << b.title << " " << b.x << "," << b.y << " " << b.width << "x" << b.height;
}

namespace
{

using Box = ControlPage::SectionBox;

/** A page as the editor shows it: on the editor's background, in the editor's look. */
struct PageRig
{
    // The sound is an unchecked index into the descriptor's pages, for example 0 for O-daiko and 7
    // for Swell. The default height of 272 holds two rows of 136.
    explicit PageRig(int sound, int width = 1060, int height = 272)
        : PageRig(getKitDescriptor().pages[static_cast<std::size_t>(sound)].page,
                  getKitDescriptor().pages[static_cast<std::size_t>(sound)].accentColour, width,
                  height)
    {
    }

    PageRig(PageDefinition definition, std::uint32_t accent, int width, int height)
        : page(host.tree, std::move(definition), accent)
    {
        page.setLookAndFeel(&look);
        page.setBounds(0, 0, width, height);
    }

    // Detaches the look while both objects are alive. The members then go in reverse order of
    // declaration: page, look, host.
    ~PageRig() { page.setLookAndFeel(nullptr); }

    /** The item bound to (or meant for) a parameter id. */
    ControlPage::ItemParts item(const juce::String& paramId)
    {
        // Returns the first match, so items that share an id can only be told apart through
        // getItem with an index.
        for (int i = 0; i < page.getNumItems(); ++i)
            if (juce::String(page.getItem(i).definition.paramId) == paramId)
                return page.getItem(i);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and the first item stands in to let the test go on. The page must therefore have at
        // least one item.
        ADD_FAILURE() << "no control for " << paramId;
        return page.getItem(0);
    }

    // The order of these members matters: the page is built from host.tree and uses the look, so
    // both must be constructed before it and destroyed after it.
    test::ParameterHost host;
    DrumLookAndFeel look;
    ControlPage page;
};

TEST(ControlPageLayout, SectionBoxesOnTheGrid)
{
    struct Case
    {
        const char* what;
        PageDefinition definition;
        std::vector<Box> boxes;
    };
    // Widths follow from the number of controls at 84 each: seven give 588, four give 336, three
    // give 252. The next section starts 22 after the previous one ends, so OUTPUT is at 6 + 336 +
    // 22 = 364 and LIVING at 364 + 252 + 22 = 638.
    const Case cases[] = {
        {"O-daiko",
         buildSoundPage(0),
         {{"O-DAIKO", 6, 0, 588, 136},
          {"CHARACTER", 6, 136, 336, 136},
          {"OUTPUT", 364, 136, 252, 136},
          {"LIVING", 638, 136, 148, 136}}},
        {"Swell",
         buildSoundPage(7),
         {{"SWELL", 6, 0, 504, 136},
          {"CHARACTER", 6, 136, 336, 136},
          {"OUTPUT", 364, 136, 252, 136},
          {"LIVING", 638, 136, 148, 136}}},
        {"reverb and master",
         buildReverbPage(),
         {{"REVERB", 6, 0, 252, 136}, {"MASTER", 280, 0, 168, 136}}},
    };
    for (const auto& c : cases)
    {
        // The reverb page gets the full 1060 width too, which shows that its boxes keep their own
        // widths and are not stretched to fill the row.
        PageRig rig(c.definition, Palette::reverbAccent, 1060, 272);
        rig.page.resized(); // laid out twice: the boxes are rebuilt, not appended
        EXPECT_EQ(rig.page.getSectionBoxes(), c.boxes) << c.what;
    }
    // Painted 6 wider on each side: a seven-control row spans 0-600, row 2 0-792, REVERB
    // 0-264 and MASTER 274-454.
    PageRig reverb(buildReverbPage(), Palette::reverbAccent, 500, 136);
    // The samples are the first and last pixel column of each panel, then points in the gap
    // between them and just past MASTER. The 22 between sections shrinks to a gap of 10, from 264
    // to 274, because each panel is painted 6 wider on both sides.
    const auto image = test::snapshot(reverb.page);
    for (const int x : {0, 263, 274, 453})
        EXPECT_TRUE(test::isNear(image.getPixelAt(x, 60), Palette::panel, 1)) << x;
    for (const int x : {265, 272, 455})
        EXPECT_EQ(image.getPixelAt(x, 60).getAlpha(), 0) << x << ": the page has no background";
}

TEST(ControlPageLayout, EveryControlSitsInItsColumn)
{
    struct Expected
    {
        const char* paramId;
        // The left edge of the control's column and the top of its row, both in page pixels. The
        // third control of OUTPUT, for instance, is at 364 + 2 * 84 = 532.
        int column, rowTop;
    };
    // Columns are 84 apart, a Living column 148, sections 22 apart, starting at 6.
    const Expected odaiko[] = {
        {"odaikoTune", 6, 0},         {"odaikoRoll", 510, 0},    {"odaikoDrive", 6, 136},
        {"odaikoDistance", 258, 136}, {"odaikoLevel", 364, 136}, {"odaikoSpace", 532, 136},
        {"odaikoLiving", 638, 136},
    };
    const Expected swell[] = {{"swellLength", 6, 0}, {"swellReverse", 426, 0}};
    struct Case
    {
        int sound;
        std::vector<Expected> controls;
    };
    const Case cases[] = {{0, {std::begin(odaiko), std::end(odaiko)}},
                          {7, {std::begin(swell), std::end(swell)}}};
    for (const auto& c : cases)
    {
        PageRig rig(c.sound);
        for (const auto& e : c.controls)
        {
            const auto parts = rig.item(e.paramId);
            const int d = e.column, y = e.rowTop;
            const auto kind = parts.definition.kind;
            // The label is 96 wide on an 84 wide column, so it overhangs by 6 on both sides and
            // stays centred over the control.
            EXPECT_EQ(parts.label.getBounds(), juce::Rectangle<int>(d - 6, y + 18, 96, 14))
                << e.paramId;
            EXPECT_EQ(parts.label.isVisible(), kind != ControlKind::Toggle) << e.paramId;
            if (kind == ControlKind::Slider || kind == ControlKind::SliderWithTargets)
            {
                // Stops the test here on a null slider, since the next lines dereference it.
                ASSERT_NE(parts.slider, nullptr) << e.paramId;
                EXPECT_EQ(parts.slider->getBounds(), juce::Rectangle<int>(d + 2, y + 34, 80, 98));
                EXPECT_EQ(parts.slider->getTextBoxPosition(), juce::Slider::TextBoxBelow);
                EXPECT_TRUE(parts.slider->isTextBoxEditable()) << e.paramId;
            }
            if (kind == ControlKind::Choice)
            {
                EXPECT_EQ(parts.comboBox->getBounds(), juce::Rectangle<int>(d + 3, y + 60, 78, 26));
            }
            if (kind == ControlKind::Toggle)
            {
                EXPECT_EQ(parts.toggle->getBounds(), juce::Rectangle<int>(d + 4, y + 60, 76, 26));
                // The text is fixed, so another toggle added to the tables above would need its
                // own expected text.
                EXPECT_EQ(parts.toggle->getButtonText(), "Reverse");
            }
            if (kind == ControlKind::SliderWithTargets)
            {
                EXPECT_EQ(parts.targetsButton->getBounds(),
                          juce::Rectangle<int>(d + 86, y + 61, 58, 22));
            }
            else
            {
                EXPECT_EQ(parts.targetsButton, nullptr);
            }
        }
    }
}

TEST(ControlPageLook, CentredKnobsFillFromTheTopAndTitlesUseTheAccent)
{
    struct Case
    {
        const char* paramId;
        float value; // in the parameter's own units
        // Whether the value arc is expected to cover the twelve o'clock point of the track.
        bool topLit;
    };
    const Case cases[] = {
        {"odaikoPan", 30.0f, true},     // centred range: from the top to the right
        {"odaikoPan", -30.0f, true},    // and to the left
        {"odaikoLevel", -20.0f, false}, // from the start, short of the top
        {"odaikoLevel", 0.0f, true},    // past the top
    };
    const auto accent = getKitDescriptor().pages[0].accentColour;
    for (const auto& c : cases)
    {
        PageRig rig(0);
        auto& parameter = rig.host.param(c.paramId);
        // The host call takes a normalised value from 0 to 1, so the value in the parameter's
        // units is converted first.
        parameter.setValueNotifyingHost(parameter.convertTo0to1(c.value));
        const auto knob = rig.item(c.paramId).slider->getBounds();
        const auto image = test::snapshot(rig.page);
        // Rotary area 80 x 80 above the value box, inset 5: radius 35, track at radius 32.
        const auto top = image.getPixelAt(knob.getX() + 40, knob.getY() + 40 - 32);
        EXPECT_EQ(test::isNear(top, accent, 30), c.topLit)
            << c.paramId << " " << c.value << ": " << top.toDisplayString(true);
        // Together with the check above, this demands that the pixel is one of the two colours:
        // accent when lit, outline when not. A third colour fails in either case.
        EXPECT_EQ(test::isNear(top, Palette::outline, 30), !c.topLit) << c.paramId;
        EXPECT_GT(test::countPixelsNear(image, {6, 138, 200, 14}, accent, 30), 20)
            << "CHARACTER title";
    }
}

// A choice box's menu is a window of its own on the desktop: it must still be drawn in the
// editor's colours, not the framework's defaults.
TEST(ControlPageLook, ChoiceMenusUseTheDrumLook)
{
    PageRig rig(0);
    test::DesktopWindow window(rig.page, {100, 100});
    auto& desktop = juce::Desktop::getInstance();
    // Counted once the test window is up, so that one more component on the desktop means the
    // menu.
    const auto windowsBefore = desktop.getNumComponents();
    rig.item("odaikoRoll").comboBox->showPopup();
    ASSERT_TRUE(test::runMessageLoopUntil(
        [&]
        {
            return desktop.getNumComponents() > windowsBefore &&
                   desktop.getComponent(desktop.getNumComponents() - 1)->isShowing();
        }));
    // The newest window is taken to be the last in the desktop's list. The pointer is only good
    // until the menu is dismissed.
    auto* menu = desktop.getComponent(desktop.getNumComponents() - 1);
    EXPECT_EQ(&menu->getLookAndFeel(), &rig.look);
    const auto image = test::snapshot(*menu);
    // Doubling the count asks for more than half of the menu's pixels without dividing.
    EXPECT_GT(test::countPixelsNear(image, image.getBounds(), Palette::panel, 1) * 2,
              image.getWidth() * image.getHeight())
        << "the menu's background is the palette's panel colour";
    juce::PopupMenu::dismissAllActiveMenus();
    // Gives the menu time to close while the look it draws with still exists.
    test::runMessageLoopUntil([&] { return desktop.getNumComponents() == windowsBefore; });
}

TEST(ControlPageBinding, KnobsChoicesAndSwitchesFollowTheHost)
{
    PageRig rig(7); // Swell: knobs, the Length choice and the Reverse switch
    rig.host.param("swellRise")
        .setValueNotifyingHost(rig.host.param("swellRise").convertTo0to1(25));
    // Index 3 is the fourth of the five choices, which reads "2 bars" below. No message loop runs
    // before the checks, so the controls must have followed the host synchronously.
    rig.host.param("swellLength")
        .setValueNotifyingHost(rig.host.param("swellLength").convertTo0to1(3));
    rig.host.param("swellReverse").setValueNotifyingHost(1.0f);
    EXPECT_DOUBLE_EQ(rig.item("swellRise").slider->getValue(), 25.0);
    EXPECT_EQ(rig.item("swellRise").slider->getTextFromValue(25.0), "25 %");
    EXPECT_EQ(rig.item("swellLength").comboBox->getNumItems(), 5);
    EXPECT_EQ(rig.item("swellLength").comboBox->getText(), "2 bars");
    EXPECT_TRUE(rig.item("swellReverse").toggle->getToggleState());
}

TEST(ControlPageBinding, ChoicesAndSwitchesReachTheHostAsGestures)
{
    PageRig rig(0);
    test::HostRecorder recorder(rig.host);
    auto& roll = rig.host.param("odaikoRoll");
    // Item ids start at 1 while choice indices start at 0, so id 5 is index 4, the last one, and
    // its normalised value is 1.
    rig.item("odaikoRoll").comboBox->setSelectedId(5); // "Build", announced asynchronously
    test::runMessageLoopUntil([&] { return roll.getValue() == 1.0f; });
    EXPECT_FLOAT_EQ(roll.convertFrom0to1(roll.getValue()), 4.0f);
    const auto index = juce::String(roll.getParameterIndex());
    EXPECT_EQ(recorder.foldedEvents(),
              juce::StringArray("begin " + index, "change " + index, "end " + index));
}

TEST(ControlPageBinding, MissingParameterLeavesADeadButVisibleControl)
{
    const auto ghost = internId("noSuchParameter");
    PageDefinition definition;
    // Four items use an id the host does not have. The third names a parameter that exists but is
    // not a choice, and the last has a kind outside the enumeration.
    definition.rows.push_back(
        {PageSection{"GHOSTS",
                     {{ControlKind::Slider, ghost, "Ghost", "tip", {}},
                      {ControlKind::Choice, ghost, "Ghost choice", "tip", {}},
                      {ControlKind::Choice, internId("odaikoTune"), "Not a choice", "tip", {}},
                      {ControlKind::Toggle, ghost, "Ghost switch", "tip", {}},
                      {static_cast<ControlKind>(7), ghost, "Unknown kind", "tip", {}}}}});
    PageRig rig(std::move(definition), Palette::accent, 600, 136);
    // Reads the value of every host parameter, so that one comparison at the end covers them all.
    auto valuesOf = [&rig]
    {
        std::vector<float> values;
        for (auto* parameter : rig.host.getParameters())
            values.push_back(parameter->getValue());
        return values;
    };
    const auto before = valuesOf();

    const auto knob = rig.page.getItem(0);
    EXPECT_FALSE(knob.bound);
    EXPECT_TRUE(knob.slider->isVisible());
    EXPECT_EQ(knob.label.getText(), "GHOST");
    // The control is really moved, not just inspected: a dead knob must accept a value without any
    // parameter changing.
    knob.slider->setValue(knob.slider->getMaximum());
    EXPECT_EQ(rig.page.getItem(1).comboBox->getNumItems(), 0);
    EXPECT_FALSE(rig.page.getItem(1).bound);
    EXPECT_EQ(rig.page.getItem(2).comboBox->getNumItems(), 0) << "not a choice parameter";
    const auto toggle = rig.page.getItem(3);
    EXPECT_FALSE(toggle.bound);
    EXPECT_FALSE(toggle.label.isVisible());
    toggle.toggle->triggerClick();
    test::runMessageLoopUntil([&] { return toggle.toggle->getToggleState(); });
    EXPECT_TRUE(toggle.toggle->getToggleState());
    const auto unknown = rig.page.getItem(4);
    EXPECT_TRUE(unknown.label.isVisible());
    EXPECT_EQ(unknown.slider, nullptr);
    EXPECT_EQ(unknown.comboBox, nullptr);
    EXPECT_EQ(unknown.toggle, nullptr);

    EXPECT_EQ(valuesOf(), before) << "a control without a parameter must change nothing";
}

/** The value box under a knob, a label that becomes a text editor when clicked. */
juce::Label& valueBoxOf(juce::Slider& knob)
{
    // Searches the slider's direct children, as the slider gives no access to its value box. The
    // label still belongs to the knob, so the reference must not outlive it.
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return *label;
    throw std::logic_error("a knob without a value box");
}

TEST(ControlPageTyping, ValueBoxAcceptsTextWithOrWithoutItsUnit)
{
    // A new rig for each text starts again from 58 Hz, so the second pass also has to change the
    // value.
    for (const juce::String typed : {"72 Hz", "72"})
    {
        PageRig rig(0);
        auto& tune = rig.host.param("odaikoTune");
        test::HostRecorder recorder(rig.host);
        auto& box = valueBoxOf(*rig.item("odaikoTune").slider);
        EXPECT_EQ(box.getText(), "58 Hz");
        box.showEditor();
        auto* editor = box.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr) << "the value box must be editable";
        editor->setText(typed, true);
        // Return commits the text. The box then shows the unit again, even when only the number
        // was typed.
        editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_TRUE(test::runMessageLoopUntil([&] { return !box.isBeingEdited(); }));
        EXPECT_FLOAT_EQ(tune.convertFrom0to1(tune.getValue()), 72.0f) << typed;
        EXPECT_EQ(box.getText(), "72 Hz");
        EXPECT_TRUE(recorder.events.contains("begin " + juce::String(tune.getParameterIndex())));
    }
}

// Real input through the X server: click the value box, type, press Return; and drag a knob.
TEST(ControlPageTyping, RealKeysAndDragsInAWindowReachTheParameter)
{
    PageRig rig(0);
    test::DesktopWindow window(rig.page, {100, 100});
    auto& tune = rig.host.param("odaikoTune");
    auto& box = valueBoxOf(*rig.item("odaikoTune").slider);
    for (const juce::String typed : {"72 Hz", "96"})
    {
        // A click the X server delivers while the machine is busy elsewhere can land before the
        // window takes input; a person would click again.
        for (int attempt = 0; attempt < 3 && !box.isBeingEdited(); ++attempt)
        {
            ASSERT_TRUE(test::DesktopWindow::clickAt(box))
                << "xdotool is needed (scripts/install-deps.sh)";
            test::runMessageLoopUntil([&] { return box.isBeingEdited(); }, 1000);
        }
        ASSERT_TRUE(box.isBeingEdited());
        ASSERT_TRUE(test::xdotool({"type", "--delay", "15", typed}));
        ASSERT_TRUE(test::xdotool({"key", "Return"}));
        // getFloatValue reads the leading number, so "72 Hz" gives 72. The rig is shared by both
        // passes, and the two numbers differ so that the second cannot pass on the first one's
        // result.
        EXPECT_FLOAT_EQ(tune.convertFrom0to1(tune.getValue()), typed.getFloatValue()) << typed;
        EXPECT_FALSE(box.isBeingEdited());
    }

    auto& space = rig.host.param("odaikoSpace");
    const auto before = space.getValue();
    // Created after the typing, so it hears only the drag.
    test::HostRecorder recorder(rig.host);
    const auto knob = rig.item("odaikoSpace").slider->getScreenBounds();
    // The drag starts 40 below the knob's top, the middle of its 80 x 80 rotary area, and climbs
    // 10 a step to end at the top edge. Each xdotool call runs the message loop, so the moves
    // arrive one by one while the button stays down.
    const auto x = juce::String(knob.getCentreX()), y = juce::String(knob.getY() + 40);
    ASSERT_TRUE(test::xdotool({"mousemove", x, y, "mousedown", "1"}));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(test::xdotool({"mousemove", x, juce::String(knob.getY() + 40 - 10 * step)}));
    ASSERT_TRUE(test::xdotool({"mouseup", "1"}));
    EXPECT_GT(space.getValue(), before) << "dragging up turns the knob up";
    EXPECT_DOUBLE_EQ(rig.item("odaikoSpace").slider->getValue(),
                     space.convertFrom0to1(space.getValue()));
    const auto index = juce::String(space.getParameterIndex());
    EXPECT_EQ(recorder.foldedEvents(),
              juce::StringArray("begin " + index, "change " + index, "end " + index));
}

TEST(ControlPagePopups, TargetsOpensTheLivingPopupAndThePageClosesIt)
{
    // Held by pointer so that the page can be destroyed in the middle of the test, while its popup
    // is still open.
    auto rig = std::make_unique<PageRig>(0);
    rig->item("odaikoLiving").targetsButton->triggerClick();
    ASSERT_TRUE(test::runMessageLoopUntil([] { return test::callOutBoxesOnScreen() == 1; }));
    EXPECT_EQ(rig->page.getNumOpenPopups(), 1);
    rig.reset();
    EXPECT_TRUE(test::runMessageLoopUntil([] { return test::callOutBoxesOnScreen() == 0; }));
}

/** The page on the editor's background, as the editor shows it. */
class Backdrop : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(Palette::background)); }
};

TEST(ControlPageArtefacts, EveryPage)
{
    const auto& descriptor = getKitDescriptor();
    // Runs one pass beyond the last sound page; that extra pass draws the reverb page.
    for (std::size_t i = 0; i <= descriptor.pages.size(); ++i)
    {
        const bool reverb = i == descriptor.pages.size();
        PageRig rig(reverb ? buildReverbPage() : descriptor.pages[i].page,
                    reverb ? Palette::reverbAccent : descriptor.pages[i].accentColour,
                    reverb ? 500 : 1060, reverb ? 136 : 272);
        Backdrop backdrop;
        backdrop.setSize(rig.page.getWidth(), rig.page.getHeight());
        backdrop.addAndMakeVisible(rig.page);
        const auto image = test::snapshot(backdrop);
        // The page belongs to the rig, so it is taken out of the backdrop again before either is
        // destroyed.
        backdrop.removeChildComponent(&rig.page);
        // Pads and pages share an index. The reverb pass has no pad, and the conditional keeps it
        // from reading past the end.
        const auto name = reverb ? juce::String("reverb") : descriptor.pads[i].name.toLowerCase();
        test::saveArtefact(image, "page-" + name + ".png");
        // The first section starts at 6 and its panel is painted from 0, so x = 3 lies inside the
        // panel on every page.
        EXPECT_TRUE(test::isNear(image.getPixelAt(3, 100), Palette::panel, 1)) << name;
    }
}

} // namespace
} // namespace sorrelin
