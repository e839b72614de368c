#include "engine/ProcessorFeatures.h"

// xsimd 8.1 reads the processor's flags but not whether the system saves the wider registers;
// the compiler's run-time check asks both.
namespace sorrelin
{

bool processorRunsAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool processorRunsEvex()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq");
#else
    return false;
#endif
}

} // namespace sorrelin
