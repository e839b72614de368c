/*
 * Fills a buffer with noise through the kernel table, which returns the state to resume from.
 */
#include "engine/RandomGenerator.h"

#include "engine/Kernels.h"

namespace sorrelin
{

void RandomGenerator::fillWhite(float* out, int n)
{
    state = kernels().fillWhite(state, out, n);
}

} // namespace sorrelin
