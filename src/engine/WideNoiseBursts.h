#pragma once

// A burst's and a rumble's filters stepped together on 256-bit registers, one lane of each for
// each of four samples, so that one instruction moves both, for the kernel tables of AVX and
// wider (Kernels.h). Everything here has internal linkage.

#include "engine/NoiseBursts.h"

namespace sorrelin
{

namespace
{

/** The pair's filters in lanes: each lane moves exactly as SvfFourPhases moves its own. */
template <class A>
struct PairedFilters : FourPhaseSvf<xsimd::batch<float, A>, 2>
{
    using F = xsimd::batch<float, A>;

    /** The lanes for the first four samples of the draws, taken in turn. */
    PairedFilters(const PairedBurstLanes& p, const float* draws)
        : FourPhaseSvf<F, 2>(fourPhasesOf<F, 2>(p.filters, draws))
        , fromIc1(partsInLanes<F>(std::array{p.filters[0].a1, p.filters[1].a2}))
        , fromInput(partsInLanes<F>(std::array{p.filters[0].a2, p.filters[1].a3}))
    {
    }

    /** The burst's band pass in its lanes, the rumble's low pass in its own: the rumble's
        starts from its second integrator, the burst's from -0, which adds nothing to any
        value, so each rounds as SvfStepper's does. */
    F outputFrom(F x) const
    {
        const F base(
            __builtin_shufflevector(F(-0.0f).data, this->ic2.data, 0, 9, 2, 11, 4, 13, 6, 15));
        return (base + fromIc1 * this->ic1) + fromInput * (x - this->ic2);
    }

    /** Hands the integrators of the lanes for sample j of the step back to the filters. */
    void storeInto(std::array<SvfStepper, 2>& filters, int j) const
    {
        std::array<float, 8> first, second;
        this->ic1.store_unaligned(first.data());
        this->ic2.store_unaligned(second.data());
        for (std::size_t part = 0; part < 2; ++part)
        {
            const auto lane = static_cast<std::size_t>(2 * j) + part;
            filters[part].ic1 = first[lane];
            filters[part].ic2 = second[lane];
        }
    }

    const F fromIc1, fromInput;
};

template <class A>
int pairedInto(PairedBurstLanes& p, const float* draws, int most, float* burstOut, float* rumbleOut,
               FallingLevel& alongside)
{
    using F = xsimd::batch<float, A>;
    using Two = float __attribute__((vector_size(16)));
    PairedFilters<A> filters(p, draws);
    // A copy, which stays in a register: the caller's could be reached through the
    // outputs, and would be stored and loaded back every step.
    FallingLevel followed = alongside;
    const F scale = partsInLanes<F>(std::array{p.burstScale, p.rumbleScale});
    // Two samples' levels, burst then rumble in each, moved a sample at a time as
    // BurstAndRumble moves them.
    const Two decay{p.burstDecay, p.rumbleDecay, p.burstDecay, p.rumbleDecay};
    Two levels{p.burstLevel, p.rumbleLevel, p.burstLevel * p.burstDecay,
               p.rumbleLevel * p.rumbleDecay};
    // The burst's output rounds as filtered * scale * level, the rumble's as
    // scale * level * filtered.
    auto scaled = [&scale](F filtered, F gain)
    {
        constexpr int odd = 8;
        const F first(__builtin_shufflevector(filtered.data, gain.data, 0, odd + 1, 2, odd + 3, 4,
                                              odd + 5, 6, odd + 7));
        const F second(__builtin_shufflevector(gain.data, filtered.data, 0, odd + 1, 2, odd + 3, 4,
                                               odd + 5, 6, odd + 7));
        return (scale * first) * second;
    };
    F output;
    int made = 0;
    int k = 0;
    for (;; k += 4)
    {
        output = filters.outputFrom(F::load_unaligned(draws + 2 * k));
        const Two later = levels * decay * decay;
        const F gain(__builtin_shufflevector(levels, later, 0, 1, 2, 3, 4, 5, 6, 7));
        if (!(k + 4 <= most && xsimd::all(gain > F(silentLevel))))
            break;
        const auto y = scaled(output, gain).data;
        const Two low = __builtin_shufflevector(y, y, 0, 1, 2, 3);
        const Two high = __builtin_shufflevector(y, y, 4, 5, 6, 7);
        const Two burst = __builtin_shufflevector(low, high, 0, 2, 4, 6);
        const Two rumble = __builtin_shufflevector(low, high, 1, 3, 5, 7);
        __builtin_memcpy(burstOut + k, &burst, sizeof burst);
        __builtin_memcpy(rumbleOut + k, &rumble, sizeof rumble);
        for (int j = k; j < k + 4; ++j)
            followed(j);
        made = k + 4;
        levels = later * decay * decay;
        filters.advance(draws + 2 * k);
    }
    // The last step's samples up to the one either level ends on, or the end of the run.
    float burstLevel = levels[0];
    float rumbleLevel = levels[1];
    std::array<float, 8> last;
    output.store_unaligned(last.data());
    for (; made < std::min(most, k + 4) && burstLevel > silentLevel && rumbleLevel > silentLevel;
         ++made)
    {
        const auto j = static_cast<std::size_t>(2 * (made - k));
        burstOut[made] = last[j] * p.burstScale * burstLevel;
        rumbleOut[made] = p.rumbleScale * rumbleLevel * last[j + 1];
        burstLevel *= p.burstDecay;
        rumbleLevel *= p.rumbleDecay;
        followed(made);
    }
    alongside = followed;
    filters.storeInto(p.filters, made - k);
    p.burstLevel = burstLevel;
    p.rumbleLevel = rumbleLevel;
    return made;
}

} // namespace
} // namespace sorrelin
