#pragma once

// The kernel table of the wide instruction sets, instantiated by each set's own source file
// (KernelsAvx.cpp, KernelsAvx2.cpp, KernelsAvx512.cpp), which the build compiles for that set:
// the same templates, on the widest registers each kernel uses there. Everything here has
// internal linkage, so that no function compiled for one set can stand in for another's.

#include "engine/FastBlocks.h"
#include "engine/ImpactKernels.h"
#include "engine/Kernels.h"
#include "engine/MixdownKernel.h"
#include "engine/NoiseBursts.h"
#include "engine/PartialSums.h"
#include "engine/RandomStreams.h"
#include "engine/ReverbTankKernel.h"
#include "engine/SoundChainKernel.h"
#include "engine/SwellRiseKernel.h"

namespace sorrelin
{
namespace
{
using Wide = simd::WideArch;

/** The registers for work whose lanes never meet (the pitch factors, the shaping, the sums into
    the outputs, the peak, the stroke and rumbling sums, the dropping sums' sines): AVX-512's
    sixteen floats in the build for it, each lane worked as in eight. */
using Lanewise = std::conditional_t<xsimd::avx512f::supported(), xsimd::avx512f, Wide>;

/** The shaping and the peak on this file's registers: fastmath's own templates are inline code
    that every set shares by name, and taking its address would make a copy the linker may
    merge. */
template <class A>
void scaledTanhOn(float* x, int n, float inGain, float outGain)
{
    fastmath::scaledTanhInPlace<A>(x, n, inGain, outGain);
}

template <class A>
float peakMagnitudeOn(const float* x, int n)
{
    return fastmath::peakMagnitude<A>(x, n);
}

constexpr Kernels wideKernels(InstructionSet set)
{
    return {
        set,
        partialSumsOn<Wide>,
        droppingSumsOver<Wide, Lanewise>,
        dropPitchFactorsOver<Lanewise>,
        shapedAddOver<Lanewise>,
        pairedBurstsOn<Wide>,
        rumbleAloneOn,
        strokeSumsOver<Lanewise>,
        streams::fillWhite,
        scaledTanhOn<Lanewise>,
        chain::runDistanceFilters<Wide>,
        mixing::mixOn<Lanewise>,
        tank::runChunkOn<Wide>,
        swell::riseShapesOn<Lanewise>,
        swell::riseBlocksOn<Wide, Lanewise>,
        swell::boomSinesOn<Wide>,
        swell::heldBoomOn<Wide>,
        impact::glideShapesOver<Lanewise>,
        impact::boomPhasorShapesOn<Wide>,
        impact::rumblingSumsOn<Lanewise>,
        peakMagnitudeOn<Lanewise>,
        impact::spreadOutputOn<Lanewise>,
    };
}

} // namespace
} // namespace sorrelin
