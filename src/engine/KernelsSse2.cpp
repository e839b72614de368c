// The kernel table on the engine's 128-bit registers: SSE2 on x86-64, NEON on aarch64.

#include "engine/Kernels.h"
#include "engine/PartialSums.h"
#include "engine/RandomStreams.h"

namespace sorrelin
{

const Kernels& sse2Kernels()
{
    static constexpr Kernels table{
        InstructionSet::sse2,
        partialSumsOn<simd::Arch>,
        droppingSumsOnFours,
        NoKernel<decltype(Kernels::dropPitchFactors)>::run,
        NoKernel<decltype(Kernels::shapedAdd)>::run,
        streams::fillWhite,
    };
    return table;
}

} // namespace sorrelin
