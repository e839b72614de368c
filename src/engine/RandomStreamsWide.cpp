// The generator's streams on wider registers: compiled alone for AVX2 on x86-64, whose 256-bit
// integer lanes hold each group of four streams in one register, and once more
// (RandomStreamsEvex.cpp) for AVX-512, which multiplies their 64-bit lanes in one instruction.
// RandomGenerator.cpp runs the one the processor has.

#include "engine/RandomStreams.h"

namespace sorrelin
{

#ifdef SORRELIN_EVEX_BUILD
std::uint64_t evexFillWhite(std::uint64_t state, float* out, int n)
#else
std::uint64_t avx2FillWhite(std::uint64_t state, float* out, int n)
#endif
{
    return streams::fillWhite(state, out, n);
}

} // namespace sorrelin
