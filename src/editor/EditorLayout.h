#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sorrelin
{

/** Where everything in the editor window goes. The window is a fixed canvas whose height grows
    with the rows of pads, so the whole layout follows from the width, the number of sounds and
    the pads per row. */
struct EditorLayout
{
    juce::Rectangle<int> presetBar, outputsButton, notesButton;
    juce::Rectangle<int> compareButtons; // A/B and its copy, left of the preset bar
    juce::Rectangle<int> historyButtons; // undo and redo, right of Notes...
    std::vector<juce::Rectangle<int>> pads;
    juce::Rectangle<int> waveView, controlPage, reverbPage, meterPanel;
    juce::Rectangle<int> exportButton, exportKitButton, dragTile, exportsLabel;
    int dividerY = 0;
    juce::Rectangle<float> exportHeading;
};

inline constexpr int editorWidth = 1100;

/** Height of the pad grid: 82 per row of pads. Fewer than one column counts as one. */
int padRowsHeight(int soundCount, int padColumns);

/** The window: 1100 wide, the pad rows plus 618 high. */
juce::Rectangle<int> editorBounds(int soundCount, int padColumns);

EditorLayout layoutEditor(int width, int soundCount, int padColumns);

} // namespace sorrelin
