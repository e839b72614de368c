// The kernel table on the engine's 128-bit registers: SSE2 on x86-64, NEON on aarch64.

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

// Gives the engine its baseline kernels by instantiating the shared templates on simd::Arch
// throughout, where the wider tables may use a second, wider type for lanewise work. kernelsOf
// falls back to this table for sse2 and on every processor that is not x86-64.
const Kernels& sse2Kernels()
{
    // Entries are matched to the members of Kernels by position, so their order must follow that
    // struct's. A member added at its end without an entry here would still compile and be a null
    // pointer. Being constexpr, the table is filled at compile time, so callers can keep the
    // returned reference and no call has to build it.
    static constexpr Kernels table{
        InstructionSet::sse2,
        partialSumsOn<simd::Arch>,
        droppingSumsOver<simd::Arch, simd::Arch>,
        dropPitchFactorsOver<simd::Arch>,
        shapedAddOver<simd::Arch>,
        pairedBurstsOn<simd::Arch>,
        rumbleAloneOn,
        strokeSumsOver<simd::Arch>,
        streams::fillWhite,
        fastmath::scaledTanhInPlace<simd::Arch>,
        chain::runDistanceFilters<simd::Arch>,
        mixing::mixOn<simd::Arch>,
        tank::runChunkOn<simd::Arch>,
        swell::riseShapesOn<simd::Arch>,
        swell::riseBlocksOn<simd::Arch, simd::Arch>,
        swell::boomSinesOn<simd::Arch>,
        swell::heldBoomOn<simd::Arch>,
        impact::glideShapesOver<simd::Arch>,
        impact::boomPhasorShapesOn<simd::Arch>,
        impact::rumblingSumsOn<simd::Arch>,
        fastmath::peakMagnitude<simd::Arch>,
        impact::spreadOutputOn<simd::Arch>,
    };
    return table;
}

} // namespace sorrelin
