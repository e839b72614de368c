/*
 * Draws one sound's pad and reports presses and releases through two callbacks. Setters store what
 * the pad should show and ask for a repaint; resized builds the shapes for the current size, and
 * paint fills them in the current colours. Mute is held by the button's toggle state, which an
 * attachment ties to its parameter, and tint turns it into the pad's dimmed look. Two free
 * functions work out the press velocity and the line of note text.
 */
#include "editor/Pad.h"

#include "editor/NoteNames.h"
#include "editor/Palette.h"
#include "editor/ParameterLookup.h"

#include <algorithm>
#include <utility>

namespace sorrelin
{
namespace
{

juce::Path roundedRectangle(float x, float y, float width, float height, float corner)
{
    juce::Path path;
    path.addRoundedRectangle(x, y, width, height, corner);
    return path;
}

// Turns an outline into a shape that can be filled, so the stroking is done once per size and not
// in each paint.
juce::Path stroked(const juce::Path& source, float thickness)
{
    juce::Path outline;
    juce::PathStrokeType(thickness).createStrokedPath(outline, source);
    return outline;
}

} // namespace

KitEditor::Pad::Pad(int padIndex, const PadInfo& padInfo, const juce::String& soundNoun,
                    juce::AudioProcessorValueTreeState& parameters,
                    std::function<void(int, float)> pressed, std::function<void(int)> released)
    : index(padIndex)
    , info(padInfo)
    , onPress(std::move(pressed))
    , onRelease(std::move(released))
    , notesText(noteWithFlName(padInfo.defaultNote))
    , notesFont(11.0f, juce::Font::plain)
    , badgeFont(10.0f, juce::Font::bold)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);

    muteButton.setClickingTogglesState(true);
    muteButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(Palette::warning));
    muteButton.setTooltip("Mute: this " + soundNoun +
                          " ignores MIDI (clicking the pad still plays it)");
    // The attachment clicks the button when the host moves the parameter, so the dimmed look
    // follows automation and preset loads as well as the user's clicks.
    muteButton.onClick = [this] { repaint(); };
    addAndMakeVisible(muteButton);

    // Without a parameter of that id there is no attachment, and the button changes only the pad's
    // look. The attachment is declared after the button in the class, so it is destroyed first,
    // while the button it listens to still exists.
    if (findParameter(parameters, info.muteParamId) != nullptr)
        muteAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
            parameters, info.muteParamId, muteButton);
}

KitEditor::Pad::~Pad() = default;

void KitEditor::Pad::setSelected(bool shouldBeSelected)
{
    // Stores the new value and compares the old one in a single step.
    if (std::exchange(selected, shouldBeSelected) != shouldBeSelected)
        repaint();
}

void KitEditor::Pad::setOwnOutput(bool ownOutput, bool ownOutputActive)
{
    if (ownOut == ownOutput && ownOutActive == ownOutputActive)
        return;
    ownOut = ownOutput;
    ownOutActive = ownOutputActive;
    repaint();
}

void KitEditor::Pad::setLearning(bool isLearning)
{
    if (std::exchange(learning, isLearning) != isLearning)
        repaint();
}

void KitEditor::Pad::setFlash(float level)
{
    // The exact comparison lets a pad at rest, sent 0 again and again, cost no repaints.
    if (std::exchange(flash, level) != level)
        repaint();
}

void KitEditor::Pad::setNotesText(const juce::String& text)
{
    if (notesText == text)
        return;
    notesText = text;
    repaint();
}

void KitEditor::Pad::mouseDown(const juce::MouseEvent& event)
{
    if (onPress)
        onPress(index, padPressVelocity(event.position.y, getHeight()));
}

// JUCE sends the release to the component that got the press, even when the mouse has left it, so
// a press is followed by its release.
void KitEditor::Pad::mouseUp(const juce::MouseEvent&)
{
    if (onRelease)
        onRelease(index);
}

// A muted pad keeps a trace of its hue. Strip, card wash, selected outline and the active "OWN
// OUT" badge all take this colour, so they dim together.
juce::Colour KitEditor::Pad::tint() const
{
    const juce::Colour colour(info.colour);
    if (!isMuted())
        return colour;
    return juce::Colour(darkened(colour.withSaturation(0.15f).getARGB(), 0.4));
}

void KitEditor::Pad::resized()
{
    // The card sits one pixel in, so the 2-pixel outline, centred on its edge, stays inside the
    // component. The learning outline starts two pixels further in and touches that one without
    // covering it. The limits at 0 keep sizes from going negative before the pad has a real size.
    const auto w = static_cast<float>(std::max(0, getWidth() - 2));
    const auto h = static_cast<float>(std::max(0, getHeight() - 2));
    card = roundedRectangle(1.0f, 1.0f, w, h, 6.0f);
    thinOutline = stroked(card, 1.0f);
    thickOutline = stroked(card, 2.0f);
    learningOutline = stroked(
        roundedRectangle(3.0f, 3.0f, std::max(0.0f, w - 4), std::max(0.0f, h - 4), 5.0f), 2.0f);
    strip = roundedRectangle(15.0f, 7.0f, std::max(0.0f, w - 28), 4.0f, 2.0f);
    nameFont = juce::Font(getWidth() >= 170 ? 17.0f : 15.0f, juce::Font::bold);
    muteButton.setBounds(getWidth() - 30, 12, 22, 20);
}

