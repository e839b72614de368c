#pragma once

// The partial kernels, templates over the register width, which each instruction set's kernel
// table (Kernels.h) instantiates. Everything here has internal linkage, so that no function
// compiled for the wider registers can stand in for its 128-bit twin at link time.

#include "engine/PartialKernels.h"
#include "engine/Voice.h"
#include "simd/FastMath.h"
#include "simd/Simd.h"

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

/** x less its nearest whole number (ties to even), which is exact, for |x| < 2^51. AVX rounds
    it in one instruction; elsewhere adding and removing 1.5 2^52, where a double's last bit is
    worth one, rounds it the same way. */
template <class D>
D lessNearestWhole(D x)
{
    if constexpr (std::is_same_v<typename D::arch_type, xsimd::avx>)
        return x - xsimd::nearbyint(x);
    else
    {
        const D wholeShift(0x1.8p52);
        return x - ((x + wholeShift) - wholeShift);
    }
}

/** The phases in [-0.5, 0.5] of four samples in a row, from the first's and the advances of
    all four, and the phase moved on past them. Each is the first's plus the running sum of the
    advances before it, folded, so that one step waits on the next only through the fourth
    sum's fold rather than through four advances one after the other. */
template <class D>
[[gnu::always_inline]] inline std::array<D, 4> fourPhasesFrom(D& phase,
                                                              const std::array<D, 4>& advances)
{
    const D first = phase;
    const D toSecond = advances[0];
    const D toThird = toSecond + advances[1];
    const D toFourth = toThird + advances[2];
    phase = lessNearestWhole(first + (toFourth + advances[3]));
    return {first, lessNearestWhole(first + toSecond), lessNearestWhole(first + toThird),
            lessNearestWhole(first + toFourth)};
}

/** How partial j's recurrence y(t + n) = scale y(t) - fade y(t - n) starts, for a step of
    n = Stride samples: its first 2 Stride samples y(t) = g r^t sin(phi + t w) in registers of
    neighbouring samples, scale = 2 r^n cos(n w) and fade = r^2n. */
template <class Arch, int Stride>
struct RecurrenceStart
{
    using Doubles = xsimd::batch<double, Arch>;
    static constexpr int width = static_cast<int>(Doubles::size);
    std::array<Doubles, 2 * Stride / width> y;
    double scale = 0.0;
    double fade = 0.0;
};

/** Doubles from lanes from .. from + width - 1 of values, put together in registers (loaded
    from memory, the lanes would wait for their stores to be written out). */
template <class Doubles, std::size_t N>
Doubles lanesFrom(const std::array<double, N>& values, std::size_t from)
{
    using Register = typename Doubles::register_type;
    if constexpr (Doubles::size == 2)
        return Register{values[from], values[from + 1]};
    else
        return Register{values[from], values[from + 1], values[from + 2], values[from + 3]};
}

/** The start of partial j's recurrence. Sample t is the phasor turned by the rotation's t-th
    power: the powers to the third from squaring and products, each lane of the next four
    samples those turned by the fourth, so that no sample waits on more than three turns
    (turning the phasor a sample at a time would chain all of them, and that chain cost as much
    as a block's steps). */
template <class Arch, int Stride>
RecurrenceStart<Arch, Stride> startRecurrence(const Partials& p, std::size_t j)
{
    using Start = RecurrenceStart<Arch, Stride>;
    using Doubles = typename Start::Doubles;
    constexpr std::size_t width = Start::width;
    static_assert(Stride == 2 || Stride == 4);
    static_assert(4 % width == 0);

    // The rotation's powers 0 .. 3, and the fourth: cosine, sine and decay.
    const double rc = p.rotationCos[j];
    const double rs = p.rotationSin[j];
    const double r = p.gainDecay[j];
    const double c2 = rc * rc - rs * rs;
    const double s2 = rs * rc + rc * rs;
    const double r2 = r * r;
    const std::array<double, 4> turnCos{1.0, rc, c2, c2 * rc - s2 * rs};
    const std::array<double, 4> turnSin{0.0, rs, s2, s2 * rc + c2 * rs};
    const std::array<double, 4> turnDecay{1.0, r, r2, r2 * r};
    const double c4 = c2 * c2 - s2 * s2;
    const double s4 = s2 * c2 + c2 * s2;
    const double r4 = r2 * r2;

    const Doubles s(p.phasorSin[j]);
    const Doubles c(p.phasorCos[j]);
    const Doubles gain(p.gain[j]);
    Start start;
    for (std::size_t from = 0; from < 4; from += width)
    {
        const auto cosine = lanesFrom<Doubles>(turnCos, from);
        const auto sine = lanesFrom<Doubles>(turnSin, from);
        const auto decay = lanesFrom<Doubles>(turnDecay, from);
        start.y[from / width] = (gain * decay) * (s * cosine + c * sine);
        if constexpr (Stride == 4)
        {
            const Doubles fourthCos = Doubles(c4) * cosine - Doubles(s4) * sine;
            const Doubles fourthSin = Doubles(s4) * cosine + Doubles(c4) * sine;
            const Doubles fourthDecay = Doubles(r4) * decay;
            start.y[(from + 4) / width] = (gain * fourthDecay) * (s * fourthCos + c * fourthSin);
        }
    }
    const double decayOverStep = Stride == 4 ? r4 : r2;
    start.scale = 2.0 * decayOverStep * (Stride == 4 ? c4 : c2);
    start.fade = decayOverStep * decayOverStep;
    return start;
}

