#pragma once

// The partial kernels on 256-bit registers, for the kernel tables of AVX and wider (Kernels.h);
// AVX-512's encoding gives the same instructions 32 registers instead of 16, so that the
// dropping sums keep their lanes in registers, and twice the width for work whose lanes never
// meet. Everything here has internal linkage.

#include "engine/PartialKernels.h"
#include "engine/PartialSums.h"
#include "simd/FastMath.h"
#include "simd/Simd.h"

#include <array>
#include <cstddef>
#include <type_traits>

namespace sorrelin
{

namespace
{
using Wide = simd::WideArch;

/** The registers for work whose lanes never meet (the pitch factors, the shaping, the sums into
    the outputs, the peak, the stroke and rumbling sums, the dropping sums' sines): AVX-512's
    sixteen floats in the build for it, each lane worked as in eight. */
using Lanewise = std::conditional_t<xsimd::avx512f::supported(), xsimd::avx512f, Wide>;

/** sinFolded of two registers of eight phases: one evaluation where Sines holds sixteen floats
    (AVX-512), each lane worked as in eight, and two where it holds eight. */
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

/** The dropping partial sums on eight float lanes, the same arithmetic lane for lane as the
    128-bit kernel: four samples a step, their sines in three registers, the lower four
    partials of two samples in each of two and the upper two partials of all four in the
    third, whose samples sit in the order k, k + 2, k + 1, k + 3 so that every rearrangement
    stays within a register's halves. Each partial's level runs on in a lane of its own. */
template <class A>
void droppingSumsOver(Partials& partials, const float* pitchFactors, float* sums, int n)
{
    using Floats = xsimd::batch<float, A>;
    using Doubles = xsimd::batch<double, A>;
    static_assert(Floats::size == 8 && Doubles::size == 4);

    // Read from the partials at the start, and written back from at the end.
    DroppingLanes start = droppingLanes(partials);
    const auto& amplitudes = start.amplitude;
    auto& levels = start.level;
    const auto& decays = start.decay;
    const auto& increments = start.increment;
    auto& phases = start.phase;
    const Floats amplitude = Floats::load_aligned(amplitudes.data());
    const Floats decay = Floats::load_aligned(decays.data());
    const Floats increment = Floats::load_aligned(increments.data());
    // The phases run folded to [-0.5, 0.5] for the sines, and are stored back in [0, 1).
    auto folded = [](Doubles phase)
    { return phase - simd::select(phase >= Doubles(0.5), Doubles(1.0), Doubles(0.0)); };
    Doubles lower = folded(Doubles::load_aligned(phases.data()));
    Doubles upper = folded(Doubles::load_aligned(phases.data() + 4));
    auto advance = [&](float factor)
    {
        const Floats step = Floats(factor) * increment;
        advanceFolded(lower, simd::widenLow(step));
        advanceFolded(upper, simd::widenHigh(step));
    };

    // Lanes of two samples' lower partials, and of four samples' upper ones.
    auto lowerPair = [](Floats first, Floats second)
    { return Floats(__builtin_shufflevector(first.data, second.data, 0, 1, 2, 3, 8, 9, 10, 11)); };
    auto upperQuad = [](Floats firstPair, Floats secondPair)
    {
        return Floats(
            __builtin_shufflevector(firstPair.data, secondPair.data, 0, 1, 8, 9, 4, 5, 12, 13));
    };
    Floats level0 = Floats::load_aligned(levels.data());
    const Floats level1 = level0 * decay;
    const Floats level2 = level1 * decay;
    const Floats level3 = level2 * decay;
    Floats levelA = lowerPair(level0, level1);
    Floats levelB = lowerPair(level2, level3);
    // The upper partials' levels in lanes 4 and 5 of each, moved down to 0 and 1.
    auto upperDown = [](Floats x)
    { return Floats(__builtin_shufflevector(x.data, x.data, 4, 5, 6, 7, 4, 5, 6, 7)); };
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
        foldedSinesOfTwo<xsimd::batch<float, Lanewise>>(
            simd::narrow(lower0, lower1), simd::narrow(lower2, lower3), sinesA, sinesB);
        sinesA = sinesA * weightA;
        sinesB = sinesB * weightB;
        const Floats sinesU = fastmath::sinFolded(upperQuad(simd::narrow(upper0, upper1),
                                                            simd::narrow(upper2, upper3))) *
                              weightU;
        // Partials 4 and 5 added to 0 and 1, nothing to 2 and 3, as the 128-bit kernel does.
        const Floats lanesA = sinesA + Floats(__builtin_shufflevector(sinesU.data, zero.data, 0, 1,
                                                                      8, 9, 4, 5, 8, 9));
        const Floats lanesB = sinesB + Floats(__builtin_shufflevector(sinesU.data, zero.data, 2, 3,
                                                                      8, 9, 6, 7, 8, 9));
        // (l0 + l2) + (l1 + l3) for samples k, k + 2 (lower half) and k + 1, k + 3.
        const auto halves =
            __builtin_shufflevector(lanesA.data, lanesB.data, 0, 1, 8, 9, 4, 5, 12, 13) +
            __builtin_shufflevector(lanesA.data, lanesB.data, 2, 3, 10, 11, 6, 7, 14, 15);
        const auto four = __builtin_shufflevector(halves, halves, 0, 4, 2, 6) +
                          __builtin_shufflevector(halves, halves, 1, 5, 3, 7);
        __builtin_memcpy(sums + k, &four, sizeof four);
    }

    // The levels of sample k, partials 0 to 5 in lanes 0 to 5, for the last few samples.
    Floats level =
        Floats(__builtin_shufflevector(levelA.data, levelU.data, 0, 1, 2, 3, 8, 9, 10, 11));
    for (; k < n; ++k)
    {
        const Floats phase = simd::narrow(lower, upper);
        advance(pitchFactors[k]);
        const Floats weight = level * amplitude;
        level = level * decay;
        alignas(32) std::array<float, 8> lanes{};
        (fastmath::sinFolded(phase) * weight).store_aligned(lanes.data());
        const float l0 = lanes[0] + lanes[4];
        const float l1 = lanes[1] + lanes[5];
        const float l2 = lanes[2] + 0.0f;
        const float l3 = lanes[3] + 0.0f;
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
