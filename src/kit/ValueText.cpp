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

/** The number a text starts with, and what follows it, trimmed and in lower case; no number
    when the text starts with none or with one that is not finite ("inf", "nan"). */
struct Reading
{
    std::optional<double> value;
    juce::String unit;
};

Reading read(const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.replaceCharacter(',', '.').toStdString();
    const auto* first = digits.data() + (digits.starts_with('+') ? 1 : 0);
    const auto* last = digits.data() + digits.size();
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || !std::isfinite(value))
        return {std::nullopt, trimmed.toLowerCase()};
    return {value, juce::String(end, static_cast<std::size_t>(last - end)).trim().toLowerCase()};
}

/** The reading's number times the factor, or "off" as 0 where the text shows "Off". */
std::optional<float> scaled(const Reading& r, double factor, bool offIsZero)
{
    if (!r.value.has_value())
        return offIsZero && r.unit == "off" ? std::optional<float>(0.0f) : std::nullopt;
    constexpr auto largest = static_cast<double>(std::numeric_limits<float>::max());
    return static_cast<float>(std::clamp(*r.value * factor, -largest, largest));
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

std::optional<float> readGeneric(const juce::String& text)
{
    return scaled(read(text), 1.0, false);
}

std::optional<float> readHertz(const juce::String& text)
{
    const auto r = read(text);
    return scaled(r, r.unit.startsWith("k") ? 1000.0 : 1.0, false);
}

std::optional<float> readCrushFade(const juce::String& text)
{
    const auto r = read(text);
    return scaled(r, r.unit.startsWith("s") ? 1000.0 : 1.0, true);
}

std::optional<float> readPan(const juce::String& text)
{
    const auto side = text.trim().toLowerCase();
    if (side == "c")
        return 0.0f;
    if (side.startsWith("l") || side.startsWith("r"))
    {
        const auto magnitude = readGeneric(side.substring(1));
        if (!magnitude.has_value())
            return std::nullopt;
        return side.startsWith("l") ? -*magnitude : *magnitude;
    }
    return readGeneric(side);
}

std::optional<float> readGate(const juce::String& text)
{
    return scaled(read(text), 1.0, true);
}

} // namespace sorrelin::valuetext
