#pragma once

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

} // namespace sorrelin
