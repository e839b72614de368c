// The phasor partial sums, the inner loop of every ringing drum and of the Impact's metal, on
// the kernel table of the engine's instruction set (Kernels.h).

#include "engine/PartialKernels.h"

#include "engine/Kernels.h"

#include <cstddef>

namespace sorrelin
{

namespace
{
/** The instruction set of a kernel. */
InstructionSet setOf(PartialKernel kernel)
{
    // portable leaves the switch and gets the sse2 table, as would a value with no case.
    switch (kernel)
    {
    case PartialKernel::avx:
        return InstructionSet::avx;
    case PartialKernel::avxOnEvex:
        return InstructionSet::avx512;
    case PartialKernel::portable:
        break;
    }
    return InstructionSet::sse2;
}
} // namespace

DroppingLanes droppingLanes(const Partials& partials)
{
    DroppingLanes lanes;
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        // With audible at 4, partials 4 and 5 get amplitude 0 and decay 1, so they add nothing and
        // their level holds. Their real increment and phase are still copied, so the phase can
        // keep running.
        const bool audible = static_cast<int>(j) < partials.audible;
        lanes.amplitude[j] = audible ? partials.amplitude[j] : 0.0f;
        lanes.level[j] = partials.level[j];
        lanes.decay[j] = audible ? partials.decay[j] : 1.0f;
        lanes.increment[j] = partials.increment[j];
        lanes.phase[j] = partials.phase[j];
    }
    return lanes;
}

bool partialKernelRuns(PartialKernel kernel)
{
    // Ask this before calling an On function with the same kernel: those go straight to the chosen
    // table without checking.
    return kernelsRun(setOf(kernel));
}

void phasorPartialSumsOn(PartialKernel kernel, const Partials& p, int sounding, float* sums,
                         int count)
{
    kernelsOf(setOf(kernel)).phasorPartialSums(p, sounding, sums, count);
}

void phasorPartialSums(const Partials& p, int sounding, float* sums, int count)
{
    kernels().phasorPartialSums(p, sounding, sums, count);
}

void droppingPartialSumsOn(PartialKernel kernel, Partials& partials, const float* pitchFactors,
                           float* sums, int n)
{
    // The kernel moves the phases and levels in partials on by n samples, so the next call
    // continues where this one stopped, and running two kernels over the same samples needs a copy
    // for each.
    kernelsOf(setOf(kernel)).droppingPartialSums(partials, pitchFactors, sums, n);
}

void droppingPartialSums(Partials& partials, const float* pitchFactors, float* sums, int n)
{
    kernels().droppingPartialSums(partials, pitchFactors, sums, n);
}

int wideDropPitchFactors(const PitchDrop& drop, int t0, float* factors, int n)
{
    return kernels().dropPitchFactors(drop, t0, factors, n);
}

int wideShapedAdd(const float* sums, int n, const ShapingGains& gains, bool small, float* left,
                  float* right)
{
    // The shaped signal is added to what left and right already hold, so both must be filled or
    // cleared beforehand.
    return kernels().shapedAdd(sums, n, gains, small, left, right);
}

} // namespace sorrelin
