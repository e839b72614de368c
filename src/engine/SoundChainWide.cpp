// The sound chain's stages on 256-bit registers. The build compiles this file alone for AVX on
// x86-64, and the chain runs it only where the processor has AVX; elsewhere it is the 128-bit
// code again, never picked.

#include "engine/SoundChainKernel.h"

namespace sorrelin
{

namespace
{
using Wide = std::conditional_t<xsimd::avx::supported(), xsimd::avx, simd::Arch>;
} // namespace

bool wideSoundChainIsAvx()
{
    return xsimd::avx::supported();
}

void wideScaledTanhInPlace(float* x, int n, float inGain, float outGain)
{
    chain::scaledTanhInPlace<Wide>(x, n, inGain, outGain);
}

void runWideDistanceFilters(const DistanceFilters& filters)
{
    chain::runDistanceFilters<Wide>(filters);
}

} // namespace sorrelin
