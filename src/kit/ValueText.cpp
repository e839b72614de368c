#include "kit/ValueText.h"

#include <cmath>
#include <cstdio>

namespace sorrelin::valuetext
{
namespace
{

juce::String number(double value, int decimals)
{
    char text[64];
    if (decimals <= 0)
        std::snprintf(text, sizeof(text), "%g", value);
    else
        std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

// Halves go to the even neighbour (the default floating-point rounding mode).
juce::String rounded(float value)
{
    return number(std::nearbyint(static_cast<double>(value)), 0);
}

} // namespace

juce::String generic(float value, int decimals, const juce::String& unit)
{
    auto text = number(static_cast<double>(value), decimals);
    return unit.isEmpty() ? text : text + " " + unit;
}

juce::String hertz(float value)
{
    if (value >= 1000.0f)
        return number(static_cast<double>(value) / 1000.0, 1) + " kHz";
    return rounded(value) + " Hz";
}

juce::String crushFade(float value)
{
    if (value < 1.0f)
        return "Off";
    if (value < 1000.0f)
        return rounded(value) + " ms";
    return number(static_cast<double>(value) / 1000.0, 2) + " s";
}

juce::String pan(float value)
{
    const float magnitude = std::abs(value);
    if (magnitude < 0.5f)
        return "C";
    return juce::String(value < 0.0f ? "L" : "R") + rounded(magnitude);
}

juce::String gate(float value)
{
    if (value < 1.0f)
        return "Off";
    return rounded(value) + " ms";
}

} // namespace sorrelin::valuetext
