#pragma once

#include "engine/PartialKernels.h"

namespace sorrelin
{

/** The 256-bit partial kernels of one build (PartialKernelsWide.cpp): what it was built for,
    and its functions, as PartialKernels.h describes them. */
struct WidePartialKernels
{
    bool builtForAvx;
    int (*dropPitchFactors)(const PitchDrop& drop, int t0, float* factors, int n);
    int (*shapedAdd)(const float* sums, int n, const ShapingGains& gains, bool small, float* left,
                     float* right);
    void (*phasorPartialSums)(const Partials& partials, int sounding, float* sums, int count);
    void (*droppingPartialSums)(Partials& partials, const float* pitchFactors, float* sums, int n);
};

/** The build for AVX's 16 registers, and the one for AVX-512's 32. */
const WidePartialKernels& avxPartialKernels();
const WidePartialKernels& evexPartialKernels();

} // namespace sorrelin
