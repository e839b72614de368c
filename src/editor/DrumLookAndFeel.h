#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sorrelin
{

/** The dark theme: the framework's widgets in the palette's colours, and our own knob.

    Pop-up menus, alert windows and call-out boxes are desktop windows that do not inherit the
    editor's look-and-feel, so every surface that opens one hands it this look explicitly. */
class DrumLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DrumLookAndFeel();

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider& slider) override;

    /** The framework draws the icon 130 pixels wide from outside the window's corner, under the
        title; ours is a small badge in the icon's column, clear of the text. */
    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert,
                      const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout) override;

    /** A knob's value arc starts at the top for ranges centred on zero (pan, for one). */
    static bool isCentredRange(double minimum, double maximum);
};

} // namespace sorrelin
