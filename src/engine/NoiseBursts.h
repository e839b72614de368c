#pragma once

#include "engine/BatchTranspose.h"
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
    const int parts =
        (burst.level > silentLevel ? 1 : 0) + (rumbling && rumble.level > silentLevel ? 1 : 0);
    return parts * samples;
}

/** A level that falls by the same factor every sample, moved on beside a burst's samples. */
struct FallingLevel
{
    float level;
    float decay;

    void operator()(int) { level *= decay; }
};

/** A burst's and a rumble's filters, scaling and levels for the kernel that steps both in one
    256-bit register, four samples side by side, the burst's lane then the rumble's for each, as
    their draws come. */
struct PairedBurstLanes
{
    // Burst then rumble; afterwards with their integrators after the last sample made.
    std::array<SvfStepper, 2> filters;
    float burstScale, rumbleScale;
    float burstLevel, rumbleLevel, burstDecay, rumbleDecay;
};

/** The build of a loop that hands it to the kernel table, where that has it: each table's
    source file instantiates the loop for a type of its own (TableBuild), so that no copy built
    for one instruction set stands in for another's. */
struct PortableBuild
{
};

namespace
{
/** The loops built for the kernel table of the file that includes this. */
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
/** strokeDrive over the whole registers of n into sum, on any width, with no noise (nullptr)
    zeros for it; returns how many samples it took. Internal, as every kernel is. */
template <class A>
int strokeSumsOver(const float* noise, const float* partial, const float* rumble, float* sum, int n)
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
    return whole;
}
} // namespace

/** A voice's stick (or crack) burst and its rumble, worked sample by sample with their
    filters and levels in registers. */
class BurstAndRumble
{
public:
    BurstAndRumble(const NoiseBurst& burst, const NoiseBurst& rumble)
        : burstFilter(burst.filter)
        , rumbleFilter(rumble.filter)
        , burstLevel(burst.level)
        , rumbleLevel(rumble.level)
        , burstDecay(burst.decay)
        , rumbleDecay(rumble.decay)
        , burstScale(burst.filter.k * burst.amount * 2.0f)
        , rumbleScale(rumble.amount * 3.0f)
    {
    }

    bool burstSounds() const { return burstLevel > silentLevel; }
    bool rumbleSounds() const { return rumbleLevel > silentLevel; }

    /** This sample of the burst, drawing its noise while it sounds. */
    float burst(DrawnAhead& draws)
    {
        if (!burstSounds())
            return 0.0f;
        const float y = burstFilter.step(draws.next()).bandPass * burstScale * burstLevel;
        burstLevel *= burstDecay;
        return y;
    }

    /** This sample of the rumble, drawing its noise while it sounds. */
    float rumble(DrawnAhead& draws)
    {
        if (!rumbleSounds())
            return 0.0f;
        const float y = rumbleScale * rumbleLevel * rumbleFilter.step(draws.next()).lowPass;
        rumbleLevel *= rumbleDecay;
        return y;
    }

