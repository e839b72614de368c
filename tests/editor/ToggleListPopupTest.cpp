/*
 * Checks the popup with a list of switches, each tied to a host parameter: its size and layout,
 * its entries, the two-way link between switch and parameter, and its look inside a call-out box.
 * Popups come from the two factory functions or are built directly when a case needs its own
 * entries or footer. A ParameterHost is created first in each test, so it outlives the popups
 * bound to its tree. Clicks are posted, so the tests run the message loop after them, while
 * parameter changes show on the switches at once.
 */
#include "editor/ToggleListPopup.h"
#include "editor/ComponentsFixture.h"
#include "editor/OpenPopups.h"
#include "editor/Palette.h"
#include "kit/KitDescriptor.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

namespace sorrelin
{
namespace
{

const std::vector<ControlTarget>& odaikoLivingTargets()
{
    // Addresses the control by its position on the first page, so rearranging that page makes the
    // tests below read a different target list.
    return getKitDescriptor().pages[0].page.rows[1][2].controls[0].targets;
}

TEST(ToggleListPopup, SizesFollowEntriesAndFooterLines)
{
    test::ParameterHost host;
    const auto& targets = odaikoLivingTargets();
    const auto livingPopup = makeLivingTargetsPopup(host.tree, targets);
    // Four rows and no footer: 6 + 22 + 4 * 26 + 6 = 138.
    EXPECT_EQ(livingPopup->getBounds(), juce::Rectangle<int>(190, 138));
    const auto outputsPopup = makeOutputsPopup(host.tree, getKitDescriptor());
    EXPECT_EQ(outputsPopup->getFooter().getText().length(), 257);
    // Nine rows bring the height to 268. The footer adds a gap of 6 and 7 lines of 15 plus 2,
    // which is 113 and makes 381.
    EXPECT_EQ(outputsPopup->getBounds(), juce::Rectangle<int>(280, 381));

    struct Case
    {
        int entries, footerCharacters, width, height;
    };
    // A footer widens the popup from 190 to 280 and holds 42 characters to a line: 42 need one
    // line (34 + 23 = 57), 43 need two (34 + 38 = 72). Two rows of 26 on top of that give 124.
    const Case cases[] = {
        {0, 0, 190, 34}, {0, 1, 280, 57}, {0, 42, 280, 57}, {0, 43, 280, 72}, {2, 43, 280, 124},
    };
    for (const auto& c : cases)
    {
        // Repeats one target as often as needed, since only the number of entries matters for the
        // size.
        const std::vector<ControlTarget> entries(static_cast<std::size_t>(c.entries),
                                                 targets.front());
        const ToggleListPopup popup(host.tree, "Heading", entries,
                                    juce::String::repeatedString("x", c.footerCharacters));
        EXPECT_EQ(popup.getWidth(), c.width) << c.entries << " / " << c.footerCharacters;
        EXPECT_EQ(popup.getHeight(), c.height) << c.entries << " / " << c.footerCharacters;
    }
}

TEST(ToggleListPopup, OutputsListsEveryPadThenTheReverb)
{
    test::ParameterHost host;
    auto popup = makeOutputsPopup(host.tree, getKitDescriptor());
    const auto& pads = getKitDescriptor().pads;
    ASSERT_EQ(popup->getNumToggles(), static_cast<int>(pads.size()) + 1);
    for (std::size_t i = 0; i < pads.size(); ++i)
        EXPECT_EQ(popup->getToggle(static_cast<int>(i)).getButtonText(), pads[i].name);
    // Index 8 follows the eight pads; the other tests use it for the reverb switch too.
    EXPECT_EQ(popup->getToggle(8).getButtonText(), "Reverb");
    EXPECT_EQ(popup->getHeading().getText(), "Own output for:");
    EXPECT_TRUE(popup->getFooter().getText().contains("(named after the drum)"));
    // Rows of 26 below a 22-pixel heading, inside 8 / 6 pixel margins.
    EXPECT_EQ(popup->getToggle(0).getBounds(), juce::Rectangle<int>(8, 28, 264, 26));
    // The ninth row starts at 28 + 8 * 26 = 236 and ends at 262, 6 pixels above the footer.
    EXPECT_EQ(popup->getToggle(8).getBounds(), juce::Rectangle<int>(8, 236, 264, 26));
    EXPECT_EQ(popup->getFooter().getBounds(), juce::Rectangle<int>(8, 268, 264, 107));
}

TEST(ToggleListPopup, SwitchesAndParametersMoveEachOtherWithGestures)
{
    test::ParameterHost host;
    auto popup = makeOutputsPopup(host.tree, getKitDescriptor());
    auto& reverb = host.param("reverbOwnOut");
    auto& toggle = popup->getToggle(8);
    // Attached after the popup is built, so the events compared below start with the click.
    test::HostRecorder recorder(host);

    toggle.triggerClick();
    test::runMessageLoopUntil([&] { return toggle.getToggleState(); });
    EXPECT_EQ(reverb.getValue(), 1.0f);
    const auto index = juce::String(reverb.getParameterIndex());
    // A host needs the change enclosed in a begin and end gesture to record it as one user action.
    EXPECT_EQ(recorder.foldedEvents(),
              juce::StringArray("begin " + index, "change " + index, "end " + index));

    // Now the other way round, from parameter to switch, with no message loop in between.
    reverb.setValueNotifyingHost(0.0f);
    EXPECT_FALSE(toggle.getToggleState());

    // Reopening shows the parameters' current values.
    host.param(getKitDescriptor().pads[3].ownOutParamId).setValueNotifyingHost(1.0f);
    auto reopened = makeOutputsPopup(host.tree, getKitDescriptor());
    EXPECT_TRUE(reopened->getToggle(3).getToggleState());
    EXPECT_FALSE(reopened->getToggle(2).getToggleState());
}

TEST(ToggleListPopup, MissingParameterAndDetachedSwitchesChangeNothing)
{
    test::ParameterHost host;
    const auto& targets = odaikoLivingTargets();
    // The second entry names a parameter the host does not have; it must still get a visible
    // switch.
    std::vector<ControlTarget> entries{targets[0], {internId("noSuchSwitch"), "Ghost"}};
    ToggleListPopup popup(host.tree, "Heading", entries, {});
    auto& pitch = host.param(targets[0].paramId);
    // The first switch therefore starts on, and the click after detaching turns it off.
    ASSERT_EQ(pitch.getValue(), 1.0f);

    popup.getToggle(1).triggerClick();
    test::runMessageLoopUntil([&] { return !popup.getToggle(1).getToggleState(); });
    EXPECT_TRUE(popup.getToggle(1).isVisible());

    // Cuts the link in both directions while the switches stay on the popup and keep reacting to
    // clicks.
    popup.detach();
    popup.getToggle(0).triggerClick();
    test::runMessageLoopUntil([&] { return !popup.getToggle(0).getToggleState(); });
    EXPECT_FALSE(popup.getToggle(0).getToggleState());
    EXPECT_EQ(pitch.getValue(), 1.0f) << "a detached switch must not reach its parameter";
    pitch.setValueNotifyingHost(0.0f);
    EXPECT_FALSE(popup.getToggle(0).getToggleState());
    // This is the telling step: the switch is already off, so going to 0 proves little, while a
    // switch still linked would now turn on.
    pitch.setValueNotifyingHost(1.0f);
    EXPECT_FALSE(popup.getToggle(0).getToggleState()) << "nor follow it";
}

// Both popups as a user sees them: inside their call-out boxes on the desktop.
TEST(ToggleListPopupArtefacts, BothPopupsInTheirBoxes)
{
    test::ParameterHost host;
    // Some switches are set away from the others, so the pictures show both states.
    host.param("reverbOwnOut").setValueNotifyingHost(1.0f);
    host.param(getKitDescriptor().pads[0].ownOutParamId).setValueNotifyingHost(1.0f);
    host.param(odaikoLivingTargets()[1].paramId).setValueNotifyingHost(0.0f);
    struct Popup
    {
        const char* file;
        std::unique_ptr<ToggleListPopup> content;
    };
    Popup popups[] = {
        {"popup-outputs.png", makeOutputsPopup(host.tree, getKitDescriptor())},
        {"popup-living-targets.png", makeLivingTargetsPopup(host.tree, odaikoLivingTargets())},
    };
    for (auto& popup : popups)
    {
        // Read before the launch, because the content is moved into the box and the pointer here
        // is empty afterwards.
        const auto size = popup.content->getBounds();
        // Lives for one pass of the loop; when it goes its box is told to close, so the popups
        // never overlap in a picture.
        OpenPopups open;
        auto& box = open.launch(std::move(popup.content), {600, 200, 84, 28});
        EXPECT_EQ(open.count(), 1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_GE(box.getWidth(), size.getWidth());
        EXPECT_GE(box.getHeight(), size.getHeight());
        const auto image = test::snapshot(box);
        test::saveArtefact(image, popup.file);
        // The box's own panel shows behind the switches, and the heading is in the text colour.
        EXPECT_GT(test::countPixelsNear(image, image.getBounds(), Palette::text, 16), 30);
    }
    // Closing finishes in the message loop, so the test waits for it while the host is still
    // alive.
    EXPECT_TRUE(test::runMessageLoopUntil([] { return test::callOutBoxesOnScreen() == 0; }));
}

} // namespace
} // namespace sorrelin
