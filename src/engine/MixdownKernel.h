#pragma once

// The sums of the sounds into the sends and the outputs, written once over a register width,
// for every instruction set's kernel table (Kernels.h). Internal linkage, so that no build
// compiled for one set stands in for another's.

#include "engine/SoundValues.h"
#include "simd/Simd.h"

#include <array>
#include <cstddef>

namespace sorrelin
{

/** The sources one buffer takes, in the order they are added, each with its gain. */
struct MixGroup
{
    static constexpr std::size_t capacity = 2 * numSounds;

    // The first size entries are set.
    std::array<const float*, capacity> sources;
    std::array<float, capacity> gains;
    std::size_t size = 0;
};

namespace
{
namespace mixing
{

/** to = (to or 0) + gain * source + ... in the sources' order, sample by sample; Scaled says
    whether the gains apply, Accumulate whether `to` starts from what it holds. */
template <typename A, bool Scaled, bool Accumulate>
void mixInto(float* to, const MixGroup& group, int n)
{
    // Four registers of samples at a time, so that each source's pointer and gain are
    // fetched once for all four.
    using floats = xsimd::batch<float, A>;
    constexpr std::size_t width = floats::size;
    constexpr std::size_t span = 4 * width;
    const auto end = static_cast<std::size_t>(n);
    std::size_t i = 0;
    for (; i + span <= end; i += span)
    {
        std::array<floats, 4> sum;
        for (std::size_t r = 0; r < 4; ++r)
            sum[r] = Accumulate ? floats::load_unaligned(to + i + r * width) : floats(0.0f);
        for (std::size_t k = 0; k < group.size; ++k)
        {
            const float* from = group.sources[k] + i;
            const floats gain(group.gains[k]);
            for (std::size_t r = 0; r < 4; ++r)
            {
                const floats x = floats::load_unaligned(from + r * width);
                sum[r] = Scaled ? sum[r] + gain * x : sum[r] + x;
            }
        }
        for (std::size_t r = 0; r < 4; ++r)
            sum[r].store_unaligned(to + i + r * width);
    }
    for (; i + width <= end; i += width)
    {
        floats sum = Accumulate ? floats::load_unaligned(to + i) : floats(0.0f);
        for (std::size_t k = 0; k < group.size; ++k)
        {
            const floats x = floats::load_unaligned(group.sources[k] + i);
            sum = Scaled ? sum + floats(group.gains[k]) * x : sum + x;
        }
        sum.store_unaligned(to + i);
    }
    for (; i < end; ++i)
    {
        float sum = Accumulate ? to[i] : 0.0f;
        for (std::size_t k = 0; k < group.size; ++k)
            sum = Scaled ? sum + group.gains[k] * group.sources[k][i] : sum + group.sources[k][i];
        to[i] = sum;
    }
}

/** mixInto for the gains and start chosen at run time. */
template <typename A>
void mixOn(float* to, const MixGroup& group, int n, bool scaled, bool accumulate)
{
    if (scaled && accumulate)
        mixInto<A, true, true>(to, group, n);
    else if (scaled)
        mixInto<A, true, false>(to, group, n);
    else if (accumulate)
        mixInto<A, false, true>(to, group, n);
    else
        mixInto<A, false, false>(to, group, n);
}

} // namespace mixing
} // namespace

} // namespace sorrelin
