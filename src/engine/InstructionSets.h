#pragma once

#include <string>

namespace sorrelin
{

/** The instruction sets the engine has kernels for, narrowest first; each wider one has all
    the narrower ones. `sse2` names the 128-bit kernels, which are NEON ones on aarch64. */
enum class InstructionSet
{
    sse2,
    avx,
    avx2,
    avx512,
};

/** The set's name, as the SORRELIN_SIMD environment variable takes it. */
const char* nameOf(InstructionSet set);

/** The widest set this processor and its operating system run. This is the one place the
    engine asks the processor. */
InstructionSet widestInstructionSet();

/** The set the kernels run on, and, when a request for another was refused, why. */
struct InstructionSetChoice
{
    InstructionSet set = InstructionSet::sse2;
    std::string refusal;
};

/** The set a value of SORRELIN_SIMD asks for, on a processor whose widest set is `widest`:
    no value (or an empty one) means the widest; a name that is unknown or wider than the
    widest is refused, and the widest is used. */
InstructionSetChoice chooseInstructionSet(const char* requested, InstructionSet widest);

/** This process's choice, made from SORRELIN_SIMD the first time it is asked (while the library
    loads), so that the audio thread only ever reads it. A refusal is also written to stderr. */
const InstructionSetChoice& engineInstructionSets();

} // namespace sorrelin
