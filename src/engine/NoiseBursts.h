#pragma once

#include "engine/RandomGenerator.h"
#include "engine/Simd.h"
#include "engine/Voice.h"

#include <algorithm>
#include <array>

namespace sorrelin
{

/** A block renderer's noise, drawn ahead in one go so that the per-sample loop does not wait
    on the generator: `most` values, as many as the block could use. When done, the generator
    stands just after the values actually taken, as if each had been drawn in turn. */
class DrawnAhead
{
public:
    DrawnAhead(RandomGenerator& generator, int most)
        : random(generator)
        , start(generator)
    {
        random.fillWhite(values.data(), most);
    }

    DrawnAhead(const DrawnAhead&) = delete;
    DrawnAhead& operator=(const DrawnAhead&) = delete;

    ~DrawnAhead()
    {
        random = start;
        random.skip(taken);
    }

    float next() { return values[static_cast<std::size_t>(taken++)]; }

    /** Counts n more draws as taken, for samples that draw but have no use for the values. */
    void pass(int n) { taken += n; }

    /** The values the next draws will take, for a caller that takes them in bulk. */
    const float* upcoming() const { return values.data() + taken; }

    /** How many values are drawn ahead and not yet taken. */
    int left() const { return static_cast<int>(values.size()) - taken; }

private:
    RandomGenerator& random;
    const RandomGenerator start;
    std::array<float, 512> values;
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

    /** Once the burst is over and while the rumble sounds: up to n samples of the rumble,
        each handed on as perSample(k, rumble), in a loop with nothing else to decide. Returns
        how many it made: n, or fewer when the rumble falls silent after the last of them. */
    template <typename PerSample>
    int rumbleAlone(DrawnAhead& draws, int n, PerSample&& perSample)
    {
        int k = 0;
        while (k < n && rumbleSounds())
        {
            perSample(k, rumbleScale * rumbleLevel * rumbleFilter.step(draws.next()).lowPass);
            rumbleLevel *= rumbleDecay;
            ++k;
        }
        return k;
    }

    /** The same samples as rumbleAlone, into out, at most a block's worth (256); perSample(k)
        is called for each. Only the filter's two integrators wait on each other sample by
        sample, beside the levels; the low-pass output and the scaling follow in a pass of
        their own. */
    template <typename PerSample>
    int rumbleAloneInto(DrawnAhead& draws, int n, float* out, PerSample&& perSample)
    {
        std::array<float, maxRumbleRun> levels;
        std::array<float, 2 * maxRumbleRun> states;
        const float* noise = draws.upcoming();
        float level = rumbleLevel;
        const float decay = rumbleDecay;
        const int made =
            rumbleFilter.runWhile(noise, states.data(), std::min({n, maxRumbleRun, draws.left()}),
                                  [&](int k)
                                  {
                                      if (!(level > silentLevel))
                                          return false;
                                      levels[static_cast<std::size_t>(k)] = level;
                                      level *= decay;
                                      perSample(k);
                                      return true;
                                  });
        rumbleLevel = level;
        draws.pass(made);
        const float a2 = rumbleFilter.a2;
        const float a3 = rumbleFilter.a3;
        const float scale = rumbleScale;
        // As SvfStepper::step's low-pass, from the integrators before each step.
        auto sample = [a2, a3, scale](auto x, auto ic1, auto ic2, auto gain)
        {
            using V = decltype(x);
            const V lowPass = ic2 + V(a2) * ic1 + V(a3) * (x - ic2);
            return V(scale) * gain * lowPass;
        };
        int k = 0;
        for (; k + simd::floatLanes <= made; k += simd::floatLanes)
        {
            const auto first = simd::floats::load_unaligned(states.data() + 2 * k).data;
            const auto second = simd::floats::load_unaligned(states.data() + 2 * k + 4).data;
            const simd::floats ic1(__builtin_shufflevector(first, second, 0, 2, 4, 6));
            const simd::floats ic2(__builtin_shufflevector(first, second, 1, 3, 5, 7));
            sample(simd::floats::load_unaligned(noise + k), ic1, ic2,
                   simd::floats::load_unaligned(levels.data() + k))
                .store_unaligned(out + k);
        }
        for (; k < made; ++k)
        {
            const auto j = static_cast<std::size_t>(k);
            out[k] = sample(noise[k], states[2 * j], states[2 * j + 1], levels[j]);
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
    static constexpr int maxRumbleRun = 256;

    SvfStepper burstFilter;
    SvfStepper rumbleFilter;
    float burstLevel;
    float rumbleLevel;
    float burstDecay;
    float rumbleDecay;
    float burstScale;
    float rumbleScale;
};

} // namespace sorrelin