    /** Once the burst is over and while the rumble sounds: up to n samples of the rumble
        (at most a block's worth, 256) into out, calling perSample(k) for each; returns how
        many it made: n, or fewer when the rumble falls silent after the last of them. The
        level moves sample by sample, as rumble() moves it, since it decides when the rumble
        ends; the filter and the scaling move four samples a step beside it, in the time the
        level's multiplies wait on each other. */
    template <typename Build = PortableBuild, typename PerSample>
    int rumbleAloneInto(DrawnAhead& draws, int n, float* out, PerSample&& perSample)
    {
        if constexpr (std::is_same_v<Build, PortableBuild> &&
                      std::is_same_v<std::remove_cvref_t<PerSample>, FallingLevel>)
        {
            // A copy, as for the paired kernel.
            FallingLevel moved = perSample;
            const int made = kernels().rumbleAloneInto(*this, draws, n, out, moved);
            perSample = moved;
            return made;
        }
        using simd::floats;
        const int most = std::min({n, maxRumbleRun, draws.left()});
        // The filter's steps read up to readAhead draws past the run, zeros past the last.
        static_assert(DrawnAhead::zerosAfter >= readAhead);
        const float* noise = draws.upcoming();
        float level = rumbleLevel;
        const float decay = rumbleDecay;
        std::array<float, maxRumbleRun> levels;
        int made = 0;
        auto wanted = [&](int k)
        {
            if (!(level > silentLevel))
                return false;
            levels[static_cast<std::size_t>(k)] = level;
            level *= decay;
            perSample(k);
            made = k + 1;
            return true;
        };
        auto scaled = [scale = rumbleScale](auto filtered, auto gain)
        {
            using V = decltype(filtered);
            return V(scale) * gain * filtered;
        };
        SvfFourPhases phases(rumbleFilter, noise);
        // The levels of a step's four samples, lane j for sample k + j: each lane multiplies
        // by the decay four times to move four samples on, as the level does sample by sample,
        // so every lane goes through the same values the level does.
        floats levelsOfStep = lanesFrom(level, decay);
        // Four samples a step, as long as all four are wanted. A step's outputs go out before
        // it is known how many of them are; the last step's stay for the samples after it.
        floats lowPass;
        int k = 0;
        for (;; k += 4)
        {
            lowPass =
                rumbleFilter.lowPassFrom(floats::load_unaligned(noise + k), phases.ic1, phases.ic2);
            if (!(k + 4 <= most && sounds(levelsOfStep)))
                break;
            scaled(lowPass, levelsOfStep).store_unaligned(out + k);
            for (int j = k; j < k + 4; ++j)
                perSample(j);
            made = k + 4;
            levelsOfStep =
                levelsOfStep * floats(decay) * floats(decay) * floats(decay) * floats(decay);
            phases.advance(noise + k);
        }
        level = lanesOf(levelsOfStep)[0];
        // The last step's samples up to the one the level ends on, or the end of the run.
        while (made < std::min(most, k + 4) && wanted(made))
        {
        }
        phases.storeInto(rumbleFilter, made - k);
        rumbleLevel = level;
        draws.pass(made);
        const auto lastLowPass = lanesOf(lowPass);
        for (int i = k; i < made; ++i)
            out[i] = scaled(lastLowPass[static_cast<std::size_t>(i - k)],
                            levels[static_cast<std::size_t>(i)]);
        return made;
    }

    /** While both the burst and the rumble sound: up to n samples of each (at most a block's
        worth, 256) into burstOut and rumbleOut, calling perSample(k) for each; returns how
        many it made, fewer than n when either falls silent after the last of them. Each
        sample takes the burst's draw, then the rumble's, as burst() and rumble() do. The
        levels share a register, burst then rumble, and move sample by sample; the filters
        and the scaling move four samples a step beside them. */
    template <typename PerSample>
    int bothInto(DrawnAhead& draws, int n, float* burstOut, float* rumbleOut, PerSample&& perSample)
    {
        const int most = std::min({n, maxRumbleRun, draws.left() / 2});
        // The steps read up to four samples of both past the run, zeros past the last.
        static_assert(DrawnAhead::zerosAfter >= 2 * readAhead);
        PairedBurstLanes lanes{{burstFilter, rumbleFilter},
                               burstScale,
                               rumbleScale,
                               burstLevel,
                               rumbleLevel,
                               burstDecay,
                               rumbleDecay};
        int made = 0;
        if constexpr (std::is_same_v<std::remove_cvref_t<PerSample>, FallingLevel>)
        {
            // A copy goes to the kernel, so that the caller's level, whose address stays its
            // own, can live in a register in its other loops.
            FallingLevel moved = perSample;
            made = kernels().pairedBurstsInto(lanes, draws.upcoming(), most, burstOut, rumbleOut,
                                              moved);
            perSample = moved;
        }
        else
            made = onFours(lanes, draws.upcoming(), most, burstOut, rumbleOut, perSample);
        burstFilter = lanes.filters[0];
        rumbleFilter = lanes.filters[1];
        burstLevel = lanes.burstLevel;
        rumbleLevel = lanes.rumbleLevel;
        draws.pass(2 * made);
        return made;
    }

