// The kernel table for AVX-512; the build compiles this file alone for it.
// GCC 12's AVX-512 header starts the registers whose lanes it leaves undefined from themselves,
// on purpose, and then warns that they may be used uninitialised (its bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/KernelTable.h"

namespace sorrelin
{

const Kernels& avx512Kernels()
{
    static constexpr Kernels table = wideKernels(InstructionSet::avx512);
    return table;
}

} // namespace sorrelin
