#pragma once

// The sounds' chain stages that run a register of samples at a time, written once over a
// register width, for every instruction set's kernel table (Kernels.h). Internal linkage, so
// that no build of them compiled for one set stands in for another's.

#include "engine/BatchTranspose.h"
#include "engine/FastBlocks.h"
#include "engine/SoundValues.h"
#include "engine/Svf.h"
#include "simd/FastMath.h"
#include "simd/Simd.h"

#include <algorithm>
#include <array>

namespace sorrelin
{

/** The Distance low-passes of one sub-block: every channel of every distant sound its own
    filter, over its own buffer, in place. */
struct DistanceFilters
{
    static constexpr int capacity = 2 * numSounds;

    // The first count entries are set.
    std::array<SvfCoefficients*, capacity> filters;
    std::array<float*, capacity> channels;
    int count = 0;
    int n = 0;

    void add(SvfCoefficients& filter, float* channel)
    {
        filters[static_cast<std::size_t>(count)] = &filter;
        channels[static_cast<std::size_t>(count)] = channel;
        ++count;
    }
};

namespace
{
namespace chain
{

/** The distance filters stepped side by side, a register of filters at a time and all
    registers in one pass over the samples, so that the filters' feedback delays overlap.
    Each filter computes the textbook trapezoidal step exactly. */
template <typename A>
class DistanceBank
{
public:
    using V = xsimd::batch<float, A>;
    static constexpr std::size_t width = V::size;
    static constexpr std::size_t maxGroups = (DistanceFilters::capacity + width - 1) / width;

    explicit DistanceBank(const DistanceFilters& jobs)
        : used(jobs.count)
        , count(jobs.count)
    {
        std::copy_n(jobs.filters.begin(), used, filters.begin());
        // Unused lanes filter a silent scratch channel with a silent filter: both stay zero.
        for (; count % static_cast<int>(width) != 0; ++count)
            filters[static_cast<std::size_t>(count)] = &spareFilter;
        std::copy_n(jobs.channels.begin(), used, channels.begin());
    }

    void run(int n)
    {
        if (count > used)
            spare.fill(0.0f);
        for (int done = 0; done < n; done += chunk)
            runChunk(std::min(chunk, n - done), done);
    }

private:
    static constexpr int chunk = 256;

    float* channelAt(std::size_t c, int offset)
    {
        return static_cast<int>(c) < used ? channels[c] + offset : spare.data();
    }

    /** runGroups for as many registers of filters as are set. */
    template <std::size_t Groups = 1>
    void runChunk(int n, int offset)
    {
        if (static_cast<std::size_t>(count) / width == Groups)
            runGroups<Groups>(n, offset);
        else if constexpr (Groups < maxGroups)
            runChunk<Groups + 1>(n, offset);
    }

    template <std::size_t Groups>
    void runGroups(int n, int offset)
    {
        std::array<V, Groups> a1, a2, a3, ic1, ic2;
        std::array<std::array<float*, width>, Groups> lines;
        for (std::size_t g = 0; g < Groups; ++g)
        {
            alignas(32) std::array<std::array<float, width>, 5> lanes{};
            for (std::size_t l = 0; l < width; ++l)
            {
                const auto& f = *filters[g * width + l];
                lanes[0][l] = f.a1;
                lanes[1][l] = f.a2;
                lanes[2][l] = f.a3;
                lanes[3][l] = f.ic1eq;
                lanes[4][l] = f.ic2eq;
                lines[g][l] = channelAt(g * width + l, offset);
            }
            a1[g] = V::load_unaligned(lanes[0].data());
            a2[g] = V::load_unaligned(lanes[1].data());
            a3[g] = V::load_unaligned(lanes[2].data());
            ic1[g] = V::load_unaligned(lanes[3].data());
            ic2[g] = V::load_unaligned(lanes[4].data());
        }
        const V two(2.0f);
        auto step = [&](std::size_t g, V x)
        {
            const V d = x - ic2[g];
            const V bp = a1[g] * ic1[g] + a2[g] * d;
            const V lp = (ic2[g] + a2[g] * ic1[g]) + a3[g] * d;
            ic1[g] = two * bp - ic1[g];
            ic2[g] = two * lp - ic2[g];
            return lp;
        };

        constexpr int lanesWide = static_cast<int>(width);
        int i = 0;
        for (; i + lanesWide <= n; i += lanesWide)
        {
            // Every register of filters takes its step of a sample together, so that their
            // delays overlap rather than follow one another.
            std::array<std::array<V, width>, Groups> s;
            for (std::size_t g = 0; g < Groups; ++g)
            {
                for (std::size_t l = 0; l < width; ++l)
                    s[g][l] = V::load_unaligned(lines[g][l] + i);
                batches::transpose(s[g]);
            }
            for (std::size_t k = 0; k < width; ++k)
                for (std::size_t g = 0; g < Groups; ++g)
                    s[g][k] = step(g, s[g][k]);
            for (std::size_t g = 0; g < Groups; ++g)
            {
                batches::transpose(s[g]);
                for (std::size_t l = 0; l < width; ++l)
                    s[g][l].store_unaligned(lines[g][l] + i);
            }
        }
        for (; i < n; ++i)
        {
            for (std::size_t g = 0; g < Groups; ++g)
            {
                alignas(32) std::array<float, width> lanes{};
                for (std::size_t l = 0; l < width; ++l)
                    lanes[l] = lines[g][l][i];
                step(g, V::load_aligned(lanes.data())).store_aligned(lanes.data());
                for (std::size_t l = 0; l < width; ++l)
                    lines[g][l][i] = lanes[l];
            }
        }

        for (std::size_t g = 0; g < Groups; ++g)
        {
            alignas(32) std::array<float, width> first{};
            alignas(32) std::array<float, width> second{};
            ic1[g].store_aligned(first.data());
            ic2[g].store_aligned(second.data());
            for (std::size_t l = 0; l < width; ++l)
            {
                filters[g * width + l]->ic1eq = first[l];
                filters[g * width + l]->ic2eq = second[l];
            }
        }
    }

    // The first count filters and the first used channels are set.
    std::array<SvfCoefficients*, maxGroups * width> filters;
    std::array<float*, maxGroups * width> channels;
    int used = 0;
    int count = 0;
    SvfCoefficients spareFilter{};
    // Filled only when a lane uses it.
    std::array<float, chunk> spare;
};

template <typename A>
void runDistanceFilters(const DistanceFilters& jobs)
{
    DistanceBank<A> bank(jobs);
    bank.run(jobs.n);
}

} // namespace chain
} // namespace

} // namespace sorrelin
