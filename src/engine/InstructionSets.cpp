#include "engine/InstructionSets.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace sorrelin
{

namespace
{
// The sets' names, in the order of InstructionSet.
constexpr std::array<const char*, 4> setNames{"sse2", "avx", "avx2", "avx512"};
} // namespace

const char* nameOf(InstructionSet set)
{
    return setNames[static_cast<std::size_t>(set)];
}

InstructionSet widestInstructionSet()
{
    // The compiler's run-time check asks both the processor's flags and whether the operating
    // system saves the wider registers (xsimd 8.1 reads only the flags, and AVX's from the
    // wrong leaf). AVX-512 counts with its vector-length forms and its 64-bit multiply, which
    // every AVX-512 processor but the first coprocessors has.
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq"))
        return InstructionSet::avx512;
    if (__builtin_cpu_supports("avx2"))
        return InstructionSet::avx2;
    if (__builtin_cpu_supports("avx"))
        return InstructionSet::avx;
#endif
    return InstructionSet::sse2;
}

InstructionSetChoice chooseInstructionSet(const char* requested, InstructionSet widest)
{
    if (requested == nullptr || *requested == '\0')
        return {widest, {}};
    const std::string_view name(requested);
    for (std::size_t i = 0; i < setNames.size(); ++i)
        if (name == setNames[i])
        {
            const auto set = static_cast<InstructionSet>(i);
            if (set <= widest)
                return {set, {}};
            return {widest, "SORRELIN_SIMD=" + std::string(name) +
                                " refused: this processor runs at most " + nameOf(widest)};
        }
    return {widest,
            "SORRELIN_SIMD=" + std::string(name) + " refused: not one of sse2, avx, avx2, avx512"};
}

const InstructionSetChoice& engineInstructionSets()
{
    static const InstructionSetChoice choice = []
    {
        auto made = chooseInstructionSet(std::getenv("SORRELIN_SIMD"), widestInstructionSet());
        if (!made.refusal.empty())
            std::fprintf(stderr, "%s; using %s\n", made.refusal.c_str(), nameOf(made.set));
        return made;
    }();
    return choice;
}

} // namespace sorrelin
