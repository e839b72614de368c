#pragma once

#include "engine/FastMath.h"
#include "engine/Simd.h"

#include <algorithm>
#include <array>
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
    const float angle = 3.14159265358979f * cutoff / sampleRate;
    const float g = angle <= 1.5f ? fastmath::tanOfAngle(angle) : std::tan(angle);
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

/** The filter stepped with its state update written as a 2x2 matrix: the two integrators
    each wait for one product and two sums per sample instead of five dependent steps, so that
    a filter run sample by sample is about half as slow. It rounds differently from the
    textbook form (the chain's filter, SoundChain.cpp) by a few parts in 10^7. */
struct SvfStepper
{
    explicit SvfStepper(const SvfCoefficients& f)
        : a1(f.a1)
        , a2(f.a2)
        , a3(f.a3)
        , ic1(f.ic1eq)
        , ic2(f.ic2eq)
        , m11(2.0f * f.a1 - 1.0f)
        , m12(-2.0f * f.a2)
        , m21(2.0f * f.a2)
        , m22(1.0f - 2.0f * f.a3)
        , b1(2.0f * f.a2)
        , b2(2.0f * f.a3)
    {
    }

    SvfOutput step(float x)
    {
        const float d = x - ic2;
        const SvfOutput out{a1 * ic1 + a2 * d, ic2 + a2 * ic1 + a3 * d};
        const float next1 = m11 * ic1 + (m12 * ic2 + b1 * x);
        const float next2 = m22 * ic2 + (m21 * ic1 + b2 * x);
        ic1 = next1;
        ic2 = next2;
        return out;
    }

    /** Up to n steps of the integrators alone, as step() moves them, for the inputs x, while
        goesOn(k) says sample k is wanted; returns how many. Each step's integrators before it
        go to states (ic1, ic2 in turn), from which its outputs follow. Both integrators share
        a register: lane by lane, m11 ic1 + (m12 ic2 + b1 x) and m22 ic2 + (m21 ic1 + b2 x),
        the other integrator from the swapped lanes. */
    template <typename GoesOn>
    int runWhile(const float* x, float* states, int n, GoesOn&& goesOn)
    {
        using simd::floats;
        auto pair = [](float a, float b)
        {
            const std::array<float, 4> lanes{a, b, 0.0f, 0.0f};
            return floats::load_unaligned(lanes.data());
        };
        const floats own = pair(m11, m22);
        const floats other = pair(m12, m21);
        const floats input = pair(b1, b2);
        floats s = pair(ic1, ic2);
        int k = 0;
        for (; k < n && goesOn(k); ++k)
        {
            __builtin_memcpy(states + 2 * k, &s.data, 2 * sizeof(float));
            const floats swapped(__builtin_shufflevector(s.data, s.data, 1, 0, 2, 3));
            s = own * s + (other * swapped + input * floats(x[k]));
        }
        ic1 = s.get(0);
        ic2 = s.get(1);
        return k;
    }

    void storeInto(SvfCoefficients& f) const
    {
        f.ic1eq = ic1;
        f.ic2eq = ic2;
    }

    float a1, a2, a3, ic1, ic2, m11, m12, m21, m22, b1, b2;
};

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
