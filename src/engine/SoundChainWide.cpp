// The sound chain's stages, and the sums of the sounds into the sends and outputs, on 256-bit
// registers. The build compiles this file alone for AVX on
// x86-64, and the chain runs it only where the processor has AVX; elsewhere it is the 128-bit
// code again, never picked.

#include "engine/MixdownKernel.h"
#include "engine/SoundChainKernel.h"

namespace sorrelin
{

namespace
{
using Wide = simd::WideArch;
} // namespace

bool wideSoundChainIsAvx()
{
    return xsimd::avx::supported();
}

void wideScaledTanhInPlace(float* x, int n, float inGain, float outGain)
{
    fastmath::scaledTanhInPlace<Wide>(x, n, inGain, outGain);
}

void runWideDistanceFilters(const DistanceFilters& filters)
{
    chain::runDistanceFilters<Wide>(filters);
}

void wideMixInto(float* to, const MixGroup& group, int n, bool scaled, bool accumulate)
{
    if (scaled && accumulate)
        mixing::mixInto<Wide, true, true>(to, group, n);
    else if (scaled)
        mixing::mixInto<Wide, true, false>(to, group, n);
    else if (accumulate)
        mixing::mixInto<Wide, false, true>(to, group, n);
    else
        mixing::mixInto<Wide, false, false>(to, group, n);
}

} // namespace sorrelin
