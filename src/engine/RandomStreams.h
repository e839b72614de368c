#pragma once

// The generator's eight interleaved streams, for every instruction set's kernel table
// (Kernels.h). Everything here has internal linkage, so that no function
// compiled for the wider registers can stand in for its 128-bit twin at link time.

#include "engine/RandomGenerator.h"
#include "simd/Simd.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace sorrelin
{
namespace
{
namespace streams
{
using namespace lcg48;

constexpr int count = 8;
// As many steps at once as there are streams.
constexpr std::uint64_t jumpMultiplier = jumpOf(count).first;
constexpr std::uint64_t jumpIncrement = jumpOf(count).second;

// Four generator states in a vector of the compiler's: xsimd has no 64-bit multiply on every
// processor, and these stay in registers where an array would go through memory.
using Streams = std::uint64_t __attribute__((vector_size(32)));
using FourWords = std::uint32_t __attribute__((vector_size(16)));
using FourInts = std::int32_t __attribute__((vector_size(16)));

/** white() of the draws whose states are s: 2 u / 2^32 - 1 is (u - 2^31) / 2^31 exactly, and
    rounding to float commutes with the power-of-two scale; next()'s cap below one becomes a
    cap on the rounded value, as rounding keeps the order. */
simd::floats whiteOf(const Streams& s)
{
    const auto upper = __builtin_convertvector(s >> 16, FourWords);
    const auto centred = reinterpret_cast<FourInts>(upper ^ 0x80000000u);
    const simd::floats value(__builtin_convertvector(centred, simd::floats::register_type));
    return xsimd::min(value * simd::floats(0x1p-31f), simd::floats(largestWhite));
}

/** The next n values white() would give from `state`; returns the state after them. The
    recurrence runs as interleaved streams, each jumping as many steps at a time as there are
    streams, so that the draws do not wait on each other. */
std::uint64_t fillWhite(std::uint64_t state, float* out, int n)
{
    int i = 0;
    std::uint64_t last = state;
    if (n >= count)
    {
        // Streams 0-3 in one vector, 4-7 in the other; they stay in registers throughout.
        Streams low{};
        Streams high{};
        for (std::size_t k = 0; k < 4; ++k)
            low[k] = last = advance(last);
        for (std::size_t k = 0; k < 4; ++k)
            high[k] = last = advance(last);
        for (;;)
        {
            whiteOf(low).store_unaligned(out + i);
            whiteOf(high).store_unaligned(out + i + 4);
            i += count;
            if (i + count > n)
                break;
            low = (low * jumpMultiplier + jumpIncrement) & mask;
            high = (high * jumpMultiplier + jumpIncrement) & mask;
        }
        last = high[3];
    }
    if (i < n)
    {
        // The last few draws go through the same conversion, a whole group's worth.
        std::array<Streams, 2> rest{};
        for (std::size_t k = 0; k < static_cast<std::size_t>(n - i); ++k)
            rest[k / 4][k % 4] = last = advance(last);
        std::array<float, count> values{};
        whiteOf(rest[0]).store_unaligned(values.data());
        whiteOf(rest[1]).store_unaligned(values.data() + 4);
        std::copy_n(values.begin(), n - i, out + i);
    }
    return last;
}

} // namespace streams
} // namespace
} // namespace sorrelin
