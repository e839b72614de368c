#pragma once

// The boom's held phasor eight samples a step on 256-bit registers, for the kernels built for
// AVX (WideImpactKernels.h, WideSwellKernels.h).

#include "engine/Boom.h"

namespace sorrelin
{
namespace
{
template <class A>
using WidePhasor = EightPhasors<xsimd::batch<double, A>>;
} // namespace
} // namespace sorrelin
