/*
 * Checks how a pad looks by rendering it to an image and reading pixels, and how it responds by
 * sending it pointer events. Mute goes through the parameter tree of a ParameterHost, as it would
 * from a host, while flash, selection, learning and own output are set on the pad directly.
 * Expected colours are worked out with mix from the palette and the kit's pad colours, then
 * compared at fixed points of a 257 x 72 card. The grid test reuses those points, shifted to each
 * pad's position, and also saves its images as artefacts.
 */
#include "editor/Pad.h"
#include "editor/ComponentsFixture.h"
#include "editor/NoteNames.h"
#include "editor/Palette.h"
#include "kit/KitDescriptor.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

namespace sorrelin
{
namespace
{

using Pad = KitEditor::Pad;

// Four of these with gaps of 10 and a left margin of 20 end at 20 + 4 x 257 + 3 x 10 = 1078. The
// points and areas below are measured on a card of this size.
constexpr int padWidth = 257; // the editor's pad size with four columns in 1100 pixels
constexpr int padHeight = 72;

const PadInfo& padInfo(int index)
{
    return getKitDescriptor().pads[static_cast<std::size_t>(index)];
}

/** The colour a fraction of the way from one colour to another, channel by channel. */
std::uint32_t mix(std::uint32_t from, std::uint32_t to, double amount)
{
    // Works in double because b may be smaller than a, and an unsigned difference would wrap. The
    // result is rounded, so halfway from 0 to 255 gives 128, and is shifted back to its place.
    // Alpha is not mixed: the result is opaque whatever the inputs hold.
    auto channel = [&](int shift)
    {
        const auto a = static_cast<double>((from >> shift) & 0xffu);
        const auto b = static_cast<double>((to >> shift) & 0xffu);
        return static_cast<std::uint32_t>(std::lround(a + (b - a) * amount)) << shift;
    };
    return 0xff000000u | channel(16) | channel(8) | channel(0);
}

// One pad with its own parameters, which records the index of each press and release and the
// velocity of each press. The callbacks hold a pointer to the rig, so it must stay where it was
// built.
struct PadRig
{
    explicit PadRig(int index = 0)
        : pad(
              index, padInfo(index), "drum", host.tree,
              [this](int i, float velocity)
              {
                  presses.add(i);
                  velocities.add(velocity);
              },
              [this](int i) { releases.add(i); })
    {
        pad.setBounds(0, 0, padWidth, padHeight);
    }

    // Moves the mute parameter of pad 0, so it suits a rig built with the default index. A rig for
    // another pad has to set its own parameter.
    void setMuted(bool muted)
    {
        host.param(padInfo(0).muteParamId).setValueNotifyingHost(muted ? 1.0f : 0.0f);
    }

