#pragma once

#include <algorithm>
#include <cmath>

namespace sorrelin
{

/** A two-integrator state-variable filter in the trapezoidal (zero-delay feedback) form. */
struct SvfCoefficients
{
    float k = 1.414f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
};

struct SvfOutput
{
    float bandPass;
    float lowPass;
};

/** Sets the coefficients for a cutoff already limited to a usable range; states stay. */
inline void configureSvf(SvfCoefficients& f, float cutoff, float sampleRate, float k)
{
    const float g = std::tan(3.14159265358979f * cutoff / sampleRate);
    f.k = k;
    f.a1 = 1.0f / (1.0f + g * (g + k));
    f.a2 = g * f.a1;
    f.a3 = g * f.a2;
}

/** Cutoff limited to 10 Hz .. 0.45 sr, damping 1 / Q. */
inline void setSvf(SvfCoefficients& f, float cutoff, float sampleRate, float q)
{
    const float limited = cutoff < 10.0f ? 10.0f : std::min(cutoff, 0.45f * sampleRate);
    configureSvf(f, limited, sampleRate, 1.0f / q);
}

inline SvfOutput stepSvf(SvfCoefficients& f, float x)
{
    const float d = x - f.ic2eq;
    const float bp = f.a1 * f.ic1eq + f.a2 * d;
    const float lp = f.ic2eq + f.a2 * f.ic1eq + f.a3 * d;
    f.ic1eq = 2.0f * bp - f.ic1eq;
    f.ic2eq = 2.0f * lp - f.ic2eq;
    return {bp, lp};
}

/** True once both integrators hold (next to) nothing. Clearing them there keeps long,
    quiet tails out of denormal numbers. */
inline bool settleSvf(SvfCoefficients& f)
{
    constexpr float silence = 1.0e-12f;
    if (std::abs(f.ic1eq) >= silence || std::abs(f.ic2eq) >= silence)
        return false;
    f.ic1eq = 0.0f;
    f.ic2eq = 0.0f;
    return true;
}

} // namespace sorrelin
