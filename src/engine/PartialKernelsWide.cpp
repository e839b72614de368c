// The phasor partial sums on 256-bit registers. The build compiles this file alone for AVX
// on x86-64, and PartialKernels.cpp runs it only where the processor has AVX; elsewhere it
// is the 128-bit kernel again, never picked.

#include "engine/PartialSums.h"
#include "engine/Simd.h"

#include <type_traits>

namespace sorrelin
{

namespace
{
using Wide = std::conditional_t<xsimd::avx::supported(), xsimd::avx, simd::Arch>;
} // namespace

bool wideKernelIsAvx()
{
    return xsimd::avx::supported();
}

void widePhasorPartialSums(const Partials& p, int sounding, float* sums, int count)
{
    partialSumsOn<Wide>(p, sounding, sums, count);
}

} // namespace sorrelin
