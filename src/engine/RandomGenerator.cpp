#include "engine/RandomGenerator.h"

#include "engine/Kernels.h"

namespace sorrelin
{

namespace
{
/** The instruction set of a build of the streams. */
InstructionSet setOf(StreamKernel kernel)
{
    switch (kernel)
    {
    case StreamKernel::avx2:
        return InstructionSet::avx2;
    case StreamKernel::avx512:
        return InstructionSet::avx512;
    case StreamKernel::portable:
        break;
    }
    return InstructionSet::sse2;
}
} // namespace

bool streamKernelRuns(StreamKernel kernel)
{
    return kernelsRun(setOf(kernel));
}

std::uint64_t fillWhiteOn(StreamKernel kernel, std::uint64_t state, float* out, int n)
{
    return kernelsOf(setOf(kernel)).fillWhite(state, out, n);
}

void RandomGenerator::fillWhite(float* out, int n)
{
    state = kernels().fillWhite(state, out, n);
}

} // namespace sorrelin
