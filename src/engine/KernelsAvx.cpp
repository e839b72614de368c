// The kernel table for AVX; the build compiles this file alone for it.

#include "engine/KernelTable.h"

namespace sorrelin
{

const Kernels& avxKernels()
{
    static constexpr Kernels table = wideKernels(InstructionSet::avx);
    return table;
}

} // namespace sorrelin
