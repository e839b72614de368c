#pragma once

#include "engine/Kernels.h"
#include "engine/RandomGenerator.h"
#include "engine/Voice.h"
#include "simd/Simd.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace sorrelin
{

/** A block renderer's noise, drawn ahead in one go so that the per-sample loop does not wait
    on the generator: `most` values, as many as the block could use. When done, the generator
    stands just after the values actually taken, as if each had been drawn in turn; nothing
    else draws from it meanwhile. */
class DrawnAhead
{
public:
    /** Zeros follow the drawn values, for a caller whose steps of four read past the last:
        four samples of two parts. */
    static constexpr int zerosAfter = 8;

    DrawnAhead(RandomGenerator& generator, int most)
        : random(generator)
        , start(generator)
        , drawn(most)
    {
        random.fillWhite(values.data(), most);
        std::fill_n(values.begin() + most, zerosAfter, 0.0f);
    }

    DrawnAhead(const DrawnAhead&) = delete;
    DrawnAhead& operator=(const DrawnAhead&) = delete;

    ~DrawnAhead()
    {
        // Drawing them all left the generator where it should be.
        if (taken == drawn)
            return;
        random = start;
        random.skip(taken);
    }

    float next() { return values[static_cast<std::size_t>(taken++)]; }

    /** Counts n more draws as taken, for samples that draw but have no use for the values. */
    void pass(int n) { taken += n; }

    /** The values the next draws will take, for a caller that takes them in bulk; zerosAfter
        zeros follow the last of them. */
    const float* upcoming() const { return values.data() + taken; }

    /** How many values are drawn ahead and not yet taken. */
    int left() const { return drawn - taken; }

private:
    static constexpr int mostDrawn = 512;

    RandomGenerator& random;
    const RandomGenerator start;
    const int drawn;
    std::array<float, mostDrawn + zerosAfter> values;
    int taken = 0;
};

/** Draws a block of `samples` of a burst and a rumble can take: two a sample while both are
    still audible, else one, or none. */
inline int mostDraws(const NoiseBurst& burst, const NoiseBurst& rumble, bool rumbling, int samples)
{
    const int parts = (burst.sounds() ? 1 : 0) + (rumbling && rumble.sounds() ? 1 : 0);
    return parts * samples;
}

namespace
{
/** The loops built for the kernel table of the file that includes this: each table's source
    file instantiates them for a type of its own, so that no copy built for one instruction set
    stands in for another's. */
struct TableBuild
{
};
} // namespace

/** A drum stroke's sum before its shaping, 1.2 (noise + partials + rumble), for one sample or
    lanes of them. */
template <typename V>
V strokeDrive(V noise, V partial, V rumble)
{
    return V(1.2f) * (noise + partial + rumble);
}

namespace
{
/** strokeDrive for n samples into sum, with no noise (nullptr) zeros for it: in whole registers
    of A, then one by one. Internal, as every kernel is. */
template <class A>
void strokeSumsOver(const float* noise, const float* partial, const float* rumble, float* sum,
                    int n)
{
    using F = xsimd::batch<float, A>;
    constexpr int lanes = static_cast<int>(F::size);
    const int whole = n - n % lanes;
    for (int i = 0; i < whole; i += lanes)
    {
        auto at = [i](const float* x) { return F::load_unaligned(x + i); };
        const F noiseLanes = noise != nullptr ? at(noise) : F(0.0f);
        strokeDrive(noiseLanes, at(partial), at(rumble)).store_unaligned(sum + i);
    }
    for (int i = whole; i < n; ++i)
        sum[i] = strokeDrive(noise != nullptr ? noise[i] : 0.0f, partial[i], rumble[i]);
}

/** The pair's filters in lanes: each lane moves exactly as SvfFourPhases moves its own. */
template <class F>
struct PairedFilters : FourPhaseSvf<F, 2>
{

    /** The lanes for the first four samples of the draws, taken in turn. */
    PairedFilters(const std::array<SvfStepper, 2>& filters, const float* draws)
        : FourPhaseSvf<F, 2>(fourPhasesOf<F, 2>(filters, draws))
        , fromIc1(partsInLanes<F>(std::array{filters[0].a1, filters[1].a2}))
        , fromInput(partsInLanes<F>(std::array{filters[0].a2, filters[1].a3}))
    {
    }

    /** The burst's band pass in its lanes, the rumble's low pass in its own: the rumble's
        starts from its second integrator, the burst's from -0, which adds nothing to any
        value, so each rounds as SvfStepper's does. */
    F outputFrom(F x) const
    {
        const F base = simd::shuffle<0, 9, 2, 11, 4, 13, 6, 15>(F(-0.0f), this->ic2);
        return (base + fromIc1 * this->ic1) + fromInput * (x - this->ic2);
    }

    const F fromIc1, fromInput;
};

} // namespace

/** A voice's stick (or crack) burst and its rumble, worked sample by sample with their
    filters and levels in registers. */
class BurstAndRumble
{
public:
    BurstAndRumble(const NoiseBurst& burst, const NoiseBurst& rumble)
        : filters{SvfStepper(burst.filter), SvfStepper(rumble.filter)}
        , burstLevel(burst.envelope())
        , rumbleLevel(rumble.envelope())
        , burstScale(burst.filter.k * burst.amount * 2.0f)
        , rumbleScale(rumble.amount * 3.0f)
    {
    }

    bool burstSounds() const { return burstLevel.sounds(); }
    bool rumbleSounds() const { return rumbleLevel.sounds(); }

    /** This sample of the burst, drawing its noise while it sounds. */
    float burst(DrawnAhead& draws)
    {
        if (!burstSounds())
            return 0.0f;
        return filters[0].step(draws.next()).bandPass * burstScale * burstLevel.step();
    }

    /** This sample of the rumble, drawing its noise while it sounds. */
    float rumble(DrawnAhead& draws)
    {
        if (!rumbleSounds())
            return 0.0f;
        return rumbleScale * rumbleLevel.step() * filters[1].step(draws.next()).lowPass;
    }

    /** Once the burst is over and while the rumble sounds: up to n samples of the rumble
        (at most a block's worth, 256) into out, moving `alongside` on by each; returns how
        many it made: n, or fewer when the rumble falls silent after the last of them. The
        level moves sample by sample, as rumble() moves it, since it decides when the rumble
        ends; the filter and the scaling move four samples a step beside it, in the time the
        level's multiplies wait on each other. */
    int rumbleAloneInto(DrawnAhead& draws, int n, float* out, BoomLevels& alongside)
    {
        // A copy, as for the paired kernel.
        BoomLevels moved = alongside;
        const int made = kernels().rumbleAloneInto(*this, draws, n, out, moved);
        alongside = moved;
        return made;
    }

    /** rumbleAloneInto's run, for the kernel table's entry built for the type of its file. */
    template <typename Build>
    int rumbleAloneRun(DrawnAhead& draws, int n, float* out, BoomLevels& alongside)
    {
        using simd::floats;
        const int most = std::min({n, maxRumbleRun, draws.left()});
        // The filter's steps read up to readAhead draws past the run, zeros past the last.
        static_assert(DrawnAhead::zerosAfter >= readAhead);
        const float* noise = draws.upcoming();
        auto scaled = [scale = rumbleScale](auto filtered, auto gain)
        {
            using V = decltype(filtered);
            return V(scale) * gain * filtered;
        };
        SvfFourPhases phases(filters[1], noise);
        // The levels of a step's four samples, lane j for sample k + j.
        auto levels = rumbleLevel.lanes<floats>();
        // Four samples a step, as long as all four are wanted. A step's outputs go out before
        // it is known how many of them are; the last step's stay for the samples after it.
        floats lowPass;
        int made = 0;
        int k = 0;
        for (;; k += 4)
        {
            lowPass =
                filters[1].lowPassFrom(floats::load_unaligned(noise + k), phases.ic1, phases.ic2);
            if (!(k + 4 <= most && SoundsAboveSilence::allSound(levels.levels)))
                break;
            scaled(lowPass, levels.next()).store_unaligned(out + k);
            for (int j = k; j < k + 4; ++j)
                alongside(j);
            made = k + 4;
            phases.advance(noise + k);
        }
        // The last step's samples up to the one the level ends on, or the end of the run.
        rumbleLevel.level = levels.levels.get(0);
        for (; made < std::min(most, k + 4) && rumbleLevel.sounds(); ++made)
        {
            out[made] = scaled(lowPass.get(static_cast<std::size_t>(made - k)), rumbleLevel.step());
            alongside(made);
        }
        phases.storeInto(filters[1], made - k);
        draws.pass(made);
        return made;
    }

    /** While both the burst and the rumble sound: up to n samples of each (at most a block's
        worth, 256) into burstOut and rumbleOut, moving `alongside` on by each; returns how
        many it made, fewer than n when either falls silent after the last of them. Each
        sample takes the burst's draw, then the rumble's, as burst() and rumble() do. The
        levels share a register, burst then rumble, and move sample by sample; the filters
        and the scaling move four samples a step beside them. */
    int bothInto(DrawnAhead& draws, int n, float* burstOut, float* rumbleOut, BoomLevels& alongside)
    {
        // A copy goes to the kernel, so that the caller's levels, whose address stays their
        // own, can live in registers in its other loops.
        BoomLevels moved = alongside;
        const int made = kernels().pairedBurstsInto(*this, draws, n, burstOut, rumbleOut, moved);
        alongside = moved;
        return made;
    }

    /** bothInto's run, both filters in the eight lanes of A's registers (two registers of four
        where they hold four), for the kernel table's entry built for the type of its file. */
    template <class A, typename Build>
    int bothRun(DrawnAhead& draws, int n, float* burstOut, float* rumbleOut, BoomLevels& alongside)
    {
        const int most = std::min({n, maxRumbleRun, draws.left() / 2});
        // The steps read up to four samples of both past the run, zeros past the last.
        static_assert(DrawnAhead::zerosAfter >= 2 * readAhead);
        const float* drawn = draws.upcoming();
        using F = simd::LanesOf<float, A, 8>;
        using Two = simd::fourFloats;
        PairedFilters<F> paired(filters, drawn);
        const F scale = partsInLanes<F>(std::array{burstScale, rumbleScale});
        // Two samples' levels, burst then rumble in each, moved as BurstAndRumble moves them.
        const float burstAfter = burstLevel.level * burstLevel.factor;
        FallingLanes<Two, 2> levels{
            Two{burstLevel.level, rumbleLevel.level, burstAfter,
                rumbleLevel.level * rumbleLevel.factor},
            Two{burstLevel.factor, rumbleLevel.factor, burstLevel.factor, rumbleLevel.factor}};
        // The burst's output rounds as filtered * scale * level, the rumble's as
        // scale * level * filtered.
        auto scaled = [&scale](F filtered, F gain)
        {
            const F first = simd::shuffle<0, 9, 2, 11, 4, 13, 6, 15>(filtered, gain);
            const F second = simd::shuffle<0, 9, 2, 11, 4, 13, 6, 15>(gain, filtered);
            return (scale * first) * second;
        };
        F output;
        int made = 0;
        int k = 0;
        for (;; k += 4)
        {
            output = paired.outputFrom(F::load_unaligned(drawn + 2 * k));
            FallingLanes<Two, 2> ahead = levels;
            const Two now = ahead.next();
            const F gain = simd::joined<F>(now, ahead.next());
            if (!(k + 4 <= most && SoundsAboveSilence::allSound(gain)))
                break;
            const F y = scaled(output, gain);
            const Two low = simd::shuffle<0, 1, 2, 3>(y, y);
            const Two high = simd::shuffle<4, 5, 6, 7>(y, y);
            const Two burst = __builtin_shufflevector(low, high, 0, 2, 4, 6);
            const Two rumble = __builtin_shufflevector(low, high, 1, 3, 5, 7);
            __builtin_memcpy(burstOut + k, &burst, sizeof burst);
            __builtin_memcpy(rumbleOut + k, &rumble, sizeof rumble);
            for (int j = k; j < k + 4; ++j)
                alongside(j);
            made = k + 4;
            levels = ahead;
            paired.advance(drawn + 2 * k);
        }
        // The last step's samples up to the one either level ends on, or the end of the run.
        burstLevel.level = levels.levels[0];
        rumbleLevel.level = levels.levels[1];
        std::array<float, 8> last;
        output.store_unaligned(last.data());
        for (; made < std::min(most, k + 4) && burstLevel.sounds() && rumbleLevel.sounds(); ++made)
        {
            const auto j = static_cast<std::size_t>(2 * (made - k));
            burstOut[made] = last[j] * burstScale * burstLevel.step();
            rumbleOut[made] = rumbleScale * rumbleLevel.step() * last[j + 1];
            alongside(made);
        }
        paired.storeInto(filters, made - k);
        draws.pass(2 * made);
        return made;
    }

    void storeInto(NoiseBurst& burst, NoiseBurst& rumble) const
    {
        filters[0].storeInto(burst.filter);
        filters[1].storeInto(rumble.filter);
        burst.level = burstLevel.level;
        rumble.level = rumbleLevel.level;
    }

private:
    static constexpr int maxRumbleRun = 256;
    // The filters' steps of four read up to readAhead samples past a run's end.
    static constexpr int readAhead = 4;

    // The burst's, then the rumble's.
    std::array<SvfStepper, 2> filters;
    FallingLevel<SoundsAboveSilence> burstLevel;
    FallingLevel<SoundsAboveSilence> rumbleLevel;
    float burstScale;
    float rumbleScale;
};

namespace
{
/** BurstAndRumble::rumbleAloneInto as a kernel table's entry, worked on copies, all in one
    function: where the level or the filter could be reached through the output pointer, each
    step would store them and load them back. */
[[gnu::flatten]] inline int rumbleAloneOn(BurstAndRumble& bursts, DrawnAhead& draws, int n,
                                          float* out, BoomLevels& alongside)
{
    BurstAndRumble worked = bursts;
    BoomLevels level = alongside;
    const int made = worked.rumbleAloneRun<TableBuild>(draws, n, out, level);
    bursts = worked;
    alongside = level;
    return made;
}

/** BurstAndRumble::bothRun as a kernel table's entry, on copies, as rumbleAloneOn. */
template <class A>
[[gnu::flatten]] inline int pairedBurstsOn(BurstAndRumble& bursts, DrawnAhead& draws, int n,
                                           float* burstOut, float* rumbleOut, BoomLevels& alongside)
{
    BurstAndRumble worked = bursts;
    BoomLevels levels = alongside;
    const int made = worked.bothRun<A, TableBuild>(draws, n, burstOut, rumbleOut, levels);
    bursts = worked;
    alongside = levels;
    return made;
}
} // namespace

} // namespace sorrelin
