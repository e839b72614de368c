// The phasor partial sums, the inner loop of every ringing drum and of the Impact's metal: one
// kernel (PartialSums.h) on the engine's 128-bit registers, and on 256-bit ones for processors
// with AVX, picked when the library loads.

#include "engine/PartialKernels.h"

#include "engine/PartialSums.h"
#include "engine/Simd.h"

namespace sorrelin
{

/** The kernel on 256-bit registers (PartialKernelsWide.cpp), and whether it was built for
    AVX. */
bool wideKernelIsAvx();
void widePhasorPartialSums(const Partials& partials, int sounding, float* sums, int count);

namespace
{

// Read once when the library loads, so that the audio thread only ever reads it. xsimd 8.1
// reads the AVX flag from the wrong CPUID leaf, so AVX2, which it reads right and which
// implies AVX, stands for it: a processor with AVX alone runs the 128-bit kernel.
const bool avxRuns = wideKernelIsAvx() && xsimd::available_architectures().avx2 != 0;

} // namespace

bool partialKernelRuns(PartialKernel kernel)
{
    return kernel == PartialKernel::portable || avxRuns;
}

void phasorPartialSumsOn(PartialKernel kernel, const Partials& p, int sounding, float* sums,
                         int count)
{
    if (kernel == PartialKernel::avx)
        widePhasorPartialSums(p, sounding, sums, count);
    else
        partialSumsOn<simd::Arch>(p, sounding, sums, count);
}

void phasorPartialSums(const Partials& p, int sounding, float* sums, int count)
{
    phasorPartialSumsOn(avxRuns ? PartialKernel::avx : PartialKernel::portable, p, sounding, sums,
                        count);
}

} // namespace sorrelin
