/*
 * Connects the undo, redo, A/B and copy buttons, and the history keys, to EditHistory and
 * AbCompare. A click runs its action and then refresh(), which reads both objects back into the
 * buttons' enabled states, texts and tooltips. The buttons hold no session state of their own, so
 * a change made elsewhere, including one through handleHistoryKey(), shows only after the next
 * refresh().
 */
#include "editor/SessionButtons.h"

#include "editor/Palette.h"

namespace sorrelin
{

bool handleHistoryKey(const juce::KeyPress& key, EditHistory& history)
{
    const auto modifiers = key.getModifiers();
    // Alt is refused because AltGr on Windows arrives as Ctrl+Alt and would otherwise turn typed
    // characters into undo steps.
    if (!modifiers.isCommandDown() || modifiers.isAltDown())
        return false;
    // Lower-casing lets 'Z' and 'z' key codes match the same test; Shift is judged from the
    // modifiers alone.
    const auto code =
        juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(key.getKeyCode()));
    if (code == 'z' && !modifiers.isShiftDown())
        history.undo();
    else if ((code == 'z' && modifiers.isShiftDown()) || (code == 'y' && !modifiers.isShiftDown()))
        history.redo();
    else
        return false;
    // The key counts as handled even if there was nothing to undo or redo.
    return true;
}

SessionButtons::ArrowButton::ArrowButton(const juce::String& name, bool pointsForward)
    : juce::Button(name)
    , forward(pointsForward)
{
}

void SessionButtons::ArrowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // The half-pixel inset keeps the one-pixel outline inside the button and on whole pixels.
    const auto bounds = getLocalBounds().toFloat().reduced(0.5f);
    auto fill = juce::Colour(Palette::control);
    if (down)
        fill = fill.brighter(0.2f);
    else if (highlighted)
        fill = fill.brighter(0.1f);
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, 4.0f);
    g.setColour(juce::Colour(Palette::outline));
    g.drawRoundedRectangle(bounds, 4.0f, 1.0f);

    // An arc over the top, ending in a head on the side it points to; drawn for undo, mirrored
    // for redo.
    const float r = juce::jmin(bounds.getWidth(), bounds.getHeight()) * 0.24f;
    const auto c = bounds.getCentre().translated(0.0f, r * 0.35f);
    juce::Path arrow;
    // Angles are radians clockwise from the top: -1.9 starts a little below the centre on the
    // left, 1.3 ends on the right. The head's triangle therefore sits at c.x - r.
    arrow.addCentredArc(c.x, c.y, r, r, 0.0f, -1.9f, 1.3f, true);
    juce::Path head;
    head.addTriangle(c.x - r - 3.2f, c.y - 1.0f, c.x - r + 3.2f, c.y - 1.0f, c.x - r, c.y + 4.0f);
    // Scaling x by -1 about the centre moves the head from c.x - r to c.x + r; undo gets the
    // identity transform.
    auto mirror =
        forward ? juce::AffineTransform::scale(-1.0f, 1.0f, c.x, c.y) : juce::AffineTransform();
    arrow.applyTransform(mirror);
    head.applyTransform(mirror);
    g.setColour(juce::Colour(isEnabled() ? Palette::text : Palette::textDim)
                    .withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
    g.strokePath(arrow, juce::PathStrokeType(1.8f, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));
    g.fillPath(head);
}

SessionButtons::SessionButtons(EditHistory& editHistory, AbCompare& compareSlots)
    : history(editHistory)
    , ab(compareSlots)
{
    undo.setTooltip("Undo the last edit (Ctrl+Z)");
    redo.setTooltip("Redo (Ctrl+Shift+Z or Ctrl+Y)");
    // Each button's action, then the buttons show what it changed.
    const std::pair<juce::Button*, std::function<void()>> actions[] = {
        {&undo, [this] { history.undo(); }},
        {&redo, [this] { history.redo(); }},
        {&compare, [this] { ab.switchSides(); }},
        {&copy, [this] { ab.copyToOther(); }},
    };
    // Each handler copies its action, since the array ends with the constructor.
    for (const auto& entry : actions)
        entry.first->onClick = [this, action = entry.second]
        {
            action();
            refresh();
        };
    compare.setColour(juce::TextButton::buttonOnColourId,
                      juce::Colour(Palette::accent).darker(0.3f));
    // Without keyboard focus, a clicked button does not take key presses away from the component
    // that had them.
    for (auto* button : std::initializer_list<juce::Button*>{&undo, &redo, &compare, &copy})
        button->setWantsKeyboardFocus(false);
    refresh();
}

void SessionButtons::addTo(juce::Component& parent)
{
    // The parent takes no ownership; the buttons remain members of this object.
    for (auto* button : std::initializer_list<juce::Button*>{&undo, &redo, &compare, &copy})
        parent.addAndMakeVisible(*button);
}

void SessionButtons::refresh()
{
    undo.setEnabled(history.canUndo());
    redo.setEnabled(history.canRedo());
    const bool b = ab.isShowingB();
    // Repeated calls stop here while the side is unchanged. The empty tooltip marks the first
    // call, when an untouched toggle already matches side A but the texts are not yet set.
    if (b == compare.getToggleState() && compare.getTooltip().isNotEmpty())
        return;
    const juce::String shown = b ? "B" : "A", other = b ? "A" : "B";
    compare.setButtonText(shown);
    // A notification would run the click handler and switch sides again.
    compare.setToggleState(b, juce::dontSendNotification);
    compare.setTooltip("Compare two settings: " + shown + " plays now. Click to hear " + other +
                       ".");
    copy.setButtonText(shown + ">" + other);
    copy.setTooltip("Copy what plays now (" + shown + ") to " + other);
}

void SessionButtons::setBounds(juce::Rectangle<int> historyArea, juce::Rectangle<int> compareArea)
{
    // An odd width gives redo the extra pixel: 61 splits into 30 and 31.
    undo.setBounds(historyArea.removeFromLeft(historyArea.getWidth() / 2));
    redo.setBounds(historyArea);
    compare.setBounds(compareArea.removeFromLeft(26));
    copy.setBounds(compareArea.withTrimmedLeft(2));
}

} // namespace sorrelin
