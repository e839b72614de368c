/*
 * Converts parameter values to text and typed text back to values, independent of the locale.
 * Showing goes through number(). Reading goes through read(), which splits the text into a number
 * and the unit after it, and then toFloat(). Nothing here limits a value to its parameter's range.
 */
#include "kit/ValueText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace sorrelin::valuetext
{
namespace
{

// With decimals at 0 this prints up to six significant digits and does not round to a whole
// number: 12.5 stays "12.5". That is why rounded() rounds first.
juce::String number(double value, int decimals)
{
    // std::to_chars prints as printf's %g and %.*f do in the "C" locale.
    std::array<char, 64> text{};
    const auto end = text.data() + text.size();
    const auto result =
        decimals <= 0 ? std::to_chars(text.data(), end, value, std::chars_format::general, 6)
                      : std::to_chars(text.data(), end, value, std::chars_format::fixed, decimals);
    return juce::String(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
}

// Halves go to the even neighbour (the default floating-point rounding mode).
juce::String rounded(float value)
{
    return number(std::nearbyint(static_cast<double>(value)), 0);
}

/** The number a text starts with (0 when it starts with none), and what follows it, trimmed and
    in lower case. */
struct Reading
{
    double value = 0.0;
    juce::String unit;
};

Reading read(const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.replaceCharacter(',', '.').toStdString();
    // std::from_chars takes a leading minus but no plus, so a plus is skipped.
    const auto* first = digits.data() + (digits.starts_with('+') ? 1 : 0);
    const auto* last = digits.data() + digits.size();
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars also parses "inf" and "nan"; they are turned away here like text without a
    // number.
    if (error != std::errc() || !std::isfinite(value))
        return {0.0, trimmed.toLowerCase()};
    return {value, juce::String(end, static_cast<std::size_t>(last - end)).trim().toLowerCase()};
}

float toFloat(double value)
{
    // Converting a double outside float's range is undefined, and typed text such as "1e300" would
    // exceed it.
    constexpr auto largest = static_cast<double>(std::numeric_limits<float>::max());
    return static_cast<float>(std::clamp(value, -largest, largest));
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

float readGeneric(const juce::String& text)
{
    return toFloat(read(text).value);
}

float readHertz(const juce::String& text)
{
    const auto r = read(text);
    // "1.8 kHz" is read as 1.8 with the unit "khz" and gives 1800; a bare number counts as Hz.
    return toFloat(r.unit.startsWith("k") ? r.value * 1000.0 : r.value);
}

float readCrushFade(const juce::String& text)
{
    const auto r = read(text);
    // "1.50 s" gives 1500, while "707 ms" stays 707 because its unit starts with m. "Off" has no
    // number and gives 0.
    return toFloat(r.unit.startsWith("s") ? r.value * 1000.0 : r.value);
}

float readPan(const juce::String& text)
{
    // The side letter sets the sign: "L15" gives -15 and "R15" gives 15. Without one the number
    // keeps its own sign, and "C" gives 0.
    const auto side = text.trimStart().toLowerCase();
    if (side.startsWith("l"))
        return -readGeneric(side.substring(1));
    if (side.startsWith("r"))
        return readGeneric(side.substring(1));
    return readGeneric(side);
}

} // namespace sorrelin::valuetext