    // The order matters: the pad is built last and destroyed first, so the parameter tree and the
    // arrays its callbacks write to exist for as long as it does.
    test::ParameterHost host;
    juce::Array<int> presses, releases;
    juce::Array<float> velocities;
    Pad pad;
};

// Points of the card that no text, strip or outline covers, and of the strip and outlines.
const juce::Point<int> washPoint{6, 40};
const juce::Point<int> stripPoint{padWidth / 2, 9};
// The selection outline is read at x 1 and the learning outline at x 3, so both can be seen on a
// pad that is selected and learning.
const juce::Point<int> outlinePoint{1, 40};
const juce::Point<int> learningOutlinePoint{3, 40};
// Leaves 9 pixels free on either side: 257 - 2 x 9 = 239.
const juce::Rectangle<int> nameArea{9, 20, 239, 24};
const juce::Rectangle<int> badgeArea{10, 14, 100, 14};

TEST(PadLook, WashFlashAndMutedTint)
{
    const auto colour = padInfo(0).colour;      // O-daiko, 0xffe0453a
    const std::uint32_t mutedTint = 0xffa08987; // saturation 0.15, then darkened by 0.4
    struct Case
    {
        const char* what;
        float flash;
        bool muted;
        std::uint32_t wash, strip;
    };
    // The wash takes 0.08 of the pad's colour at rest and 0.45 more at full flash, so half a flash
    // gives 0.08 + 0.225 = 0.305. Mute changes the colour that is mixed in but not the amount, and
    // the strip does not react to the flash.
    const Case cases[] = {
        {"idle", 0.0f, false, mix(Palette::panel, colour, 0.08), colour},
        {"fresh trigger", 1.0f, false, mix(Palette::panel, colour, 0.53), colour},
        {"half way", 0.5f, false, mix(Palette::panel, colour, 0.305), colour},
        {"muted", 0.0f, true, mix(Palette::panel, mutedTint, 0.08), mutedTint},
        {"muted and flashing", 1.0f, true, mix(Palette::panel, mutedTint, 0.53), mutedTint},
    };
    for (const auto& c : cases)
    {
        PadRig rig;
        rig.setMuted(c.muted);
        rig.pad.setFlash(c.flash);
        EXPECT_EQ(rig.pad.isMuted(), c.muted) << c.what;
        const auto image = test::snapshot(rig.pad);
        const auto wash = image.getPixelAt(washPoint.x, washPoint.y);
        const auto strip = image.getPixelAt(stripPoint.x, stripPoint.y);
        EXPECT_TRUE(test::isNear(wash, c.wash)) << c.what << ": " << wash.toDisplayString(true);
        EXPECT_TRUE(test::isNear(strip, c.strip)) << c.what << ": " << strip.toDisplayString(true);
    }
}

TEST(PadLook, NameColourFollowsFlashAndMute)
{
    struct Case
    {
        float flash;
        bool muted;
        std::uint32_t nameColour;
    };
    // A flash of 0.5 still keeps the text colour and 0.6 has already changed it, so the switch
    // lies between them. A strong flash also wins over the dimmed name of a muted pad.
    const Case cases[] = {{0.0f, false, Palette::text},
                          {0.5f, false, Palette::text},
                          {0.6f, false, Palette::background},
                          {0.0f, true, Palette::textDim},
                          {1.0f, true, Palette::background}};
    const std::uint32_t candidates[] = {Palette::text, Palette::textDim, Palette::background};
    for (const auto& c : cases)
    {
        PadRig rig;
        rig.setMuted(c.muted);
        rig.pad.setFlash(c.flash);
        const auto image = test::snapshot(rig.pad);
        const auto expected = test::countPixelsNear(image, nameArea, c.nameColour, 12);
        EXPECT_GT(expected, 40) << c.flash << " " << c.muted;
        // Edges of the glyphs blend into other shades; the body of the text is one colour.
        for (const auto other : candidates)
        {
            if (other != c.nameColour)
            {
                // Any other candidate must cover less than a third of the expected count: against
                // 90 pixels, 29 would pass and 30 would fail.
                EXPECT_LT(test::countPixelsNear(image, nameArea, other, 12) * 3, expected)
                    << c.flash << " " << c.muted << " "
                    << juce::Colour(other).toDisplayString(true);
            }
        }
    }
}

TEST(PadLook, SelectionOutlineAndOneBadge)
{
    const auto colour = padInfo(0).colour;
    struct Case
    {
        const char* what;
        bool selected, learning, ownOut, ownOutActive;
        bool tintOutline, learningOutline, tintBadge, warningBadge;
    };
    // An own output that is active gives a badge in the pad's colour, and one that is inactive
    // gives a warning badge. ownOutActive means nothing without ownOut, as the idle case shows.
    // Learning takes over the badge but leaves the selection outline in place, so the last case
    // has both outlines and only the warning badge.
    const Case cases[] = {
        {"idle", false, false, false, true, false, false, false, false},
        {"selected", true, false, false, true, true, false, false, false},
        {"learning", false, true, false, true, false, true, false, true},
        {"own out", false, false, true, true, false, false, true, false},
        {"out off in DAW", false, false, true, false, false, false, false, true},
        {"learning wins over own out", true, true, true, true, true, true, false, true},
    };
    for (const auto& c : cases)
    {
        PadRig rig;
        rig.pad.setSelected(c.selected);
        rig.pad.setLearning(c.learning);
        rig.pad.setOwnOutput(c.ownOut, c.ownOutActive);
        const auto image = test::snapshot(rig.pad);
        const auto outline = image.getPixelAt(outlinePoint.x, outlinePoint.y);
        EXPECT_EQ(test::isNear(outline, colour, 8), c.tintOutline)
            << c.what << ": " << outline.toDisplayString(true);
        const auto inner = image.getPixelAt(learningOutlinePoint.x, learningOutlinePoint.y);
        EXPECT_EQ(test::isNear(inner, Palette::warning, 8), c.learningOutline)
            << c.what << ": " << inner.toDisplayString(true);
        // The badge is recognised by colour alone, as more than 10 matching pixels in its area;
        // its wording is not checked.
        EXPECT_EQ(test::countPixelsNear(image, badgeArea, colour, 20) > 10, c.tintBadge) << c.what;
        EXPECT_EQ(test::countPixelsNear(image, badgeArea, Palette::warning, 20) > 10,
                  c.warningBadge)
            << c.what;
    }
}

TEST(PadLook, NarrowPadsUseTheSmallerNameAndSqueezeLongNames)
{
    PadRig wide(5), narrow(5); // "Ensemble"
    narrow.pad.setBounds(0, 0, 120, padHeight);
    // Scans the rows of the name area, 20 to 43, for the rightmost pixel in the text colour. It
    // returns 0 when there is none, which is why the wide pad is first checked to be above 0.
    auto rightmostText = [](Pad& pad)
    {
        const auto image = test::snapshot(pad);
        int right = 0;
        for (int y = 20; y < 44; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (test::isNear(image.getPixelAt(x, y), Palette::text, 12))
                    right = std::max(right, x);
        return right;
    };
    EXPECT_GT(rightmostText(wide.pad), 0);
    EXPECT_LE(rightmostText(narrow.pad), 120 - 9); // stays inside its fitted rectangle
}

TEST(PadNotes, StartsWithTheDefaultNoteUntilTheEditorRefreshes)
{
    PadRig rig(1);
    EXPECT_EQ(rig.pad.getNotesText(), noteWithFlName(38));
    rig.pad.setNotesText("No notes");
    EXPECT_EQ(rig.pad.getNotesText(), "No notes");
}

TEST(PadMute, HostAutomationMovesTheToggleAndTheLook)
{
    PadRig rig;
    const auto before = test::snapshot(rig.pad).getPixelAt(stripPoint.x, stripPoint.y);
    // Nothing here runs the message loop, so the toggle has to follow within the parameter change
    // itself; an update posted for later would fail the next line.
    rig.setMuted(true);
    EXPECT_TRUE(rig.pad.getMuteButton().getToggleState());
    const auto after = test::snapshot(rig.pad).getPixelAt(stripPoint.x, stripPoint.y);
    EXPECT_NE(before.getARGB(), after.getARGB());
}

TEST(PadMouse, VelocityFallsFromTheTopOfThePadToItsBottom)
{
    struct Case
    {
        float y;
        float velocity;
    };
    // Velocity falls in a straight line from 1 at the top to 0.15 on the last row, 71: at 35.5,
    // halfway, it is 1 - 0.85 / 2 = 0.575. Positions above or below the pad are held at the nearer
    // end.
    const Case cases[]{
        {-5.0f, 1.0f}, {0.0f, 1.0f}, {35.5f, 0.575f}, {71.0f, 0.15f}, {200.0f, 0.15f}};
    for (const auto& c : cases)
        EXPECT_NEAR(padPressVelocity(c.y, padHeight), c.velocity, 1.0e-5f) << "y " << c.y;
    EXPECT_NEAR(padPressVelocity(10.0f, 0), 0.15f, 1.0e-5f) << "a pad with no height";
}

TEST(PadMute, MissingParameterLeavesAWorkingUnboundToggle)
{
    test::ParameterHost host;
    auto info = padInfo(0);
    // An id that no parameter has, put into a copy so that the kit's own description stays as it
    // is.
    info.muteParamId = internId("noSuchMute");
    Pad pad(0, info, "drum", host.tree, {}, {});
    pad.setBounds(0, 0, padWidth, padHeight);
    pad.getMuteButton().triggerClick();
    // triggerClick only posts the click, so the toggle changes once the message loop runs. The
    // parameter of the real pad 0 must stay at 0, since nothing ties this toggle to it.
    test::runMessageLoopUntil([&] { return pad.isMuted(); });
    EXPECT_TRUE(pad.isMuted());
    EXPECT_EQ(host.param(padInfo(0).muteParamId).getValue(), 0.0f);
}

// Real pointer events through the X server: the pad auditions on press and release, the
// Mute toggle takes its own clicks.
TEST(PadMouse, PressReleaseAndMuteClickInARealWindow)
{
    PadRig rig(2);
    test::DesktopWindow window(rig.pad, {200, 200});
    // Read only after the window has been placed, because the pointer needs screen coordinates.
    const auto padCentre = rig.pad.getScreenBounds().getCentre();
    const auto x = juce::String(padCentre.x), y = juce::String(padCentre.y);

    ASSERT_TRUE(test::xdotool({"mousemove", x, y, "mousedown", "1"}))
        << "xdotool is needed (scripts/install-deps.sh)";
    EXPECT_EQ(rig.presses, juce::Array<int>{2});
    ASSERT_EQ(rig.velocities.size(), 1);
    // One pixel of height is worth about 0.85 / 71 = 0.012, so the tolerance lets the pointer land
    // one row off the centre.
    EXPECT_NEAR(rig.velocities[0], padPressVelocity(padHeight / 2, padHeight), 0.02f);
    EXPECT_TRUE(rig.releases.isEmpty());
    // Released outside the pad, the release still reaches it.
    ASSERT_TRUE(test::xdotool({"mousemove", juce::String(padCentre.x + 400), y, "mouseup", "1"}));
    EXPECT_EQ(rig.releases, juce::Array<int>{2});

    ASSERT_TRUE(test::DesktopWindow::clickAt(rig.pad.getMuteButton()));
    EXPECT_TRUE(rig.pad.isMuted());
    EXPECT_EQ(rig.host.param(padInfo(2).muteParamId).getValue(), 1.0f);
    EXPECT_EQ(rig.presses.size(), 1) << "the Mute click must not audition the pad";
}

/** The editor's pad grid: four columns of 257 x 72 pads, 10 apart, rows 82 apart. */
class PadGrid : public juce::Component
{
public:
    PadGrid()
    {
        const auto& descriptor = getKitDescriptor();
        for (const auto& info : descriptor.pads)
        {
            pads.push_back(std::make_unique<Pad>(info.index, info, descriptor.soundNoun, host.tree,
                                                 nullptr, nullptr));
            addAndMakeVisible(*pads.back());
        }
        // Comes after the pads are made, because the change of size calls resized, which lays out
        // only the pads that exist by then. The height is two rows of 82 with 10 above and 10
        // below.
        setSize(1100, 20 + 2 * 82);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(Palette::background)); }

    void resized() override
    {
        for (std::size_t i = 0; i < pads.size(); ++i)
        {
            // Pads fill the rows from left to right: pad 5 is in column 1 of row 1, at x 20 + 267
            // = 287 and y 10 + 82 = 92.
            const auto column = static_cast<int>(i % 4), row = static_cast<int>(i / 4);
            pads[i]->setBounds(20 + column * (padWidth + 10), 10 + row * 82, padWidth, padHeight);
        }
    }

    Pad& pad(int i) { return *pads[static_cast<std::size_t>(i)]; }

    // Declared before the pads, so it is destroyed after them and their parameter tree outlives
    // them.
    test::ParameterHost host;
    std::vector<std::unique_ptr<Pad>> pads;
};

TEST(PadArtefacts, GridInEachState)
{
    // What each state must show on every pad of the grid, read at the points of the card that
    // PadLook's tests use, moved to where the pad stands.
    using Shows =
        std::function<bool(const juce::Image&, juce::Point<int> pad, std::uint32_t colour)>;
    auto at = [](const juce::Image& image, juce::Point<int> pad, juce::Point<int> point)
    { return image.getPixelAt(pad.x + point.x, pad.y + point.y); };
    struct State
    {
        const char* name;
        std::function<void(PadGrid&, int)> apply;
        Shows shows;
    };
    // Each state pairs a change made to every pad with the pixels that prove it. The grid's pads
    // have their own colours, so the checks take the colour as an argument.
    const State states[] = {
        {"idle", [](PadGrid&, int) {},
         [&](const auto& image, auto pad, auto colour)
         {
             return test::isNear(at(image, pad, stripPoint), colour, 8) &&
                    test::isNear(at(image, pad, washPoint), mix(Palette::panel, colour, 0.08)) &&
                    test::countPixelsNear(image, nameArea + pad, Palette::text, 12) > 40;
         }},
        {"flashing", [](PadGrid& grid, int i) { grid.pad(i).setFlash(1.0f); },
         [&](const auto& image, auto pad, auto colour)
         { return test::isNear(at(image, pad, washPoint), mix(Palette::panel, colour, 0.53)); }},
        {"muted",
         [](PadGrid& grid, int i)
         { grid.host.param(padInfo(i).muteParamId).setValueNotifyingHost(1.0f); },
         [&](const auto& image, auto pad, auto colour)
         {
             const auto strip = at(image, pad, stripPoint);
             // The exact muted shade differs from pad to pad, so this asks only that the pad's own
             // colour is gone and that the strip is close to grey.
             return !test::isNear(strip, colour, 8) && strip.getSaturation() < 0.2f &&
                    test::countPixelsNear(image, nameArea + pad, Palette::textDim, 12) > 40;
         }},
        {"learning", [](PadGrid& grid, int i) { grid.pad(i).setLearning(true); },
         [&](const auto& image, auto pad, auto)
         { return test::isNear(at(image, pad, learningOutlinePoint), Palette::warning, 8); }},
        {"own-out", [](PadGrid& grid, int i) { grid.pad(i).setOwnOutput(true, true); },
         [&](const auto& image, auto pad, auto colour)
         { return test::countPixelsNear(image, badgeArea + pad, colour, 20) > 10; }},
        {"out-off-in-daw", [](PadGrid& grid, int i) { grid.pad(i).setOwnOutput(true, false); },
         [&](const auto& image, auto pad, auto)
         { return test::countPixelsNear(image, badgeArea + pad, Palette::warning, 20) > 10; }},
    };
    for (const auto& state : states)
    {
        PadGrid grid;
        for (int i = 0; i < static_cast<int>(grid.pads.size()); ++i)
            state.apply(grid, i);
        // Pad 0 is selected in every state, so the outline check below has one pad that must show
        // it and others that must not.
        grid.pads.front()->setSelected(true);
        const auto image = test::snapshot(grid);
        ASSERT_EQ(image.getWidth(), 1100);
        for (int i = 0; i < static_cast<int>(grid.pads.size()); ++i)
        {
            const auto pad = grid.pad(i).getPosition();
            EXPECT_TRUE(state.shows(image, pad, padInfo(i).colour)) << state.name << ", pad " << i;
            // Only the selected pad has the outline, in its strip's colour.
            const auto strip = at(image, pad, stripPoint).getARGB();
            // Compared with the strip as drawn and not with the kit's colour, because on a muted
            // pad both turn to the muted tint.
            EXPECT_EQ(test::isNear(at(image, pad, outlinePoint), strip, 8), i == 0)
                << state.name << ", pad " << i;
        }
        test::saveArtefact(image, juce::String("pad-grid-") + state.name + ".png");
    }

    // One grid with the states side by side, as a user may meet them together.
    PadGrid mixed;
    mixed.pads[0]->setSelected(true);
    mixed.pads[1]->setFlash(1.0f);
    mixed.pads[2]->setFlash(0.4f);
    mixed.host.param(padInfo(3).muteParamId).setValueNotifyingHost(1.0f);
    mixed.pads[4]->setLearning(true);
    mixed.pads[5]->setOwnOutput(true, true);
    mixed.pads[6]->setOwnOutput(true, false);
    mixed.pads[7]->setNotesText("Keys C3 - C5");
    // Nothing is asserted about this image: it is saved to be looked at.
    test::saveArtefact(test::snapshot(mixed), "pad-grid-mixed.png");
}

} // namespace
} // namespace sorrelin
