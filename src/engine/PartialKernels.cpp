// The phasor partial sums, the inner loop of every ringing drum and of the Impact's metal: one
// kernel (PartialSums.h) on the engine's 128-bit registers, and on 256-bit ones for processors
// with AVX, picked when the library loads.

#include "engine/PartialKernels.h"

#include "engine/FastMath.h"
#include "engine/InstructionSets.h"
#include "engine/PartialKernelsWide.h"
#include "engine/PartialSums.h"
#include "engine/Simd.h"

#include <array>
#include <cstddef>

namespace sorrelin
{

namespace
{

// Read once when the library loads, so that the audio thread only ever reads it.
const bool avxRuns = avxPartialKernels().builtForAvx && kernelsRun(InstructionSet::avx);

const bool evexRuns =
    avxRuns && evexPartialKernels().builtForAvx && kernelsRun(InstructionSet::avx512);

/** The 256-bit build this processor runs best. */
const WidePartialKernels& wide = evexRuns ? evexPartialKernels() : avxPartialKernels();

using simd::doubles;
using simd::floats;

/** The phases and levels of a pitch drop's six partials, in registers: partials 0 to 3 in the
    "low" ones, 4 and 5 in the "high" ones. */
struct DropPartials
{
    doubles phase0, phase1, phase2; // folded, two partials each
    floats levelLow, levelHigh;
    floats amplitudeLow, amplitudeHigh, decayLow, decayHigh, incrementLow, incrementHigh;

    /** The phases of the lower four partials as floats, then every phase moves on. */
    floats stepLow(float factor, doubles& upper)
    {
        const floats low = simd::narrow(phase0, phase1);
        upper = phase2;
        const floats f(factor);
        const floats advanceLow = f * incrementLow;
        advanceFolded(phase0, simd::widenLow(advanceLow));
        advanceFolded(phase1, simd::widenHigh(advanceLow));
        advanceFolded(phase2, simd::widenLow(f * incrementHigh));
        return low;
    }

    /** This sample's weights, then the levels decay. */
    void weigh(floats& low, floats& high)
    {
        low = levelLow * amplitudeLow;
        high = levelHigh * amplitudeHigh;
        levelLow = levelLow * decayLow;
        levelHigh = levelHigh * decayHigh;
    }

    /** One sample's weighted sines, spread over the four lanes. */
    floats sample(float factor)
    {
        doubles upper;
        const floats low = stepLow(factor, upper);
        floats weightLow, weightHigh;
        weigh(weightLow, weightHigh);
        return fastmath::sinFolded(low) * weightLow +
               fastmath::sinFolded(simd::narrow(upper, doubles(0.0))) * weightHigh;
    }

    /** Two samples' weighted sines from their phases, the same values as two calls of sample():
        the two upper partials of both samples share one sine evaluation. */
    void weighedPair(doubles lower0, doubles middle0, doubles upper0, doubles lower1,
                     doubles middle1, doubles upper1, floats& first, floats& second)
    {
        floats weightLow0, weightHigh0, weightLow1, weightHigh1;
        weigh(weightLow0, weightHigh0);
        weigh(weightLow1, weightHigh1);
        const floats weightedHigh = fastmath::sinFolded(simd::narrow(upper0, upper1)) *
                                    simd::lowHalves(weightHigh0, weightHigh1);
        const floats zero(0.0f);
        first = fastmath::sinFolded(simd::narrow(lower0, middle0)) * weightLow0 +
                simd::lowHalves(weightedHigh, zero);
        second = fastmath::sinFolded(simd::narrow(lower1, middle1)) * weightLow1 +
                 simd::highHalves(weightedHigh, zero);
    }

