#pragma once

#include <juce_core/juce_core.h>

namespace sorrelin::valuetext
{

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

} // namespace sorrelin::valuetext
