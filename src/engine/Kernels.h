#pragma once

#include "engine/InstructionSets.h"
#include "engine/PartialKernels.h"

#include <cstdint>

namespace sorrelin
{

struct DistanceFilters;
struct MixGroup;
struct TankChunk;

/** The kernels of one instruction set, each table filled from its own source file
    (KernelsSse2.cpp, KernelsAvx.cpp, KernelsAvx2.cpp, KernelsAvx512.cpp), which instantiates the
    same templates for that set's registers. A kernel that only runs on wider registers takes
    no samples (returns 0 or false) in the 128-bit table, and the caller's 128-bit loop does
    them all. */
struct Kernels
{
    InstructionSet set;

    // The partial sums, as PartialKernels.h describes them.
    void (*phasorPartialSums)(const Partials& partials, int sounding, float* sums, int count);
    void (*droppingPartialSums)(Partials& partials, const float* pitchFactors, float* sums, int n);
    int (*dropPitchFactors)(const PitchDrop& drop, int t0, float* factors, int n);
    int (*shapedAdd)(const float* sums, int n, const ShapingGains& gains, bool small, float* left,
                     float* right);

    /** The random generator's next n white values from `state`; returns the state after them. */
    std::uint64_t (*fillWhite)(std::uint64_t state, float* out, int n);

    // The shaping, the sound chain's Distance filters, the sums into the outputs and sends,
    // and the reverb tank: every sample on each set.
    void (*scaledTanhInPlace)(float* x, int n, float inGain, float outGain);
    void (*distanceFilters)(const DistanceFilters& filters);
    void (*mixInto)(float* to, const MixGroup& group, int n, bool scaled, bool accumulate);
    void (*reverbTankChunk)(const TankChunk& chunk);
};

const Kernels& sse2Kernels();
const Kernels& avxKernels();
const Kernels& avx2Kernels();
const Kernels& avx512Kernels();

/** The table of a set, which must run here. */
const Kernels& kernelsOf(InstructionSet set);

/** The table of the set the engine runs on (InstructionSets.h), chosen once. */
const Kernels& kernels();

/** A kernel that takes no samples, for the 128-bit table's entries that only wider registers
    fill. */
template <typename F>
struct NoKernel;

template <typename R, typename... Args>
struct NoKernel<R (*)(Args...)>
{
    static R run(Args...) { return R{}; }
};

} // namespace sorrelin