/** A register of `Width` doubles rounded to floats: the compiler's vector of as many floats. */
template <int Width>
struct NarrowedFloats
{
    typedef float type __attribute__((vector_size(Width * sizeof(float))));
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
        const auto start = startRecurrence<Arch, stride>(p, static_cast<std::size_t>(q));
        for (int h = 0; h < registers; ++h)
        {
            now[q][h] = start.y[static_cast<std::size_t>(h)].data;
            next[q][h] = start.y[static_cast<std::size_t>(registers + h)].data;
        }
        scale[q] = Doubles(start.scale).data;
        fade[q] = Doubles(start.fade).data;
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

/** The shaped add (Kernels.h) over n, a whole number of fours, on any width. */
template <class A>
void shapedAddOver(const float* sums, int n, const ShapingGains& gains, bool small,
                   float* __restrict left, float* __restrict right)
{
    using Floats = xsimd::batch<float, A>;
    constexpr int lanes = static_cast<int>(Floats::size);
    const Floats in(gains.in);
    const Floats gain(gains.gain);
    const Floats panLeft(gains.left);
    const Floats panRight(gains.right);
    auto add = [&](int i, Floats shaped)
    {
        const Floats y = gain * shaped;
        (Floats::load_unaligned(left + i) + y * panLeft).store_unaligned(left + i);
        (Floats::load_unaligned(right + i) + y * panRight).store_unaligned(right + i);
    };
    const int whole = n - n % lanes;
    if (small)
        for (int i = 0; i < whole; i += lanes)
            add(i, fastmath::tanhSmall(Floats::load_unaligned(sums + i) * in));
    else
        for (int i = 0; i < whole; i += lanes)
            add(i, fastmath::tanh(Floats::load_unaligned(sums + i) * in));
    // The fours past the wide registers, lane for lane the same.
    if constexpr (lanes > 4)
        shapedAddOver<simd::Arch>(sums + whole, n - whole, gains, small, left + whole,
                                  right + whole);
}

/** The drop's pitch factors (Kernels.h) over n, a whole number of fours, on any width. */
template <class A>
void dropPitchFactorsOver(const PitchDrop& drop, int t0, float* factors, int n)
{
    using Floats = xsimd::batch<float, A>;
    using Ints = xsimd::batch<std::int32_t, A>;
    constexpr int lanes = static_cast<int>(Floats::size);
    alignas(64) std::array<std::int32_t, lanes> steps{};
    for (std::size_t i = 0; i < steps.size(); ++i)
        steps[i] = static_cast<std::int32_t>(i);
    const Ints step = Ints::load_aligned(steps.data());
    const int whole = n - n % lanes;
    for (int k = 0; k < whole; k += lanes)
    {
        const Floats time = xsimd::batch_cast<float>(Ints(t0 + k) + step);
        const Floats remaining = Floats(1.0f) - simd::divide(time, Floats(drop.samples));
        const Floats exponent =
            simd::divide(remaining * remaining * Floats(drop.semitones), Floats(12.0f));
        fastmath::exp2f(exponent).store_unaligned(factors + k);
    }
    // The fours past the wide registers, lane for lane the same.
    if constexpr (lanes > 4)
        dropPitchFactorsOver<simd::Arch>(drop, t0 + whole, factors + whole, n - whole);
}

/** The six partials as the dropping kernels start from them, in eight lanes: a partial that is
    no longer audible, and the two lanes past the six, silent and not decaying. */
struct DroppingLanes
{
    alignas(32) std::array<float, 8> amplitude{};
    alignas(32) std::array<float, 8> level{};
    alignas(32) std::array<float, 8> decay{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    alignas(32) std::array<float, 8> increment{};
    alignas(32) std::array<double, 8> phase{};
};

inline DroppingLanes droppingLanes(const Partials& partials)
{
    DroppingLanes lanes;
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        const bool audible = static_cast<int>(j) < partials.audible;
        lanes.amplitude[j] = audible ? partials.amplitude[j] : 0.0f;
        lanes.level[j] = partials.level[j];
        lanes.decay[j] = audible ? partials.decay[j] : 1.0f;
        lanes.increment[j] = partials.increment[j];
        lanes.phase[j] = partials.phase[j];
    }
    return lanes;
}

/** sinFolded of two registers of eight phases: one evaluation where Sines holds sixteen floats
    (AVX-512), each lane worked as in eight, and two where it holds fewer. */
template <class Sines, class Floats>
void foldedSinesOfTwo(Floats first, Floats second, Floats& firstSines, Floats& secondSines)
{
    if constexpr (Sines::size == 2 * Floats::size)
    {
        const Sines sines = fastmath::sinFolded(Sines(__builtin_shufflevector(
            first.data, second.data, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)));
        firstSines =
            Floats(__builtin_shufflevector(sines.data, sines.data, 0, 1, 2, 3, 4, 5, 6, 7));
        secondSines =
            Floats(__builtin_shufflevector(sines.data, sines.data, 8, 9, 10, 11, 12, 13, 14, 15));
    }
    else
    {
        firstSines = fastmath::sinFolded(first);
        secondSines = fastmath::sinFolded(second);
    }
}

/** The dropping partial sums on eight float lanes, on any register width (two registers for
    each eight where they hold four), with the sines worked on Sines' registers: four samples a
    step, their sines in three registers, the lower four partials of two samples in each of two
    and the upper two partials of all four in the third, whose samples sit in the order k,
    k + 2, k + 1, k + 3 so that every rearrangement stays within a register's halves. Each
    partial's level runs on in a lane of its own. */
template <class A, class Sines>
void droppingSumsOver(Partials& partials, const float* pitchFactors, float* sums, int n)
{
    using Floats = simd::LanesOf<float, A, 8>;
    using Doubles = simd::LanesOf<double, A, 4>;
    static_assert(Floats::size == 8 && Doubles::size == 4);

    // Read from the partials at the start, and written back from at the end.
    DroppingLanes lanes = droppingLanes(partials);
    auto& levels = lanes.level;
    auto& phases = lanes.phase;
    const Floats amplitude = Floats::load_aligned(lanes.amplitude.data());
    const Floats decay = Floats::load_aligned(lanes.decay.data());
    const Floats increment = Floats::load_aligned(lanes.increment.data());
    // The phases run folded to [-0.5, 0.5] for the sines, and are stored back in [0, 1).
    Doubles lower = fastmath::foldedCycles(Doubles::load_aligned(phases.data()));
    Doubles upper = fastmath::foldedCycles(Doubles::load_aligned(phases.data() + 4));

    // Lanes of two samples' lower partials, and of four samples' upper ones.
    auto lowerPair = [](Floats first, Floats second)
    { return simd::shuffle<0, 1, 2, 3, 8, 9, 10, 11>(first, second); };
    auto upperQuad = [](Floats firstPair, Floats secondPair)
    { return simd::shuffle<0, 1, 8, 9, 4, 5, 12, 13>(firstPair, secondPair); };
    Floats level0 = Floats::load_aligned(levels.data());
    const Floats level1 = level0 * decay;
    const Floats level2 = level1 * decay;
    const Floats level3 = level2 * decay;
    Floats levelA = lowerPair(level0, level1);
    Floats levelB = lowerPair(level2, level3);
    // The upper partials' levels in lanes 4 and 5 of each, moved down to 0 and 1.
    auto upperDown = [](Floats x) { return simd::shuffle<4, 5, 6, 7, 4, 5, 6, 7>(x, x); };
    Floats levelU = upperQuad(lowerPair(upperDown(level0), upperDown(level1)),
                              lowerPair(upperDown(level2), upperDown(level3)));
    const Floats decayA = lowerPair(decay, decay);
    const Floats decayU = upperQuad(lowerPair(upperDown(decay), upperDown(decay)),
                                    lowerPair(upperDown(decay), upperDown(decay)));
    const Floats amplitudeA = lowerPair(amplitude, amplitude);
    const Floats amplitudeU = upperQuad(lowerPair(upperDown(amplitude), upperDown(amplitude)),
                                        lowerPair(upperDown(amplitude), upperDown(amplitude)));
    const Floats zero(0.0f);

    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        std::array<Doubles, 4> lowerAdvances, upperAdvances;
        for (std::size_t j = 0; j < 4; ++j)
        {
            const Floats step = Floats(pitchFactors[k + static_cast<int>(j)]) * increment;
            lowerAdvances[j] = simd::widenLow(step);
            upperAdvances[j] = simd::widenHigh(step);
        }
        const auto [lower0, lower1, lower2, lower3] = fourPhasesFrom(lower, lowerAdvances);
        const auto [upper0, upper1, upper2, upper3] = fourPhasesFrom(upper, upperAdvances);

        const Floats weightA = levelA * amplitudeA;
        const Floats weightB = levelB * amplitudeA;
        const Floats weightU = levelU * amplitudeU;
        levelA = levelB * decayA * decayA;
        levelB = levelA * decayA * decayA;
        levelU = levelU * decayU * decayU * decayU * decayU;

        Floats sinesA, sinesB;
        foldedSinesOfTwo<xsimd::batch<float, Sines>>(simd::narrow(lower0, lower1),
                                                     simd::narrow(lower2, lower3), sinesA, sinesB);
        sinesA = sinesA * weightA;
        sinesB = sinesB * weightB;
        const Floats sinesU = fastmath::sinFolded(upperQuad(simd::narrow(upper0, upper1),
                                                            simd::narrow(upper2, upper3))) *
                              weightU;
        // Partials 4 and 5 added to 0 and 1, nothing to 2 and 3, as the last few samples add them.
        const Floats lanesA = sinesA + simd::shuffle<0, 1, 8, 9, 4, 5, 8, 9>(sinesU, zero);
        const Floats lanesB = sinesB + simd::shuffle<2, 3, 8, 9, 6, 7, 8, 9>(sinesU, zero);
        // (l0 + l2) + (l1 + l3) for samples k, k + 2 (lower half) and k + 1, k + 3.
        const Floats halves = simd::shuffle<0, 1, 8, 9, 4, 5, 12, 13>(lanesA, lanesB) +
                              simd::shuffle<2, 3, 10, 11, 6, 7, 14, 15>(lanesA, lanesB);
        const auto four =
            simd::shuffle<0, 4, 2, 6>(halves, halves) + simd::shuffle<1, 5, 3, 7>(halves, halves);
        __builtin_memcpy(sums + k, &four, sizeof four);
    }

