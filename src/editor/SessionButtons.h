#pragma once

#include "editor/DrumLookAndFeel.h"
#include "presets/AbCompare.h"
#include "presets/EditHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sorrelin
{

/** Undo and redo with the keys composers know: Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y (Cmd on a Mac).
    True when the key was one of them. */
bool handleHistoryKey(const juce::KeyPress& key, EditHistory& history);

/** The header's session controls: undo and redo, and the A/B switch with the copy to the other
    side, in two groups the editor places (A/B left of the preset bar, undo and redo right of
    Notes...). The buttons are the parent's own children. The editor calls refresh() from its
    timer and after every key it handles. */
class SessionButtons
{
public:
    SessionButtons(EditHistory& history, AbCompare& compare);

    void addTo(juce::Component& parent);
    void setBounds(juce::Rectangle<int> historyArea, juce::Rectangle<int> compareArea);
    void refresh();

    juce::Button& undoButton() { return undo; }
    juce::Button& redoButton() { return redo; }
    juce::TextButton& compareButton() { return compare; }
    juce::TextButton& copyButton() { return copy; }

private:
    /** A curved arrow pointing back (undo) or forward (redo). */
    class ArrowButton : public juce::Button
    {
    public:
        ArrowButton(const juce::String& name, bool pointsForward);
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    private:
        const bool forward;
    };

    EditHistory& history;
    AbCompare& ab;
    ArrowButton undo{"Undo", false}, redo{"Redo", true};
    juce::TextButton compare{"A"}, copy{"A>B"};
};

} // namespace sorrelin
