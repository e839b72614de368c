#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sorrelin
{

/** A control page's rotary knob. Dragging moves it by the distance dragged (up or right turns
    it up), ten times finer while Shift is held, so a drag can switch between the two without a
    jump; each step of the mouse wheel moves it by a hundredth of its range (a thousandth with
    Shift), or at least one of its parameter's steps. */
class KnobSlider : public juce::Slider
{
public:
    /** Pixels of drag that turn the knob through its whole range. */
    static constexpr double pixelsForFullRange = 250.0;
    static constexpr double fineFactor = 10.0;
    static constexpr double wheelStep = 0.01;

    KnobSlider();

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event,
                        const juce::MouseWheelDetails& wheel) override;

private:
    bool canMove() const;
    void moveToProportion(double proportion);

    juce::Point<float> lastDragPosition;
    double dragProportion = 0.0; // where the drag has taken the knob, before its steps

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobSlider)
};

} // namespace sorrelin
