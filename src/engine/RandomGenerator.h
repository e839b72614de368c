#pragma once

#include <algorithm>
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

    /** The next n values white() would give, in order. The recurrence runs as four interleaved
        streams, each jumping four steps at a time, so that the draws do not wait on each
        other; the values and the state afterwards are exactly those of n calls. */
    void fillWhite(float* out, int n)
    {
        int i = 0;
        std::uint64_t last = state;
        if (n >= 4)
        {
            std::uint64_t s0 = advance(last);
            std::uint64_t s1 = advance(s0);
            std::uint64_t s2 = advance(s1);
            std::uint64_t s3 = advance(s2);
            for (;;)
            {
                out[i] = whiteOf(s0);
                out[i + 1] = whiteOf(s1);
                out[i + 2] = whiteOf(s2);
                out[i + 3] = whiteOf(s3);
                i += 4;
                if (i + 4 > n)
                    break;
                s0 = jumpFour(s0);
                s1 = jumpFour(s1);
                s2 = jumpFour(s2);
                s3 = jumpFour(s3);
            }
            last = s3;
        }
        for (; i < n; ++i)
        {
            last = advance(last);
            out[i] = whiteOf(last);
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
    // white() of a draw that next() holds at 0.9999999.
    static constexpr float largestWhite = static_cast<float>(2.0 * 0.9999999 - 1.0);

    static std::uint64_t advance(std::uint64_t s) { return (s * multiplier + increment) & mask; }
    static std::uint64_t jumpFour(std::uint64_t s)
    {
        return (s * multiplierFour + incrementFour) & mask;
    }

    /** white() of the draw whose state is s: 2 u / 2^32 - 1 is (u - 2^31) / 2^31 exactly, and
        rounding to float commutes with the power-of-two scale; next()'s cap below one becomes
        a cap on the rounded value, as rounding keeps the order. */
    static float whiteOf(std::uint64_t s)
    {
        const auto upper = static_cast<std::uint32_t>(s >> 16);
        const auto centred = static_cast<std::int32_t>(upper ^ 0x80000000u);
        return std::min(static_cast<float>(centred) * 0x1p-31f, largestWhite);
    }

    std::uint64_t state;
};

} // namespace sorrelin
