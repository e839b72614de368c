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

/** Beside the preset bar: undo, redo, the A/B switch and the copy to the other side. The
    editor calls refresh() from its timer and after every key it handles. */
class SessionButtons : public juce::Component
{
public:
    SessionButtons(EditHistory& history, AbCompare& compare);

    void refresh();
    void resized() override;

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
