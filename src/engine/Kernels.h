#pragma once

#include "engine/InstructionSets.h"
#include "engine/PartialKernels.h"

#include <cstdint>

namespace sorrelin
{

class BurstAndRumble;
class DrawnAhead;
struct Boom;
struct BoomLevels;
struct DistanceFilters;
struct MixGroup;
struct Phasor;
struct TankChunk;
namespace impact
{
struct OutputGains;
} // namespace impact
namespace swell
{
struct RiseShape;
struct RiseJob;
} // namespace swell

/** The kernels of one instruction set, each table filled from its own source file
    (KernelsSse2.cpp, KernelsAvx.cpp, KernelsAvx2.cpp, KernelsAvx512.cpp), which instantiates the
    same templates for that set's registers. */
struct Kernels
{
    InstructionSet set;

    // The partial sums, as PartialKernels.h describes them; the pitch factors and the shaped
    // add over a whole number of fours.
    void (*phasorPartialSums)(const Partials& partials, int sounding, float* sums, int count);
    void (*droppingPartialSums)(Partials& partials, const float* pitchFactors, float* sums, int n);
    /** The drop's pitch factors for voice times t0, t0 + 1, ..., the same values as four lanes
        at a time. */
    void (*dropPitchFactors)(const PitchDrop& drop, int t0, float* factors, int n);
    /** The shaped sums added into a sound's buffers without a release: left += gain
        tanh(in x) left, and the same on the right, the tanh being fastmath::tanh or, when
        `small`, fastmath::tanhSmall. */
    void (*shapedAdd)(const float* sums, int n, const ShapingGains& gains, bool small, float* left,
                      float* right);

    // A drum's stick and rumble (NoiseBursts.h).
    /** BurstAndRumble::bothInto, both filters in eight lanes: moves `alongside` on once a sample
        made, and returns how many it made. */
    int (*pairedBurstsInto)(BurstAndRumble& bursts, DrawnAhead& draws, int n, float* burstOut,
                            float* rumbleOut, BoomLevels& alongside);
    /** BurstAndRumble::rumbleAloneInto in this set's encoding: for AVX and wider, the same
        128-bit arithmetic in three-operand form, which needs no register copies and takes
        unaligned operands from memory. */
    int (*rumbleAloneInto)(BurstAndRumble& bursts, DrawnAhead& draws, int n, float* out,
                           BoomLevels& alongside);
    /** strokeDrive for n samples into sum, with no noise (nullptr) zeros for it. */
    void (*strokeSums)(const float* noise, const float* partial, const float* rumble, float* sum,
                       int n);

    /** The random generator's next n white values from `state`; returns the state after them. */
    std::uint64_t (*fillWhite)(std::uint64_t state, float* out, int n);

    // The shaping, the sound chain's Distance filters, the sums into the outputs and sends,
    // and the reverb tank: every sample on each set.
    void (*scaledTanhInPlace)(float* x, int n, float inGain, float outGain);
    void (*distanceFilters)(const DistanceFilters& filters);
    void (*mixInto)(float* to, const MixGroup& group, int n, bool accumulate);
    void (*reverbTankChunk)(const TankChunk& chunk);

    // The Swell's kernels (SwellKernels.h): every sample on each set.
    /** riseShapeAt for voice times t0, t0 + 1, ... */
    void (*riseShapes)(const swell::RiseShape& shape, int t0, int n, float* x);
    /** The rises of `count` voices (SwellModel.h), side by side as far as the registers take
        them. */
    void (*riseBlocks)(const swell::RiseJob* jobs, int count, float sampleRate);
    /** The landing boom's sine, rounded to floats, for the n samples on from where its held
        phasor stands, which it moves on eight samples a step. */
    void (*boomSines)(Phasor& phasor, int n, float* sine);
    /** The landing boom alone, once its noise has died away and its pitch holds: each sample's
        landingSum, without noise, into `shaped` for up to n samples, its phasor and envelope
        moved on over them. The envelope falls a sample at a time; when it may end, the sample
        that takes it under silentLevel is the last one made, and `finished` is set. Returns how
        many it made. */
    int (*heldBoom)(Boom& boom, bool mayEnd, int n, float* shaped, bool& finished);

    // The Impact's kernels (ImpactKernels.h): every sample on each set.
    /** The boom's shapes while it glides, from its phases: the sine and cosine of each, kept in
        single precision, through boomOf; on the widest registers of doubles. */
    void (*glideShapes)(const double* phases, int n, float* shape);
    /** The boom's shapes from its phasor over n samples, once its pitch holds, which it moves on
        as boomSines does. With `ringing` it steps those levels over the same samples as
        stepRinging, into `envelope`, in the same loop, where their multiplies' wait hides the
        phasor's work. */
    void (*boomPhasorShapes)(Boom& boom, int n, float* shape, BoomLevels* ringing, float* envelope);
    /** rumblingSum for each sample: without a crack (null), no term for it; without a rumble
        (null), one of 0. A crack comes with a rumble. */
    void (*rumblingSums)(const float* metal, const float* boom, const float* envelope, float sub,
                         const float* crack, const float* rumble, float* sums, int n);
    /** The largest magnitude among all n values (0 for none), as fastmath::peakMagnitude. */
    float (*peakMagnitude)(const float* x, int n);
    /** The voice's summed parts saturated (the series when `small`), spread with the metal and
        added into the sound's buffers with gain and pan, as a voice without a release adds
        them. */
    void (*spreadOutput)(const float* shaped, const float* metal, int n, bool small,
                         const impact::OutputGains& gains, float* left, float* right);
};

const Kernels& sse2Kernels();
const Kernels& avxKernels();
const Kernels& avx2Kernels();
const Kernels& avx512Kernels();

/** The table of a set, which must run here. */
const Kernels& kernelsOf(InstructionSet set);

/** The table of the set the engine runs on (InstructionSets.h), chosen once. */
const Kernels& kernels();

} // namespace sorrelin
