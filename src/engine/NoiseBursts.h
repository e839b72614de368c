#pragma once

#include "engine/RandomGenerator.h"
#include "engine/Voice.h"

#include <array>

namespace sorrelin
{

/** One sample of a voice's band-passed noise burst (the stick, or the Impact's crack), drawing
    white noise only while the burst is still audible. */
inline float noiseBurstSample(Voice& v, RandomGenerator& random)
{
    if (!(v.noiseLevel > silentLevel))
        return 0.0f;
    const auto out = stepSvfMatrix(v.filter1, random.white());
    const float y = out.bandPass * (v.filter1.k * v.noiseAmount * 2.0f) * v.noiseLevel;
    v.noiseLevel *= v.noiseDecay;
    return y;
}

/** One sample of a voice's low-passed rumble, drawing only while it is still audible. */
inline float rumbleSample(Voice& v, RandomGenerator& random)
{
    if (!(v.rumbleLevel > silentLevel))
        return 0.0f;
    const auto out = stepSvfMatrix(v.filter2, random.white());
    const float y = (v.rumbleAmount * 3.0f) * v.rumbleLevel * out.lowPass;
    v.rumbleLevel *= v.rumbleDecay;
    return y;
}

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

private:
    RandomGenerator& random;
    const RandomGenerator start;
    std::array<float, 512> values;
    int taken = 0;
};

/** Draws a block of `samples` of a burst and a rumble can take: two a sample while both are
    still audible, else one, or none. */
inline int mostDraws(const Voice& v, bool rumbling, int samples)
{
    const int parts =
        (v.noiseLevel > silentLevel ? 1 : 0) + (rumbling && v.rumbleLevel > silentLevel ? 1 : 0);
    return parts * samples;
}

/** A voice's stick (or crack) burst and its rumble, worked sample by sample with their
    filters and levels in registers: the same samples as noiseBurstSample and rumbleSample. */
class BurstAndRumble
{
public:
    explicit BurstAndRumble(const Voice& v)
        : burstFilter(v.filter1)
        , rumbleFilter(v.filter2)
        , burstLevel(v.noiseLevel)
        , rumbleLevel(v.rumbleLevel)
        , burstDecay(v.noiseDecay)
        , rumbleDecay(v.rumbleDecay)
        , burstScale(v.filter1.k * v.noiseAmount * 2.0f)
        , rumbleScale(v.rumbleAmount * 3.0f)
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

    void storeInto(Voice& v) const
    {
        burstFilter.storeInto(v.filter1);
        rumbleFilter.storeInto(v.filter2);
        v.noiseLevel = burstLevel;
        v.rumbleLevel = rumbleLevel;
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
