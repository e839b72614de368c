#pragma once

// The kernel table of the wide instruction sets, instantiated by each set's own source file
// (KernelsAvx.cpp, KernelsAvx2.cpp, KernelsAvx512.cpp), which the build compiles for that set:
// the same templates, on the widest registers each kernel uses there. Everything here has
// internal linkage, so that no function compiled for one set can stand in for another's.

#include "engine/Kernels.h"
#include "engine/PartialSums.h"
#include "engine/RandomStreams.h"
#include "engine/WidePartialKernels.h"

namespace sorrelin
{
namespace
{

constexpr Kernels wideKernels(InstructionSet set)
{
    return {
        set,
        partialSumsOn<Wide>,
        droppingSumsOver<Wide>,
        dropPitchFactorsOver<Lanewise>,
        shapedAddOver<Lanewise>,
        streams::fillWhite,
    };
}

} // namespace
} // namespace sorrelin