    // The last few samples one at a time. Past 0.5 the subtraction of 1 is exact, and choosing
    // between it and the unwrapped phase waits on the comparison and the subtraction side by
    // side rather than one after the other.
    auto advanceFolded = [](Doubles& phase, Doubles by)
    {
        const Doubles advanced = phase + by;
        phase = simd::select(advanced >= Doubles(0.5), advanced - Doubles(1.0), advanced);
    };
    // The levels of sample k, partials 0 to 5 in lanes 0 to 5.
    Floats level = lowerPair(levelA, levelU);
    for (; k < n; ++k)
    {
        const Floats phase = simd::narrow(lower, upper);
        const Floats step = Floats(pitchFactors[k]) * increment;
        advanceFolded(lower, simd::widenLow(step));
        advanceFolded(upper, simd::widenHigh(step));
        const Floats weight = level * amplitude;
        level = level * decay;
        alignas(32) std::array<float, 8> weighted{};
        (fastmath::sinFolded(phase) * weight).store_aligned(weighted.data());
        const float l0 = weighted[0] + weighted[4];
        const float l1 = weighted[1] + weighted[5];
        const float l2 = weighted[2] + 0.0f;
        const float l3 = weighted[3] + 0.0f;
        sums[k] = (l0 + l2) + (l1 + l3);
    }

    auto unfolded = [](Doubles phase)
    { return phase + simd::select(phase < Doubles(0.0), Doubles(1.0), Doubles(0.0)); };
    unfolded(lower).store_aligned(phases.data());
    unfolded(upper).store_aligned(phases.data() + 4);
    level.store_aligned(levels.data());
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        partials.phase[j] = phases[j];
        partials.level[j] = levels[j];
    }
}

} // namespace
} // namespace sorrelin
