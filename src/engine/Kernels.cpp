#include "engine/Kernels.h"

namespace sorrelin
{

const Kernels& kernelsOf(InstructionSet set)
{
#if defined(__x86_64__)
    switch (set)
    {
    case InstructionSet::avx:
        return avxKernels();
    case InstructionSet::avx2:
        return avx2Kernels();
    case InstructionSet::avx512:
        return avx512Kernels();
    case InstructionSet::sse2:
        break;
    }
#endif
    return sse2Kernels();
}

const Kernels& kernels()
{
    // Read once when the library loads, so that the audio thread only ever reads it.
    static const Kernels& chosen = kernelsOf(engineInstructionSets().set);
    return chosen;
}

} // namespace sorrelin