    /** Four samples' weighted sines, one register each, the phases moved on past them as
        fourPhasesFrom moves them. */
    void fourSamples(const float* factors, floats& s0, floats& s1, floats& s2, floats& s3)
    {
        std::array<doubles, 4> lowerAdvances, middleAdvances, upperAdvances;
        for (std::size_t j = 0; j < 4; ++j)
        {
            const floats f(factors[j]);
            const floats advanceLow = f * incrementLow;
            lowerAdvances[j] = simd::widenLow(advanceLow);
            middleAdvances[j] = simd::widenHigh(advanceLow);
            upperAdvances[j] = simd::widenLow(f * incrementHigh);
        }
        const auto lower = fourPhasesFrom(phase0, lowerAdvances);
        const auto middle = fourPhasesFrom(phase1, middleAdvances);
        const auto upper = fourPhasesFrom(phase2, upperAdvances);
        weighedPair(lower[0], middle[0], upper[0], lower[1], middle[1], upper[1], s0, s1);
        weighedPair(lower[2], middle[2], upper[2], lower[3], middle[3], upper[3], s2, s3);
    }
};

/** The dropping partial sums on 128-bit registers, phases and levels in registers for the
    run. */
void portableDroppingPartialSums(Partials& partials, const float* pitchFactors, float* sums, int n)
{
    // Read from the partials at the start, and written back from at the end.
    DroppingLanes start = droppingLanes(partials);
    const auto& amplitudes = start.amplitude;
    auto& levels = start.level;
    const auto& decays = start.decay;
    const auto& increments = start.increment;
    auto fourOf = [](const std::array<float, 8>& values, std::size_t from)
    { return floats::load_aligned(values.data() + from); };
    auto foldedPair = [&partials](std::size_t from)
    { return fastmath::foldedCycles(doubles::load_aligned(partials.phase.data() + from)); };
    // The phases run folded to [-0.5, 0.5] for the sines, and are stored back in [0, 1).
    DropPartials p{foldedPair(0),         foldedPair(2),        foldedPair(4),
                   fourOf(levels, 0),     fourOf(levels, 4),    fourOf(amplitudes, 0),
                   fourOf(amplitudes, 4), fourOf(decays, 0),    fourOf(decays, 4),
                   fourOf(increments, 0), fourOf(increments, 4)};

    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        // Four samples' lanes turned into one register per lane, summed in the same order as
        // laneSum.
        floats s0, s1, s2, s3;
        p.fourSamples(pitchFactors + k, s0, s1, s2, s3);
        simd::transpose(s0, s1, s2, s3);
        ((s0 + s2) + (s1 + s3)).store_unaligned(sums + k);
    }
    for (; k < n; ++k)
        sums[k] = simd::laneSum(p.sample(pitchFactors[k]));

    auto unfolded = [](doubles phase)
    { return phase + simd::select(phase < doubles(0.0), doubles(1.0), doubles(0.0)); };
    unfolded(p.phase0).store_aligned(partials.phase.data());
    unfolded(p.phase1).store_aligned(partials.phase.data() + 2);
    unfolded(p.phase2).store_aligned(partials.phase.data() + 4);
    p.levelLow.store_aligned(levels.data());
    p.levelHigh.store_aligned(levels.data() + 4);
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
        partials.level[j] = levels[j];
}

} // namespace

DroppingLanes droppingLanes(const Partials& partials)
{
    DroppingLanes lanes;
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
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
    switch (kernel)
    {
    case PartialKernel::portable:
        return true;
    case PartialKernel::avx:
        return avxRuns;
    case PartialKernel::avxOnEvex:
        return evexRuns;
    }
    return false;
}

namespace
{
/** The build of a 256-bit kernel, which must run here. */
const WidePartialKernels& wideBuild(PartialKernel kernel)
{
    return kernel == PartialKernel::avxOnEvex ? evexPartialKernels() : avxPartialKernels();
}
} // namespace

void phasorPartialSumsOn(PartialKernel kernel, const Partials& p, int sounding, float* sums,
                         int count)
{
    if (kernel != PartialKernel::portable)
        wideBuild(kernel).phasorPartialSums(p, sounding, sums, count);
    else
        partialSumsOn<simd::Arch>(p, sounding, sums, count);
}

void phasorPartialSums(const Partials& p, int sounding, float* sums, int count)
{
    if (avxRuns)
        wide.phasorPartialSums(p, sounding, sums, count);
    else
        partialSumsOn<simd::Arch>(p, sounding, sums, count);
}

void droppingPartialSumsOn(PartialKernel kernel, Partials& partials, const float* pitchFactors,
                           float* sums, int n)
{
    if (kernel != PartialKernel::portable)
        wideBuild(kernel).droppingPartialSums(partials, pitchFactors, sums, n);
    else
        portableDroppingPartialSums(partials, pitchFactors, sums, n);
}

void droppingPartialSums(Partials& partials, const float* pitchFactors, float* sums, int n)
{
    if (avxRuns)
        wide.droppingPartialSums(partials, pitchFactors, sums, n);
    else
        portableDroppingPartialSums(partials, pitchFactors, sums, n);
}

int wideDropPitchFactors(const PitchDrop& drop, int t0, float* factors, int n)
{
    return wide.dropPitchFactors(drop, t0, factors, n);
}

int wideShapedAdd(const float* sums, int n, const ShapingGains& gains, bool small, float* left,
                  float* right)
{
    return wide.shapedAdd(sums, n, gains, small, left, right);
}

} // namespace sorrelin
