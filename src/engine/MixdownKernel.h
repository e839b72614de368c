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

/** to = (to or 0) + gain * source + ... in the sources' order, Registers registers of
    samples at a time from i on while they fit, so that each source's pointer and gain are
    fetched once for all of them; returns where it stopped. Accumulate says whether `to` starts
    from what it holds. */
template <typename A, bool Accumulate, std::size_t Registers>
std::size_t mixRegisters(float* to, const MixGroup& group, std::size_t i, std::size_t end)
{
    using floats = xsimd::batch<float, A>;
    constexpr std::size_t width = floats::size;
    constexpr std::size_t span = Registers * width;
    for (; i + span <= end; i += span)
    {
        std::array<floats, Registers> sum;
        for (std::size_t r = 0; r < Registers; ++r)
            sum[r] = Accumulate ? floats::load_unaligned(to + i + r * width) : floats(0.0f);
        for (std::size_t k = 0; k < group.size; ++k)
        {
            const float* from = group.sources[k] + i;
            const floats gain(group.gains[k]);
            for (std::size_t r = 0; r < Registers; ++r)
                sum[r] = sum[r] + gain * floats::load_unaligned(from + r * width);
        }
        for (std::size_t r = 0; r < Registers; ++r)
            sum[r].store_unaligned(to + i + r * width);
    }
    return i;
}

/** The sums of mixRegisters over n samples: four registers at a time, then one, then the
    samples left over one by one. */
template <typename A, bool Accumulate>
void mixInto(float* to, const MixGroup& group, int n)
{
    const auto end = static_cast<std::size_t>(n);
    std::size_t i = mixRegisters<A, Accumulate, 4>(to, group, 0, end);
    i = mixRegisters<A, Accumulate, 1>(to, group, i, end);
    for (; i < end; ++i)
    {
        float sum = Accumulate ? to[i] : 0.0f;
        for (std::size_t k = 0; k < group.size; ++k)
            sum = sum + group.gains[k] * group.sources[k][i];
        to[i] = sum;
    }
}

/** mixInto for the start chosen at run time. */
template <typename A>
void mixOn(float* to, const MixGroup& group, int n, bool accumulate)
{
    if (accumulate)
        mixInto<A, true>(to, group, n);
    else
        mixInto<A, false>(to, group, n);
}

} // namespace mixing
} // namespace

} // namespace sorrelin
