#include "editor/KnobSlider.h"

namespace sorrelin
{

KnobSlider::KnobSlider()
    : juce::Slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow)
{
}

bool KnobSlider::canMove() const
{
    return isEnabled() && getMaximum() > getMinimum();
}

void KnobSlider::mouseDown(const juce::MouseEvent& event)
{
    lastDragPosition = event.position;
    dragProportion = valueToProportionOfLength(getValue());
    // The base class starts the change gesture that the host hears of, and ends it on release.
    juce::Slider::mouseDown(event);
}

// Each move counts from the last one rather than from where the drag began, so pressing or
// letting go of Shift mid-drag changes the rate from there on.
void KnobSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (!canMove() || !event.mods.isLeftButtonDown())
        return;
    const auto moved =
        (event.position.x - lastDragPosition.x) + (lastDragPosition.y - event.position.y);
    lastDragPosition = event.position;
    const double pixels = pixelsForFullRange * (event.mods.isShiftDown() ? fineFactor : 1.0);
    dragProportion = juce::jlimit(0.0, 1.0, dragProportion + static_cast<double>(moved) / pixels);
    moveToProportion(dragProportion);
}

void KnobSlider::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const float delta =
        std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (!canMove() || delta == 0.0f || event.mods.isAnyMouseButtonDown())
        return;
    const double direction = (delta < 0.0f) != wheel.isReversed ? -1.0 : 1.0;
    const double step = wheelStep / (event.mods.isShiftDown() ? fineFactor : 1.0);
    const double current = getValue();
    double target = proportionOfLengthToValue(
        juce::jlimit(0.0, 1.0, valueToProportionOfLength(current) + direction * step));
    // A step smaller than the parameter's own would round back to where it was.
    if (const double interval = getInterval(); std::abs(target - current) < interval)
        target = current + direction * interval;
    const ScopedDragNotification gesture(*this);
    setValue(juce::jlimit(getMinimum(), getMaximum(), target), juce::sendNotificationSync);
}

void KnobSlider::moveToProportion(double proportion)
{
    setValue(proportionOfLengthToValue(proportion), juce::sendNotificationSync);
}

} // namespace sorrelin
