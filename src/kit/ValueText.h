#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace sorrelin::valuetext
{

// Hosts run under their user's locale, so every text here is made and read the same way whatever
// the process's LC_NUMERIC says: a point before the decimals, never a comma.

/** The value with exactly `decimals` digits, or its shortest general form when 0, then a space
    and the unit when the unit is not empty. */
juce::String generic(float value, int decimals, const juce::String& unit);
/** "58 Hz" below 1 kHz, "1.8 kHz" from there. */
juce::String hertz(float value);
/** "Off" below 1 ms, "250 ms" below a second, then "1.50 s". */
juce::String crushFade(float value);
/** "C" near the middle, else "L15" or "R30". */
juce::String pan(float value);
/** "Off" below 1 ms, else "350 ms". */
juce::String gate(float value);

// The readers take back what the texts above show, and what a user types into a host's value
// field: the number alone, a point or a comma before its decimals, the unit in any case. Text
// that holds no value ("abc", "-inf", an empty box) reads as nothing, so the caller keeps the
// value it had; numbers out of range are the caller's to clamp.

/** "-2.0 dB", "24,0 st", "45". */
std::optional<float> readGeneric(const juce::String& text);
/** "58 Hz", "1.8 kHz", "1800". */
std::optional<float> readHertz(const juce::String& text);
/** "Off", "250 ms", "1.50 s", "250". */
std::optional<float> readCrushFade(const juce::String& text);
/** "C", "L15", "R30", "-15". */
std::optional<float> readPan(const juce::String& text);
/** "Off", "350 ms", "350". */
std::optional<float> readGate(const juce::String& text);

} // namespace sorrelin::valuetext
