#include "editor/DrumLookAndFeel.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

namespace sorrelin
{
namespace
{

TEST(LookAndFeel, DarkenedColoursAreExact)
{
    const DrumLookAndFeel look;
    EXPECT_EQ(look.findColour(juce::TextButton::buttonOnColourId).getARGB(), 0xff2b98bbu);
    EXPECT_EQ(look.findColour(juce::PopupMenu::highlightedBackgroundColourId).getARGB(),
              0xffaa3e5cu);
    EXPECT_EQ(look.findColour(juce::Slider::textBoxOutlineColourId).getARGB(), 0x00000000u);
    EXPECT_EQ(look.findColour(juce::Label::textColourId).getARGB(), Palette::textDim);
}

/** Colour of the pixel a little inside the knob's track, straight above the centre. */
juce::Colour topOfTrack(double minimum, double maximum, double value)
{
    DrumLookAndFeel look;
    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel(&look);
    knob.setRange(minimum, maximum);
    knob.setValue(value, juce::dontSendNotification);
    knob.setColour(juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    knob.setBounds(0, 0, 90, 90);
    const auto image = knob.createComponentSnapshot(knob.getLocalBounds(), true, 1.0f);
    knob.setLookAndFeel(nullptr);
    // Work area 80 x 80 from (5, 5): radius 40, the track at radius 37 around (45, 45).
    return image.getPixelAt(45, 45 - 37);
}

TEST(LookAndFeel, CentredKnobArcStartsAtTheTop)
{
    struct Case
    {
        double minimum, maximum, value;
        bool topLit;
    };
    const Case cases[] = {
        {-100.0, 100.0, 30.0, true},  // centred range, a little right of the middle
        {-100.0, 100.0, -30.0, true}, // and left of it
        {-100.0, 99.0, -90.0, false}, // not centred: the arc starts at the start angle
        {0.0, 100.0, 10.0, false},    // short of the top
        {0.0, 100.0, 60.0, true},     // past the top
    };
    for (const auto& c : cases)
    {
        const auto pixel = topOfTrack(c.minimum, c.maximum, c.value);
        EXPECT_EQ(pixel.getRed() > 200 && pixel.getGreen() < 80, c.topLit)
            << c.minimum << ".." << c.maximum << " at " << c.value << ": "
            << pixel.toDisplayString(true);
    }
}

TEST(LookAndFeel, TinyKnobDrawsNothingAndSurvives)
{
    DrumLookAndFeel look;
    juce::Slider knob;
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(image);
    look.drawRotarySlider(g, 0, 0, 10, 10, 0.5f, -2.4f, 2.4f, knob);
    look.drawRotarySlider(g, 0, 0, 4, 4, 0.5f, -2.4f, 2.4f, knob);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
}

} // namespace
} // namespace sorrelin