void KitEditor::Pad::paint(juce::Graphics& g)
{
    const auto padTint = tint();
    const auto w = std::max(0, getWidth() - 2);
    const auto h = std::max(0, getHeight() - 2);
    // The card holds 8% tint at rest and 53% at full flash. Above half, at about 30%, the text
    // changes to the background colour to stay readable.
    const bool lit = flash > 0.5f;

    g.setColour(juce::Colour(Palette::panel).interpolatedWith(padTint, 0.08f + 0.45f * flash));
    g.fillPath(card);
    g.setColour(selected ? padTint : juce::Colour(Palette::outline));
    g.fillPath(selected ? thickOutline : thinOutline);

    g.setColour(
        juce::Colour(lit ? Palette::background : (isMuted() ? Palette::textDim : Palette::text)));
    g.setFont(nameFont);
    // One line, squeezed to no less than 80% of its width before it is cut short. With h = 100 the
    // name sits at the bottom of rows 1 to 61, and the notes start at 63.
    g.drawFittedText(info.name, {9, 1, std::max(0, w - 16), juce::roundToInt(0.6 * h)},
                     juce::Justification::centredBottom, 1, 0.8f);

    g.setColour(juce::Colour(lit ? Palette::background : Palette::textDim));
    g.setFont(notesFont);
    const auto notesTop = 1.0f + 0.62f * static_cast<float>(h);
    g.drawText(notesText,
               juce::Rectangle<float>(1.0f, notesTop, static_cast<float>(w),
                                      std::max(0.0f, static_cast<float>(h) + 1.0f - notesTop)),
               juce::Justification::centredTop, true);

    g.setColour(padTint);
    g.fillPath(strip);
    paintBadge(g, padTint);
}

// There is room for one badge, so learning hides the output state. An own output that is not
// active is shown in the warning colour.
void KitEditor::Pad::paintBadge(juce::Graphics& g, juce::Colour padTint) const
{
    static const juce::String learningText("LEARNING: PLAY NOTES");
    static const juce::String ownOutText("OWN OUT");
    static const juce::String outOffText("OUT OFF IN DAW");

    g.setFont(badgeFont);
    if (learning)
    {
        g.setColour(juce::Colour(Palette::warning));
        g.fillPath(learningOutline);
        g.drawText(learningText, juce::Rectangle<int>(10, 14, 140, 14),
                   juce::Justification::centredLeft, true);
    }
    else if (ownOut)
    {
        g.setColour(ownOutActive ? padTint : juce::Colour(Palette::warning));
        g.drawText(ownOutActive ? ownOutText : outOffText, juce::Rectangle<int>(10, 14, 100, 14),
                   juce::Justification::centredLeft, true);
    }
}

// At height 101 a press at y = 50 has depth 0.5 and gives 1.0 - 0.85 * 0.5 = 0.575. Dividing by
// the height less one lets the last row reach 0.15, the inner limit avoids dividing by zero, and
// the outer one holds positions outside the pad to the range.
float padPressVelocity(float y, int padHeight)
{
    constexpr float top = 1.0f;
    constexpr float bottom = 0.15f;
    const float depth =
        juce::jlimit(0.0f, 1.0f, y / static_cast<float>(std::max(1, padHeight - 1)));
    return top + (bottom - top) * depth;
}

juce::String padNotesText(const std::vector<int>& notes, int defaultNote, bool isKeysSound,
                          int keysFrom, int keysTo)
{
    // The range may be stored either way round: 72 to 48 still reads "Keys C2 - C4". The sound's
    // own notes are not looked at here.
    if (isKeysSound)
        return "Keys " + noteName(std::min(keysFrom, keysTo)) + " - " +
               noteName(std::max(keysFrom, keysTo));
    // Must come before min_element, whose result could not be read for an empty list.
    if (notes.empty())
        return "No notes";
    const bool playsDefault = std::find(notes.begin(), notes.end(), defaultNote) != notes.end();
    // Notes 38, 36 and 42 with default 38 show 38's names and "+2"; with default 40, which is not
    // among them, the lowest, 36, is named instead.
    auto text =
        noteWithFlName(playsDefault ? defaultNote : *std::min_element(notes.begin(), notes.end()));
    if (notes.size() >= 2)
        text << "   +" << static_cast<int>(notes.size() - 1);
    return text;
}

} // namespace sorrelin
