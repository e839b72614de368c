#include "export/DragTile.h"

#include "editor/Palette.h"

#include <algorithm>

namespace sorrelin
{

/** A window of its own with the tile's picture, kept below and to the right of the pointer: off
    the point where the desktop looks for the window to drop on. */
class KitEditor::DragTile::Picture : public juce::Component, private juce::Timer
{
public:
    explicit Picture(juce::Image snapshot)
        : image(std::move(snapshot))
    {
        setOpaque(true);
        setInterceptsMouseClicks(false, false);
        setSize(image.getWidth(), image.getHeight());
        followPointer();
        addToDesktop(juce::ComponentPeer::windowIsTemporary |
                     juce::ComponentPeer::windowIgnoresMouseClicks);
        setAlwaysOnTop(true);
        setVisible(true);
        startTimerHz(60);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(Palette::background));
        g.drawImageAt(image, 0, 0);
    }

private:
    static constexpr int pointerGap = 14;

    void timerCallback() override { followPointer(); }
    void followPointer()
    {
        const auto pointer = juce::Desktop::getMousePosition();
        setTopLeftPosition(pointer + juce::Point<int>(pointerGap, pointerGap));
    }

    juce::Image image;
};

KitEditor::DragTile::DragTile(std::function<juce::File()> fileProvider, FinishCallback onFinished)
    : provideFile(std::move(fileProvider))
    , finished(std::move(onFinished))
    , accent(Palette::text)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    setRepaintsOnMouseActivity(true); // the fill brightens while the mouse is over the tile
}

KitEditor::DragTile::~DragTile() = default;

void KitEditor::DragTile::setSound(const juce::String& newLabel, juce::Colour newAccent)
{
    if (newLabel == label && newAccent == accent)
        return;
    label = newLabel;
    accent = newAccent;
    repaint();
}

juce::Component* KitEditor::DragTile::getDragPicture() const
{
    return picture.get();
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
    if (dragging || event.getDistanceFromDragStart() <= dragThreshold || !provideFile)
        return;
    // Set before the file is written and kept until the button comes up, even when the write
    // fails or the desktop refuses the drag: one gesture renders and writes at most once.
    dragging = true;
    const auto file = provideFile();
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;
    startDrag(file);
}

void KitEditor::DragTile::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
    picture.reset();
}

void KitEditor::DragTile::startDrag(const juce::File& file)
{
    picture = std::make_unique<Picture>(createComponentSnapshot(getLocalBounds()));
    const bool started = juce::DragAndDropContainer::performExternalDragDropOfFiles(
        {file.getFullPathName()}, false, this,
        [tile = juce::Component::SafePointer<DragTile>(this), file]
        {
            if (tile != nullptr)
                tile->finishDrag(file, true);
        });
    if (!started)
        finishDrag(file, false);
}

void KitEditor::DragTile::finishDrag(const juce::File& file, bool started)
{
    // A refused drag keeps the flag until the button comes up, so the gesture cannot retry.
    if (started)
        dragging = false;
    picture.reset();
    if (finished)
        finished(file, started);
}

} // namespace sorrelin
