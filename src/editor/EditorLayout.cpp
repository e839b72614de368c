/*
 * Works out the editor's rectangles at 100 % size by plain arithmetic: padRowsHeight() gives the
 * height of the pad grid, and what lies below the pads is placed relative to it.
 */
#include "editor/EditorLayout.h"

#include <algorithm>

namespace sorrelin
{

int padRowsHeight(int soundCount, int padColumns)
{
    const int columns = std::max(1, padColumns);
    // Rounds up, so a part-filled row counts whole: 9 sounds in 4 columns give (9 + 3) / 4 = 3
    // rows, 246 high.
    const int rows = (std::max(0, soundCount) + columns - 1) / columns;
    return rows * 82;
}

juce::Rectangle<int> editorBounds(int soundCount, int padColumns)
{
    return {0, 0, editorWidth, padRowsHeight(soundCount, padColumns) + 618};
}

EditorLayout layoutEditor(int width, int soundCount, int padColumns)
{
    const int columns = std::max(1, padColumns);
    const int rows = padRowsHeight(soundCount, columns);
    const int centre = width / 2;
    EditorLayout l;
    l.presetBar = {centre - 230, 14, 460, 28};
    l.compareButtons = {centre - 312, 14, 76, 28};
    l.historyButtons = {centre + 416, 14, 46, 28};
    l.outputsButton = {centre + 242, 14, 84, 28};
    l.notesButton = {centre + 332, 14, 76, 28};

    // The 10 * columns + 30 is two margins of 20 and the gaps between pads. At 1100 wide with 4
    // columns a pad is 1030 / 4 = 257 wide, the fraction dropped.
    const int padWidth = (width - (10 * columns + 30)) / columns;
    for (int i = 0; i < soundCount; ++i)
        l.pads.emplace_back(20 + (i % columns) * (padWidth + 10), 56 + (i / columns) * 82, padWidth,
                            72);

    l.waveView = {20, rows + 58, width - 40, 112};
    l.controlPage = {20, rows + 182, width - 40, 272};
    l.reverbPage = {20, rows + 470, 500, 136};
    // In the band right of the widest sound page (its second row ends at x 812).
    l.meterPanel = {width - 270, rows + 182, 250, 266};
    l.exportButton = {560, rows + 496, 170, 30};
    l.exportKitButton = {560, rows + 534, 170, 30};
    l.dragTile = {746, rows + 492, 220, 76};
    l.exportsLabel = {556, rows + 574, width - 576, 20};
    l.dividerY = rows + 462;
    l.exportHeading = {560.0f, static_cast<float>(rows + 472), 200.0f, 14.0f};
    return l;
}

} // namespace sorrelin
