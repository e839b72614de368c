#pragma once

#include "engine/Voice.h"

#include <array>
#include <cstddef>

namespace sorrelin
{

/** The instruction sets the phasor partial sums can run on. */
enum class PartialKernel
{
    portable,  // SSE2 where there is SSE2, else plain C++
    avx,       // 256-bit registers, four samples of a partial in each
    avxOnEvex, // the same, built for AVX-512's 32 registers: the same values
};

/** True when the engine runs this kernel's instruction set or a wider one (InstructionSets.h). */
bool partialKernelRuns(PartialKernel kernel);

/** The partial sum of the lowest 2, 4 or 6 (`sounding`) rotating partials for the next count
    samples, from their phasors, which stay where they are. Writes whole fours: sums needs
    room for count + 3 values. Runs on the fastest kernel this processor has; the kernels
    agree to rounding. */
void phasorPartialSums(const Partials& partials, int sounding, float* sums, int count);

/** The same on a chosen kernel, which must run here. */
void phasorPartialSumsOn(PartialKernel kernel, const Partials& partials, int sounding, float* sums,
                         int count);

/** The partial sums of n samples while the pitch drops, all six partials from their phases:
    each partial's sine at its phase, then the phase moves on by that sample's pitch factor
    and the levels of the audible partials decay. Every kernel gives the same values. */
void droppingPartialSums(Partials& partials, const float* pitchFactors, float* sums, int n);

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

DroppingLanes droppingLanes(const Partials& partials);

/** The same on a chosen kernel, which must run here. */
void droppingPartialSumsOn(PartialKernel kernel, Partials& partials, const float* pitchFactors,
                           float* sums, int n);

/** A drum's pitch drop, as its pitch factors need it: 2^((1 - t / samples)^2 semitones / 12)
    at voice time t. */
struct PitchDrop
{
    float samples = 1.0f;
    float semitones = 0.0f;
};

/** The drop's pitch factors for voice times t0, t0 + 1, ... for the samples of n in whole
    eights (sixteens with AVX-512), the same values as four lanes at a time (see DrumRendering.cpp);
   returns how many it made. Runs only where the avx kernel does. */
int wideDropPitchFactors(const PitchDrop& drop, int t0, float* factors, int n);

/** What a drum's shaping multiplies by: its input gain, then the voice's gain and pan. */
struct ShapingGains
{
    float in = 1.0f;
    float gain = 1.0f;
    float left = 1.0f;
    float right = 1.0f;
};

/** The shaped sums added into a sound's buffers without a release, for the samples of n in
    whole eights (sixteens with AVX-512): left += gain tanh(in x) left, and the same on the right,
   the tanh being fastmath::tanh or, when `small`, fastmath::tanhSmall. Returns how many samples it
   took. Runs only where the avx kernel does, and computes what four lanes at a time do. */
int wideShapedAdd(const float* sums, int n, const ShapingGains& gains, bool small, float* left,
                  float* right);

} // namespace sorrelin
