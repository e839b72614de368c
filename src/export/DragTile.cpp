/*
 * Paints the dashed tile and turns a press that moves far enough into a file drag to the desktop.
 * mouseDrag asks the provider for a file and hands over its path. The dragging flag, shared with
 * mouseUp and the completion callback, stops later move events of the same gesture from asking
 * again.
 */
#include "export/DragTile.h"

#include "editor/Palette.h"

#include <algorithm>

namespace sorrelin
{

KitEditor::DragTile::DragTile(std::function<juce::File()> fileProvider)
    : provideFile(std::move(fileProvider))
    , accent(Palette::text)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    setRepaintsOnMouseActivity(true); // the fill brightens while the mouse is over the tile
}

void KitEditor::DragTile::setSound(const juce::String& newLabel, juce::Colour newAccent)
{
    if (newLabel == label && newAccent == accent)
        return;
    label = newLabel;
    accent = newAccent;
    repaint();
}

void KitEditor::DragTile::paint(juce::Graphics& g)
{
    // The outline is 1.3 wide and reaches 0.65 past its path, so the inset of 1 keeps it from
    // being clipped.
    const auto area = getLocalBounds().toFloat().reduced(1.0f);
    const float w = area.getWidth();
    const float h = area.getHeight();

    g.setColour(accent.withAlpha(isMouseOver() ? 0.16f : 0.08f));
    g.fillRoundedRectangle(area, 6.0f);

    juce::Path outline;
    // Half the shorter side caps the radius: an area 8 high gets corners of 4, not 6.
    outline.addRoundedRectangle(area, std::min({6.0f, w / 2.0f, h / 2.0f}));
    const float dashes[] = {5.0f, 4.0f};
    juce::Path dashed;
    juce::PathStrokeType(1.3f).createDashedStroke(dashed, outline, dashes, 2);
    g.setColour(accent);
    g.fillPath(dashed);

    g.setColour(juce::Colour(Palette::text));
    g.setFont(juce::Font(13.0f, juce::Font::bold));
    g.drawText("Drag " + label, area.withHeight(h * 0.55f), juce::Justification::centredBottom,
               true);

    g.setColour(juce::Colour(Palette::textDim));
    g.setFont(juce::Font(11.0f, juce::Font::plain));
    g.drawText("into your DAW as a WAV", area.withTrimmedTop(h * 0.58f),
               juce::Justification::centredTop, true);
}

void KitEditor::DragTile::mouseDrag(const juce::MouseEvent& event)
{
    // A distance of exactly 5 is still a click, 6 starts the drag. Calling an empty provider would
    // throw.
    if (dragging || event.getDistanceFromDragStart() <= dragThreshold || !provideFile)
        return;
    // Set before the file is written and kept until the button comes up, even when the write
    // fails or the desktop refuses the drag: one gesture renders and writes at most once.
    dragging = true;
    const auto file = provideFile();
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;
    // The false forbids moving the file, so the drop target copies it. The tile may be deleted
    // before the drag completes, hence the SafePointer.
    juce::DragAndDropContainer::performExternalDragDropOfFiles(
        {file.getFullPathName()}, false, this,
        [tile = juce::Component::SafePointer<DragTile>(this)]
        {
            if (tile != nullptr)
                tile->dragging = false;
        });
}

void KitEditor::DragTile::mouseUp(const juce::MouseEvent&)
{
    // Also re-arms the tile after a gesture that returned early, where no completion callback
    // runs.
    dragging = false;
}

} // namespace sorrelin
