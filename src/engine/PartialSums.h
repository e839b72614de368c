#pragma once

// The phasor partial sums' one kernel, a template over the register width. PartialKernels.cpp
// instantiates it for the engine's 128-bit registers and PartialKernelsWide.cpp, built for
// AVX where the processor family has it, for 256-bit ones. Everything here has internal
// linkage, so that no function compiled for the wider registers can stand in for its
// 128-bit twin at link time.

#include "engine/Simd.h"
#include "engine/Voice.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace sorrelin
{
namespace
{

/** Moves phases in [-0.5, 0.5] on by less than one cycle, wrapping at 0.5, on any register
    width. Past 0.5 the subtraction of 1 is exact, and choosing between it and the unwrapped
    phase waits on the comparison and the subtraction side by side rather than one after the
    other. */
template <class D>
void advanceFolded(D& phase, D advance)
{
    const D advanced = phase + advance;
    phase = simd::select(advanced >= D(0.5), advanced - D(1.0), advanced);
}

/** x's nearest whole number, ties to even, for |x| < 2^51. AVX rounds it in one instruction;
    elsewhere adding and removing 1.5 2^52, where a double's last bit is worth one, rounds it
    the same way. */
template <class D>
D nearestWhole(D x)
{
    if constexpr (std::is_same_v<typename D::arch_type, xsimd::avx>)
        return xsimd::nearbyint(x);
    else
    {
        const D wholeShift(0x1.8p52);
        return (x + wholeShift) - wholeShift;
    }
}

/** x less its nearest whole number, which is exact. */
template <class D>
D lessNearestWhole(D x)
{
    return x - nearestWhole(x);
}

/** The phases in [-0.5, 0.5] of four samples in a row, from the first's and the advances of
    all four, and the phase moved on past them. Each is the first's plus the running sum of the
    advances before it, folded, so that one step waits on the next only through the fourth
    sum's fold rather than through four advances one after the other. */
template <class D>
std::array<D, 4> fourPhasesFrom(D& phase, const std::array<D, 4>& advances)
{
    const D first = phase;
    const D toSecond = advances[0];
    const D toThird = toSecond + advances[1];
    const D toFourth = toThird + advances[2];
    phase = lessNearestWhole(first + (toFourth + advances[3]));
    return {first, lessNearestWhole(first + toSecond), lessNearestWhole(first + toThird),
            lessNearestWhole(first + toFourth)};
}

/** Partial j's first samples g r^t sin(phi + t w), t = 0 .. count - 1, from its phasor. */
void firstSamples(const Partials& p, std::size_t j, double* y, int count)
{
    double s = p.phasorSin[j];
    double c = p.phasorCos[j];
    double gain = p.gain[j];
    for (int t = 0; t < count; ++t)
    {
        y[t] = gain * s;
        const double rotated = s * p.rotationCos[j] + c * p.rotationSin[j];
        c = c * p.rotationCos[j] - s * p.rotationSin[j];
        s = rotated;
        gain *= p.gainDecay[j];
    }
}

/** The recurrence y(t + n) = scale y(t) - fade y(t - n) of partial j, for a step of n = 2 or
    4 samples: scale = 2 r^n cos(n w), fade = r^2n. */
void stepCoefficients(const Partials& p, std::size_t j, int n, double& scale, double& fade)
{
    const double r = p.gainDecay[j];
    // cos(2w) and r^2, squared once more for the four-sample step.
    double cosine = p.rotationCos[j] * p.rotationCos[j] - p.rotationSin[j] * p.rotationSin[j];
    double decay = r * r;
    if (n == 4)
    {
        const double sine = 2.0 * p.rotationSin[j] * p.rotationCos[j];
        cosine = cosine * cosine - sine * sine;
        decay = decay * decay;
    }
    scale = 2.0 * decay * cosine;
    fade = decay * decay;
}

/** A register of `Width` doubles rounded to floats: the compiler's vector of as many floats. */
template <int Width>
struct NarrowedFloats;
template <>
struct NarrowedFloats<2>
{
    using type = float __attribute__((vector_size(2 * sizeof(float))));
};
template <>
struct NarrowedFloats<4>
{
    using type = float __attribute__((vector_size(4 * sizeof(float))));
};

/** The partial sum of partials 0 .. Count - 1 for samples [0, count) from the
    phasors, which stay where they are; writes whole steps: sums needs room for count + 3
    values. Each decaying partial g r^t sin(phi + t w) obeys
    y(t + n) = 2 r^n cos(n w) y(t) - r^2n y(t - n), so a register holds n neighbouring samples
    of one partial and each step makes the next n: n is the register's width in doubles, and
    at least four for two partials alone, which would otherwise wait on the step's delay
    (more partials would not have registers for two each). */
template <class Arch, int Count>
void partialSumsOver(const Partials& p, float* sums, int count)
{
    using Doubles = xsimd::batch<double, Arch>;
    // The recurrences run on the batches' registers in the compiler's vector arithmetic (the
    // same instructions): an array of batches would be kept in memory between the steps, and
    // each step would wait for its loads.
    using Register = typename Doubles::register_type;
    constexpr int width = static_cast<int>(Doubles::size);
    constexpr int stride = Count == 2 ? std::max(4, width) : width; // samples a step
    constexpr int registers = stride / width;
    Register now[Count][registers];  // y(k) .. y(k + stride - 1)
    Register next[Count][registers]; // y(k + stride) .. y(k + 2 stride - 1)
    Register scale[Count];
    Register fade[Count];
    for (int q = 0; q < Count; ++q)
    {
        std::array<double, 2 * stride> y;
        firstSamples(p, static_cast<std::size_t>(q), y.data(), 2 * stride);
        for (int h = 0; h < registers; ++h)
        {
            now[q][h] = Doubles::load_unaligned(y.data() + width * h).data;
            next[q][h] = Doubles::load_unaligned(y.data() + stride + width * h).data;
        }
        double scaleValue = 0.0;
        double fadeValue = 0.0;
        stepCoefficients(p, static_cast<std::size_t>(q), stride, scaleValue, fadeValue);
        scale[q] = Doubles(scaleValue).data;
        fade[q] = Doubles(fadeValue).data;
    }

    using Narrowed = typename NarrowedFloats<width>::type;
    for (int k = 0; k < count; k += stride)
    {
        Register sum[registers];
        for (int h = 0; h < registers; ++h)
            sum[h] = Doubles(0.0).data;
        for (int q = 0; q < Count; ++q)
            for (int h = 0; h < registers; ++h)
            {
                sum[h] = sum[h] + now[q][h];
                const Register made = scale[q] * next[q][h] - fade[q] * now[q][h];
                now[q][h] = next[q][h];
                next[q][h] = made;
            }
        // Rounded to floats in the registers (cvtpd2ps, fcvtn).
        for (int h = 0; h < registers; ++h)
        {
            const auto narrowed = __builtin_convertvector(sum[h], Narrowed);
            std::memcpy(sums + k + width * h, &narrowed, sizeof narrowed);
        }
    }
}

/** The kernel for the shapes the renderers ask for: 2, 4 or 6 partials. */
template <class Arch>
void partialSumsOn(const Partials& p, int partials, float* sums, int count)
{
    if (partials == 2)
        partialSumsOver<Arch, 2>(p, sums, count);
    else if (partials == 4)
        partialSumsOver<Arch, 4>(p, sums, count);
    else
        partialSumsOver<Arch, 6>(p, sums, count);
}

} // namespace
} // namespace sorrelin
