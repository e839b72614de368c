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

    /** Once the burst is over and while the rumble sounds: up to n samples of the rumble
        (at most a block's worth, 256) into out, calling perSample(k) for each; returns how
        many it made: n, or fewer when the rumble falls silent after the last of them. Only
        the filter's two integrators wait on each other sample by sample, beside the levels;
        the low-pass output and the scaling follow in a pass of their own. */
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

    /** While both the burst and the rumble sound: up to n samples of each (at most a block's
        worth, 256) into burstOut and rumbleOut, calling perSample(k) for each; returns how
        many it made, fewer than n when either falls silent after the last of them. Each
        sample takes the burst's draw, then the rumble's, as burst() and rumble() do. The two
        filters share a register, burst then rumble, and so do their levels; the outputs
        follow in a pass of their own. */
    template <typename PerSample>
    int bothInto(DrawnAhead& draws, int n, float* burstOut, float* rumbleOut, PerSample&& perSample)
    {
        using simd::floats;
        auto lanes = [](float a, float b, float c, float d)
        {
            const std::array<float, 4> values{a, b, c, d};
            return floats::load_unaligned(values.data());
        };
        const auto& b = burstFilter;
        const auto& r = rumbleFilter;
        const floats own = lanes(b.m11, b.m22, r.m11, r.m22);
        const floats other = lanes(b.m12, b.m21, r.m12, r.m21);
        const floats input = lanes(b.b1, b.b2, r.b1, r.b2);
        const floats decay = lanes(burstDecay, burstDecay, rumbleDecay, rumbleDecay);
        floats s = lanes(b.ic1, b.ic2, r.ic1, r.ic2);
        floats level = lanes(burstLevel, burstLevel, rumbleLevel, rumbleLevel);
        const float* noise = draws.upcoming();
        const int most = std::min({n, maxRumbleRun, draws.left() / 2});
        std::array<float, 4 * maxRumbleRun> states;
        std::array<float, 4 * maxRumbleRun> levels;
        int k = 0;
        for (; k < most && xsimd::all(level > floats(silentLevel)); ++k)
        {
            const auto j = static_cast<std::size_t>(4 * k);
            s.store_unaligned(states.data() + j);
            level.store_unaligned(levels.data() + j);
            level = level * decay;
            perSample(k);
            // This sample's two draws, the burst's in the lower lanes and the rumble's above.
            floats pair(0.0f);
            __builtin_memcpy(&pair.data, noise + 2 * k, 2 * sizeof(float));
            const floats both = xsimd::zip_lo(pair, pair);
            const floats swapped(__builtin_shufflevector(s.data, s.data, 1, 0, 3, 2));
            s = own * s + (other * swapped + input * both);
        }
        const int made = k;
        alignas(16) std::array<float, 4> last{};
        s.store_aligned(last.data());
        burstFilter.ic1 = last[0];
        burstFilter.ic2 = last[1];
        rumbleFilter.ic1 = last[2];
        rumbleFilter.ic2 = last[3];
        level.store_aligned(last.data());
        burstLevel = last[0];
        rumbleLevel = last[2];
        draws.pass(2 * made);

        // As SvfStepper::step's band-pass and low-pass, from the integrators before each step.
        const float burstScaleNow = burstScale;
        const float rumbleScaleNow = rumbleScale;
        auto burstSample = [&b, burstScaleNow](auto x, auto ic1, auto ic2, auto gain)
        {
            using V = decltype(x);
            return (V(b.a1) * ic1 + V(b.a2) * (x - ic2)) * V(burstScaleNow) * gain;
        };
        auto rumbleSample = [&r, rumbleScaleNow](auto x, auto ic1, auto ic2, auto gain)
        {
            using V = decltype(x);
            return V(rumbleScaleNow) * gain * (ic2 + V(r.a2) * ic1 + V(r.a3) * (x - ic2));
        };
        int i = 0;
        for (; i + simd::floatLanes <= made; i += simd::floatLanes)
        {
            auto four = [i](const std::array<float, 4 * maxRumbleRun>& x, floats& l0, floats& l1,
                            floats& l2, floats& l3)
            {
                const auto j = static_cast<std::size_t>(4 * i);
                l0 = floats::load_unaligned(x.data() + j);
                l1 = floats::load_unaligned(x.data() + j + 4);
                l2 = floats::load_unaligned(x.data() + j + 8);
                l3 = floats::load_unaligned(x.data() + j + 12);
                simd::transpose(l0, l1, l2, l3);
            };
            floats burst1, burst2, rumble1, rumble2, burstGain, unused, rumbleGain, unused2;
            four(states, burst1, burst2, rumble1, rumble2);
            four(levels, burstGain, unused, rumbleGain, unused2);
            const auto x0 = floats::load_unaligned(noise + 2 * i).data;
            const auto x1 = floats::load_unaligned(noise + 2 * i + 4).data;
            const floats burstNoise(__builtin_shufflevector(x0, x1, 0, 2, 4, 6));
            const floats rumbleNoise(__builtin_shufflevector(x0, x1, 1, 3, 5, 7));
            burstSample(burstNoise, burst1, burst2, burstGain).store_unaligned(burstOut + i);
            rumbleSample(rumbleNoise, rumble1, rumble2, rumbleGain).store_unaligned(rumbleOut + i);
        }
        for (; i < made; ++i)
        {
            const auto j = static_cast<std::size_t>(4 * i);
            burstOut[i] = burstSample(noise[2 * i], states[j], states[j + 1], levels[j]);
            rumbleOut[i] =
                rumbleSample(noise[2 * i + 1], states[j + 2], states[j + 3], levels[j + 2]);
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
