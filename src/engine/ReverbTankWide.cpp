// The reverb tank on 256-bit registers. The build compiles this file alone for AVX on x86-64,
// and the tank runs it only where the processor has AVX; elsewhere it is the 128-bit tank
// again, never picked.

#include "engine/ReverbTankKernel.h"

namespace sorrelin
{

namespace
{
using Wide = simd::WideArch;
} // namespace

bool wideReverbTankIsAvx()
{
    return xsimd::avx::supported();
}

void runWideReverbTank(const TankChunk& chunk) noexcept
{
    tank::runChunkOn<Wide>(chunk);
}

} // namespace sorrelin
