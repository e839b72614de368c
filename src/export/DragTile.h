#pragma once

#include "editor/KitEditor.h"

#include <functional>

namespace sorrelin
{

/** The tile the selected sound is dragged out of: once the pointer has moved far enough it asks
    its file provider for a freshly written WAV and hands that file to the desktop's drag and
    drop, so it can be dropped straight on a DAW's timeline. */
class KitEditor::DragTile : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** A press that moves no further than this is a click, not a drag. */
    static constexpr int dragThreshold = 5;

    explicit DragTile(std::function<juce::File()> fileProvider);

    /** The sound the tile offers: its name and colour. Repaints when either changed. */
    void setSound(const juce::String& label, juce::Colour accent);

    const juce::String& getLabel() const { return label; }
    juce::Colour getAccent() const { return accent; }
    /** True once a gesture has moved far enough to become a drag, until the external drag
        completes or the button is released. */
    bool isDragging() const { return dragging; }

    void paint(juce::Graphics& g) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    std::function<juce::File()> provideFile;
    juce::String label;
    juce::Colour accent;
    bool dragging = false;
};

} // namespace sorrelin
