#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace sorrelin
{

/** The generator's recurrence, s -> (a s + c) mod 2^48 (drand48's constants), and its jumps. */
namespace lcg48
{
inline constexpr std::uint64_t multiplier = 25214903917ull;
inline constexpr std::uint64_t increment = 11ull;
inline constexpr std::uint64_t mask = (1ull << 48) - 1;

inline std::uint64_t advance(std::uint64_t s)
{
    return (s * multiplier + increment) & mask;
}

/** n steps at once, s -> (a_n s + c_n) mod 2^48: a_n and c_n, the n-th power of the step, by
    squaring. */
constexpr std::pair<std::uint64_t, std::uint64_t> jumpOf(int n)
{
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
    return {powerA, powerC};
}

/** white() of a draw that next() holds at 0.9999999. */
inline constexpr float largestWhite = static_cast<float>(2.0 * 0.9999999 - 1.0);
} // namespace lcg48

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
        state = lcg48::advance(state);
        const auto upper = static_cast<std::uint32_t>(state >> 16);
        return std::min(static_cast<double>(upper) * (1.0 / 4294967296.0), 0.9999999);
    }

    /** White noise in [-1, 1). */
    float white() { return static_cast<float>(2.0 * next() - 1.0); }

    /** The next n values white() would give, in order, on the engine's kernel table (every
        table's streams give the same); the values and the state afterwards are exactly those
        of n calls. */
    void fillWhite(float* out, int n);

    /** Moves on by n draws at once, as n calls to next() would. */
    void skip(int n)
    {
        const auto [a, c] = lcg48::jumpOf(n);
        state = (a * state + c) & lcg48::mask;
    }

private:
    std::uint64_t state;
};

} // namespace sorrelin