    /** bothInto's run on 128-bit registers, from the lanes and the draws taken in turn, for
        the kernel table of the 128-bit registers and for any other perSample: leaves the
        filters and levels after the last sample made in `p`, and returns how many it made. */
    template <typename PerSample>
    static int onFours(PairedBurstLanes& p, const float* draws, int most, float* burstOut,
                       float* rumbleOut, PerSample&& perSample)
    {
        using simd::floats;
        SvfStepper burstFilter = p.filters[0];
        SvfStepper rumbleFilter = p.filters[1];
        const float burstDecay = p.burstDecay;
        const float rumbleDecay = p.rumbleDecay;
        Run burstNoise;
        Run rumbleNoise;
        takeInTurn(draws, most, burstNoise, rumbleNoise);
        auto lanes = [](float a, float b, float c, float d)
        {
            const std::array<float, 4> values{a, b, c, d};
            return floats::load_unaligned(values.data());
        };
        const floats decay = lanes(burstDecay, burstDecay, rumbleDecay, rumbleDecay);
        floats level = lanes(p.burstLevel, p.burstLevel, p.rumbleLevel, p.rumbleLevel);
        std::array<float, 4 * maxRumbleRun> levels;
        int made = 0;
        auto wanted = [&](int k)
        {
            if (!xsimd::all(level > floats(silentLevel)))
                return false;
            level.store_unaligned(levels.data() + 4 * k);
            level = level * decay;
            perSample(k);
            made = k + 1;
            return true;
        };
        auto burstScaled = [scale = p.burstScale](auto filtered, auto gain)
        {
            using V = decltype(filtered);
            return filtered * V(scale) * gain;
        };
        auto rumbleScaled = [scale = p.rumbleScale](auto filtered, auto gain)
        {
            using V = decltype(filtered);
            return V(scale) * gain * filtered;
        };
        SvfFourPhases burstPhases(burstFilter, burstNoise.data());
        SvfFourPhases rumblePhases(rumbleFilter, rumbleNoise.data());
        // Four samples a step, as rumbleAloneInto takes them.
        floats bandPass;
        floats lowPass;
        int k = 0;
        for (;; k += 4)
        {
            bandPass = burstFilter.bandPassFrom(floats::load_unaligned(burstNoise.data() + k),
                                                burstPhases.ic1, burstPhases.ic2);
            lowPass = rumbleFilter.lowPassFrom(floats::load_unaligned(rumbleNoise.data() + k),
                                               rumblePhases.ic1, rumblePhases.ic2);
            std::array<floats, 4> four;
            if (!(k + 4 <= most && fourWanted(level, decay, four)))
                break;
            // Turned, four[0] holds the four samples' burst levels and four[2] their rumble's.
            batches::transposeQuads(four[0], four[1], four[2], four[3]);
            burstScaled(bandPass, four[0]).store_unaligned(burstOut + k);
            rumbleScaled(lowPass, four[2]).store_unaligned(rumbleOut + k);
            for (int i = k; i < k + 4; ++i)
                perSample(i);
            made = k + 4;
            burstPhases.advance(burstNoise.data() + k);
            rumblePhases.advance(rumbleNoise.data() + k);
        }
        while (made < std::min(most, k + 4) && wanted(made))
        {
        }
        burstPhases.storeInto(p.filters[0], made - k);
        rumblePhases.storeInto(p.filters[1], made - k);
        const auto last = lanesOf(level);
        p.burstLevel = last[0];
        p.rumbleLevel = last[2];
        const auto lastBandPass = lanesOf(bandPass);
        const auto lastLowPass = lanesOf(lowPass);
        for (int i = k; i < made; ++i)
        {
            const auto j = static_cast<std::size_t>(i);
            const auto step = static_cast<std::size_t>(i - k);
            burstOut[i] = burstScaled(lastBandPass[step], levels[4 * j]);
            rumbleOut[i] = rumbleScaled(lastLowPass[step], levels[4 * j + 2]);
        }
        return made;
    }

