#pragma once

#include "editor/KitEditor.h"

#include <functional>
#include <memory>

namespace sorrelin
{

/** The tile the selected sound is dragged out of: once the pointer has moved far enough it asks
    its file provider for a freshly written WAV and hands that file to the desktop's drag and
    drop, so it can be dropped straight on a DAW's timeline. A picture of the tile follows the
    pointer while the drag runs, and the finish callback hears when it is over. */
class KitEditor::DragTile : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** A press that moves no further than this is a click, not a drag. */
    static constexpr int dragThreshold = 5;

    /** Called with the dragged file when the drag is over, or at once with started false when
        the desktop would not start it. */
    using FinishCallback = std::function<void(const juce::File& file, bool started)>;

    explicit DragTile(std::function<juce::File()> fileProvider, FinishCallback onFinished = {});
    ~DragTile() override;

    /** The sound the tile offers: its name and colour. Repaints when either changed. */
    void setSound(const juce::String& label, juce::Colour accent);

    const juce::String& getLabel() const { return label; }
    juce::Colour getAccent() const { return accent; }
    /** True once a gesture has moved far enough to become a drag, until the external drag
        completes or the button is released. */
    bool isDragging() const { return dragging; }
    /** The picture following the pointer while a drag runs, else null. */
    juce::Component* getDragPicture() const;

    void paint(juce::Graphics& g) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    class Picture;

    void startDrag(const juce::File& file);
    void finishDrag(const juce::File& file, bool started);

    std::function<juce::File()> provideFile;
    FinishCallback finished;
    juce::String label;
    juce::Colour accent;
    bool dragging = false;
    std::unique_ptr<Picture> picture;
};

} // namespace sorrelin
