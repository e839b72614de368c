#pragma once

#include "engine/RandomGenerator.h"
#include "engine/Voice.h"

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

    void storeInto(NoiseBurst& burst, NoiseBurst& rumble) const
    {
        burstFilter.storeInto(burst.filter);
        rumbleFilter.storeInto(rumble.filter);
        burst.level = burstLevel;
        rumble.level = rumbleLevel;
    }

private:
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
