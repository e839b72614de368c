#pragma once

#include "simd/FastMath.h"
#include "simd/Simd.h"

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

/** The soft clip's knee for a sample or a register of them, lane for lane the same: transparent
    up to 0.8, then a tanh knee that never exceeds 1.0 in magnitude. The tanh is the engine's
    rational fit (within 4e-7, so the knee within 1e-7 of the exact one), which a register of
    samples can share, where the library's tanh goes a sample at a time. */
template <typename V>
V softClipped(V x)
{
    constexpr float threshold = 0.8f;
    constexpr float width = 1.0f - threshold;
    const V magnitude = xsimd::abs(x);
    // The fit may overshoot 1 by its error; the knee must not.
    const V bent =
        xsimd::min(fastmath::tanh(simd::divide(magnitude - V(threshold), V(width))), V(1.0f));
    return simd::select(magnitude <= V(threshold), x,
                        xsimd::copysign(V(threshold) + V(width) * bent, x));
}

inline float softClip(float x)
{
    return std::abs(x) <= 0.8f ? x : softClipped(x);
}

/** to += from, and from cleared for its next use, in one pass: a metered sound's samples
    joining where the routing sends them. The same sums as adding them in a pass of their own. */
inline void addAndClear(float* to, float* from, int numSamples)
{
    const simd::floats zero(0.0f);
    int i = 0;
    for (; i + simd::floatLanes <= numSamples; i += simd::floatLanes)
    {
        (simd::floats::load_unaligned(to + i) + simd::floats::load_unaligned(from + i))
            .store_unaligned(to + i);
        zero.store_unaligned(from + i);
    }
    for (; i < numSamples; ++i)
    {
        to[i] += from[i];
        from[i] = 0.0f;
    }
}

/** The output stage at a gain that is not moving: the same as softClip(x * gain) per sample.
    Returns the peak magnitude it leaves, which the stage's curve gives from the peak it found,
    so meters need no second look at the samples. */
inline float applySteadyOutputGain(float* samples, int numSamples, float gain)
{
    const auto range = juce::FloatVectorOperations::findMinAndMax(samples, numSamples);
    const float peak = std::max(std::abs(range.getStart()), std::abs(range.getEnd()));
    if (peak * gain <= 0.8f)
    {
        if (gain != 1.0f)
            juce::FloatVectorOperations::multiply(samples, gain, numSamples);
        return peak * gain;
    }
    const simd::floats g(gain);
    int i = 0;
    for (; i + simd::floatLanes <= numSamples; i += simd::floatLanes)
        softClipped(simd::floats::load_unaligned(samples + i) * g).store_unaligned(samples + i);
    for (; i < numSamples; ++i)
        samples[i] = softClip(samples[i] * gain);
    return softClip(peak * gain);
}

} // namespace sorrelin
