#pragma once

#include "engine/Simd.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace sorrelin
{

/** The engine's one 48-bit linear congruential generator (drand48 constants). Every random
    number of an engine comes from here in a fixed order, so a seed fixes the engine's output. */
class RandomGenerator
{
public:
    explicit RandomGenerator(std::int64_t seed)
        : state(static_cast<std::uint64_t>(seed))
    {
    }

    /** A uniform draw in [0, 0.9999999]. */
    double next()
    {
        state = (state * multiplier + increment) & mask;
        const auto upper = static_cast<std::uint32_t>(state >> 16);
        return std::min(static_cast<double>(upper) * (1.0 / 4294967296.0), 0.9999999);
    }

    /** White noise in [-1, 1). */
    float white() { return static_cast<float>(2.0 * next() - 1.0); }

    /** The next n values white() would give, in order. The recurrence runs as interleaved
        streams, each jumping as many steps at a time as there are streams, so that the draws
        do not wait on each other; the values and the state afterwards are exactly those of
        n calls. */
    void fillWhite(float* out, int n)
    {
        int i = 0;
        std::uint64_t last = state;
        if (n >= streamCount)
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
                i += streamCount;
                if (i + streamCount > n)
                    break;
                low = (low * multiplierEight + incrementEight) & mask;
                high = (high * multiplierEight + incrementEight) & mask;
            }
            last = high[3];
        }
        if (i < n)
        {
            // The last few draws go through the same conversion, a whole group's worth.
            std::array<Streams, 2> rest{};
            for (std::size_t k = 0; k < static_cast<std::size_t>(n - i); ++k)
                rest[k / 4][k % 4] = last = advance(last);
            std::array<float, streamCount> values{};
            whiteOf(rest[0]).store_unaligned(values.data());
            whiteOf(rest[1]).store_unaligned(values.data() + 4);
            std::copy_n(values.begin(), n - i, out + i);
        }
        state = last;
    }

    /** Moves on by n draws at once, as n calls to next() would. */
    void skip(int n)
    {
        // The n-th power of the step s -> a s + c, by squaring.
        std::uint64_t powerA = 1;
        std::uint64_t powerC = 0;
        std::uint64_t a = multiplier;
        std::uint64_t c = increment;
        for (auto left = static_cast<unsigned>(std::max(n, 0)); left > 0; left >>= 1)
        {
            if ((left & 1u) != 0)
            {
                powerA = (powerA * a) & mask;
                powerC = (powerC * a + c) & mask;
            }
            c = ((a + 1) * c) & mask;
            a = (a * a) & mask;
        }
        state = (powerA * state + powerC) & mask;
    }

private:
    static constexpr std::uint64_t multiplier = 25214903917ull;
    static constexpr std::uint64_t increment = 11ull;
    static constexpr std::uint64_t mask = (1ull << 48) - 1;
    // Four steps at once: s -> a^4 s + c (a^3 + a^2 + a + 1), mod 2^48.
    static constexpr std::uint64_t multiplierFour =
        (multiplier * multiplier * multiplier * multiplier) & mask;
    static constexpr std::uint64_t incrementFour =
        (increment *
         (multiplier * multiplier * multiplier + multiplier * multiplier + multiplier + 1)) &
        mask;
    // Eight steps at once: four steps twice.
    static constexpr std::uint64_t multiplierEight = (multiplierFour * multiplierFour) & mask;
    static constexpr std::uint64_t incrementEight = (incrementFour * (multiplierFour + 1)) & mask;
    // white() of a draw that next() holds at 0.9999999.
    static constexpr float largestWhite = static_cast<float>(2.0 * 0.9999999 - 1.0);

    static std::uint64_t advance(std::uint64_t s) { return (s * multiplier + increment) & mask; }
    static constexpr int streamCount = 8;

    // Four generator states in a vector of the compiler's: xsimd has no 64-bit multiply on every
    // processor, and these stay in registers where an array would go through memory.
    using Streams = std::uint64_t __attribute__((vector_size(32)));
    using FourWords = std::uint32_t __attribute__((vector_size(16)));
    using FourInts = std::int32_t __attribute__((vector_size(16)));

    /** white() of the draws whose states are s: 2 u / 2^32 - 1 is (u - 2^31) / 2^31 exactly, and
        rounding to float commutes with the power-of-two scale; next()'s cap below one becomes a
        cap on the rounded value, as rounding keeps the order. */
    static simd::floats whiteOf(Streams s)
    {
        const auto upper = __builtin_convertvector(s >> 16, FourWords);
        const auto centred = reinterpret_cast<FourInts>(upper ^ 0x80000000u);
        const simd::floats value(__builtin_convertvector(centred, simd::floats::register_type));
        return xsimd::min(value * simd::floats(0x1p-31f), simd::floats(largestWhite));
    }

    std::uint64_t state;
};

} // namespace sorrelin