    void storeInto(NoiseBurst& burst, NoiseBurst& rumble) const
    {
        burstFilter.storeInto(burst.filter);
        rumbleFilter.storeInto(rumble.filter);
        burst.level = burstLevel;
        rumble.level = rumbleLevel;
    }

private:
    /** The next four samples' levels, burst then rumble in each, from `level` into `four`,
        and `level` moved past them, if all four still sound; else nothing moves. Decays are
        at most 1, so levels only fall, and the four sound when the last does: one check for
        four samples. */
    static bool fourWanted(simd::floats& level, simd::floats decay,
                           std::array<simd::floats, 4>& four)
    {
        four[0] = level;
        four[1] = four[0] * decay;
        four[2] = four[1] * decay;
        four[3] = four[2] * decay;
        if (!sounds(four[3]))
            return false;
        level = four[3] * decay;
        return true;
    }

    /** True when every lane's level still sounds. */
    static bool sounds(simd::floats level) { return xsimd::all(level > simd::floats(silentLevel)); }

    /** A level and the next three after it, in lanes. */
    static simd::floats lanesFrom(float level, float decay)
    {
        std::array<float, 4> lanes{level};
        for (std::size_t j = 1; j < lanes.size(); ++j)
            lanes[j] = lanes[j - 1] * decay;
        return simd::floats::load_unaligned(lanes.data());
    }

    /** A register's lanes, to be read one at a time. */
    static std::array<float, 4> lanesOf(simd::floats x)
    {
        std::array<float, 4> lanes;
        x.store_unaligned(lanes.data());
        return lanes;
    }

    static constexpr int maxRumbleRun = 256;
    // A run's draws, with room for the filters' steps of four, which read up to readAhead
    // samples past its end.
    static constexpr int readAhead = 4;
    using Run = std::array<float, maxRumbleRun + readAhead>;

    /** n pairs of draws, taken in turn by two parts, into one run each, with zeros after. */
    static void takeInTurn(const float* draws, int n, Run& first, Run& second)
    {
        using simd::floats;
        int k = 0;
        for (; k + simd::floatLanes <= n; k += simd::floatLanes)
        {
            const auto x0 = floats::load_unaligned(draws + 2 * k).data;
            const auto x1 = floats::load_unaligned(draws + 2 * k + 4).data;
            floats(__builtin_shufflevector(x0, x1, 0, 2, 4, 6)).store_unaligned(first.data() + k);
            floats(__builtin_shufflevector(x0, x1, 1, 3, 5, 7)).store_unaligned(second.data() + k);
        }
        for (; k < n; ++k)
        {
            const auto j = static_cast<std::size_t>(k);
            first[j] = draws[2 * j];
            second[j] = draws[2 * j + 1];
        }
        std::fill_n(first.begin() + n, readAhead, 0.0f);
        std::fill_n(second.begin() + n, readAhead, 0.0f);
    }

    SvfStepper burstFilter;
    SvfStepper rumbleFilter;
    float burstLevel;
    float rumbleLevel;
    float burstDecay;
    float rumbleDecay;
    float burstScale;
    float rumbleScale;
};

namespace
{
/** BurstAndRumble::rumbleAloneInto as a kernel table's entry, worked on copies, all in one
    function: where the level or the filter could be reached through the output pointer, each
    step would store them and load them back. */
[[gnu::flatten]] inline int rumbleAloneOn(BurstAndRumble& bursts, DrawnAhead& draws, int n,
                                          float* out, FallingLevel& alongside)
{
    BurstAndRumble worked = bursts;
    FallingLevel level = alongside;
    const int made = worked.rumbleAloneInto<TableBuild>(draws, n, out, level);
    bursts = worked;
    alongside = level;
    return made;
}
} // namespace

} // namespace sorrelin
