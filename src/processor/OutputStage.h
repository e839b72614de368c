#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace sorrelin
{

/** Linear gain of the Output control; -100 dB and below is silence. */
inline float outputGainForDecibels(float decibels)
{
    return decibels > -100.0f ? std::pow(10.0f, 0.05f * decibels) : 0.0f;
}

/** Transparent up to 0.8, then a tanh knee that never exceeds 1.0 in magnitude. */
inline float softClip(float x)
{
    constexpr float threshold = 0.8f;
    constexpr float width = 1.0f - threshold;
    const float magnitude = std::abs(x);
    if (magnitude <= threshold)
        return x;
    return std::copysign(threshold + width * std::tanh((magnitude - threshold) / width), x);
}

/** The output stage at a gain that is not moving: the same as softClip(x * gain) per sample. */
inline void applySteadyOutputGain(float* samples, int numSamples, float gain)
{
    const auto range = juce::FloatVectorOperations::findMinAndMax(samples, numSamples);
    const float peak = std::max(std::abs(range.getStart()), std::abs(range.getEnd()));
    if (peak * gain <= 0.8f)
    {
        if (gain != 1.0f)
            juce::FloatVectorOperations::multiply(samples, gain, numSamples);
        return;
    }
    for (int i = 0; i < numSamples; ++i)
        samples[i] = softClip(samples[i] * gain);
}

} // namespace sorrelin
