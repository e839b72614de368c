#include "engine/ProcessorFeatures.h"

// xsimd 8.1 reads the processor's flags but not whether the system saves the wider registers;
// the compiler's run-time check asks both. Its detection is itself a constructor, and the
// engine picks its kernels while constructors run, so it is run here first (running it again
// costs nothing).
namespace sorrelin
{

bool processorRunsAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool processorRunsEvex()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq");
#else
    return false;
#endif
}

} // namespace sorrelin
