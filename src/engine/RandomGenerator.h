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
            States streams{};
            for (auto& stream : streams)
                stream = last = advance(last);
            for (;;)
            {
                storeWhiteOf(streams, out + i);
                i += streamCount;
                if (i + streamCount > n)
                    break;
                for (auto& stream : streams)
                    stream = jumpEight(stream);
            }
            last = streams.back();
        }
        if (i < n)
        {
            // The last few draws go through the same conversion, a whole group's worth.
            States rest{};
            for (std::size_t k = 0; k < static_cast<std::size_t>(n - i); ++k)
                rest[k] = last = advance(last);
            std::array<float, streamCount> values{};
            storeWhiteOf(rest, values.data());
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
    static std::uint64_t jumpEight(std::uint64_t s)
    {
        return (s * multiplierEight + incrementEight) & mask;
    }

    using States = std::array<std::uint64_t, streamCount>;

    /** white() of the draws whose states are s, four lanes at a time: 2 u / 2^32 - 1 is
        (u - 2^31) / 2^31 exactly, and rounding to float commutes with the power-of-two scale;
        next()'s cap below one becomes a cap on the rounded value, as rounding keeps the
        order. */
    static void storeWhiteOf(const States& s, float* out)
    {
        alignas(16) std::array<std::uint32_t, streamCount> upper{};
        for (std::size_t k = 0; k < upper.size(); ++k)
            upper[k] = static_cast<std::uint32_t>(s[k] >> 16);
        for (std::size_t k = 0; k < upper.size(); k += static_cast<std::size_t>(simd::floatLanes))
        {
            const auto centred = simd::reinterpret<std::int32_t>(
                simd::uints::load_aligned(upper.data() + k) ^ simd::uints(0x80000000u));
            xsimd::min(simd::toFloat(centred) * simd::floats(0x1p-31f), simd::floats(largestWhite))
                .store_unaligned(out + k);
        }
    }

    std::uint64_t state;
};

} // namespace sorrelin
