// The kernel table for AVX2; the build compiles this file alone for it.

#include "engine/KernelTable.h"

namespace sorrelin
{

const Kernels& avx2Kernels()
{
    static constexpr Kernels table = wideKernels(InstructionSet::avx2);
    return table;
}

} // namespace sorrelin
