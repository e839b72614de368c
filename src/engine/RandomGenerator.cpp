#include "engine/RandomGenerator.h"

#include "engine/InstructionSets.h"
#include "engine/RandomStreams.h"

namespace sorrelin
{

/** The streams built for AVX2 and for AVX-512 (RandomStreamsWide.cpp). */
std::uint64_t avx2FillWhite(std::uint64_t state, float* out, int n);
std::uint64_t evexFillWhite(std::uint64_t state, float* out, int n);

namespace
{
// Read once when the library loads, so that the audio thread only ever reads them.
const bool avx2Runs = kernelsRun(InstructionSet::avx2);
const bool evexRuns = kernelsRun(InstructionSet::avx512);
const StreamKernel fastest = evexRuns   ? StreamKernel::avx512
                             : avx2Runs ? StreamKernel::avx2
                                        : StreamKernel::portable;
} // namespace

bool streamKernelRuns(StreamKernel kernel)
{
    switch (kernel)
    {
    case StreamKernel::portable:
        return true;
    case StreamKernel::avx2:
        return avx2Runs;
    case StreamKernel::avx512:
        return evexRuns;
    }
    return false;
}

std::uint64_t fillWhiteOn(StreamKernel kernel, std::uint64_t state, float* out, int n)
{
    switch (kernel)
    {
    case StreamKernel::avx512:
        return evexFillWhite(state, out, n);
    case StreamKernel::avx2:
        return avx2FillWhite(state, out, n);
    case StreamKernel::portable:
        break;
    }
    return streams::fillWhite(state, out, n);
}

void RandomGenerator::fillWhite(float* out, int n)
{
    state = fillWhiteOn(fastest, state, out, n);
}

} // namespace sorrelin
