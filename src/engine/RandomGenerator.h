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

private:
    static constexpr std::uint64_t multiplier = 25214903917ull;
    static constexpr std::uint64_t increment = 11ull;
    static constexpr std::uint64_t mask = (1ull << 48) - 1;

    std::uint64_t state;
};

} // namespace sorrelin
