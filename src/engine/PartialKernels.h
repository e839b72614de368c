#pragma once

#include "engine/Voice.h"

namespace sorrelin
{

// The shapes the partial kernels of each instruction set's table (Kernels.h) take. The phasor
// partial sums give the sum of the lowest 2, 4 or 6 rotating partials from their phasors, which
// stay where they are, in whole fours (sums need room for count + 3 values); the kernels agree
// to rounding. The dropping partial sums work n samples while the pitch drops, all six partials
// from their phases: each partial's sine at its phase, then the phase moves on by that sample's
// pitch factor and the levels of the audible partials decay; every kernel gives the same values.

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
