#pragma once

#include "engine/Voice.h"

#include <array>
#include <cstddef>

namespace sorrelin
{

// The shapes the partial kernels of each instruction set's table (Kernels.h) take. The phasor
// partial sums give the sum of the lowest 2, 4 or 6 rotating partials from their phasors, which
// stay where they are, in whole fours (sums need room for count + 3 values); the kernels agree
// to rounding. The dropping partial sums work n samples while the pitch drops, all six partials
// from their phases: each partial's sine at its phase, then the phase moves on by that sample's
// pitch factor and the levels of the audible partials decay; every kernel gives the same values.

/** The six partials as the dropping kernels start from them, in eight lanes: a partial that is
    no longer audible, and the two lanes past the six, silent and not decaying. */
struct DroppingLanes
{
    alignas(32) std::array<float, 8> amplitude{};
    alignas(32) std::array<float, 8> level{};
    alignas(32) std::array<float, 8> decay{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    alignas(32) std::array<float, 8> increment{};
    alignas(32) std::array<double, 8> phase{};
};

namespace
{
// Internal, as the kernels that read it are: no copy built for one set stands in for another's.
inline DroppingLanes droppingLanes(const Partials& partials)
{
    DroppingLanes lanes;
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        const bool audible = static_cast<int>(j) < partials.audible;
        lanes.amplitude[j] = audible ? partials.amplitude[j] : 0.0f;
        lanes.level[j] = partials.level[j];
        lanes.decay[j] = audible ? partials.decay[j] : 1.0f;
        lanes.increment[j] = partials.increment[j];
        lanes.phase[j] = partials.phase[j];
    }
    return lanes;
}
} // namespace

/** A drum's pitch drop, as its pitch factors need it: 2^((1 - t / samples)^2 semitones / 12)
    at voice time t. */
struct PitchDrop
{
    float samples = 1.0f;
    float semitones = 0.0f;
};

/** What a drum's shaping multiplies by: its input gain, then the voice's gain and pan. */
struct ShapingGains
{
    float in = 1.0f;
    float gain = 1.0f;
    float left = 1.0f;
    float right = 1.0f;
};

} // namespace sorrelin
