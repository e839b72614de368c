// The Swell's landing hit: its boom, gliding then held, and its filtered noise.

#include "engine/Boom.h"
#include "engine/FastBlocks.h"
#include "engine/Kernels.h"
#include "engine/NoiseBursts.h"
#include "engine/SwellKernels.h"
#include "engine/SwellModel.h"
#include "simd/Simd.h"

namespace sorrelin
{

namespace
{

using simd::floats;

/** The landing boom's sine for n samples from hit time h0: while its pitch still falls, from
    its phase, then from its phasor once its pitch holds. */
void boomSines(SwellVoice& v, int h0, int n, float* sine)
{
    std::array<double, swellChunk> phases;
    const int gliding = fallingBoomPhases(v.boom, h0, n, phases.data());
    fastmath::sinCyclesOf(phases.data(), sine, gliding);
    if (gliding == n)
        return;
    if (!v.boom.rotating)
        startBoomPhasor(v.boom);
    kernels().boomSines(v.boom.phasor, n - gliding, sine + gliding);
}

/** A hit without level makes no sound, so only its length counts, and with it its draws: up
    to n silent samples into `out`. */
int silentHit(int n, bool mayEnd, float* out, bool& finished)
{
    const int samples = mayEnd ? std::min(n, 1) : n;
    finished = mayEnd && samples > 0;
    std::fill_n(out, samples, 0.0f);
    return samples;
}

/** The landing hit's noise filtered four samples a step while it stays audible through all
    four and the hit does not end before their last, from the first of n samples and the draws
    `noise` on, each sample's boom and noise summed into `shaped`. The envelopes still fall a
    sample at a time; the filter's lanes start from its state and run only while their steps
    read draws of the block. Returns the samples it made. */
int hitNoiseInFours(SvfStepper& filter, float gain, BoomLevels& levels, int n, bool mayEnd,
                    const float* noise, const float* sine, float* shaped, bool& finished)
{
    int count = 0;
    if (count + 7 > n)
        return 0;
    SvfFourPhases lanes(filter, noise + count);
    while (count + 7 <= n && !finished)
    {
        BoomLevels next = levels;
        const auto envelope = next.boom.next<4>();
        const auto q = next.other.next<4>();
        // Falling, the levels before the last sample are the least of the four's.
        if (!(q[3] > inaudibleNoise) || (mayEnd && BoomLevels{{envelope[3]}, {q[3]}}.silent()))
            break;
        levels = next;
        const auto k = static_cast<std::size_t>(count);
        const floats drawn = floats::load_unaligned(noise + k);
        const floats band = filter.bandPassFrom(drawn, lanes.ic1, lanes.ic2);
        const floats filtered =
            floats(1.5f) * floats::load_unaligned(q.data()) * (band * floats(gain));
        swell::landingSum(floats::load_unaligned(sine + k), floats::load_unaligned(envelope.data()),
                          filtered)
            .store_unaligned(shaped + k);
        lanes.advance(noise + k);
        count += 4;
        finished = mayEnd && levels.silent();
    }
    lanes.storeInto(filter, 0);
    return count;
}

/** Up to n samples of the landing hit's sums of boom and noise from hit time h0 on into
    `shaped`, not yet saturated; returns how many it made, and whether the last sample
    finished the hit (only when it may end there). Every sample takes one draw, `noise` for
    each; while the noise is audible they are filtered in one loop with the envelopes so that
    their feedback delays overlap; after that the boom's envelope runs alone, and the draws
    are only counted. */
int hitSums(SwellVoice& v, int h0, int n, bool mayEnd, const float* noise, float* shaped,
            bool& finished)
{
    std::array<float, swellChunk> sine;
    boomSines(v, h0, n, sine.data());

    // Each sample's sum of boom and noise; without the noise, first the boom's envelope.
    BoomLevels levels{{v.boom.level, v.boom.decay}, {v.hitNoise.level, v.hitNoise.decay}};
    int count = 0;
    if (levels.other.level > inaudibleNoise)
    {
        SvfStepper filter(v.hitNoise.filter);
        const float gain = v.hitNoise.filter.k;
        count =
            hitNoiseInFours(filter, gain, levels, n, mayEnd, noise, sine.data(), shaped, finished);
        while (count < n && !finished && levels.other.level > inaudibleNoise)
        {
            const auto k = static_cast<std::size_t>(count);
            const float q = levels.other.step();
            const float envelope = levels.boom.step();
            const float filtered = 1.5f * q * (filter.step(noise[k]).bandPass * gain);
            shaped[k] = swell::landingSum(sine[k], envelope, filtered);
            ++count;
            finished = mayEnd && levels.silent();
        }
        filter.storeInto(v.hitNoise.filter);
    }
    // The noise has died away under both its thresholds, where falling further changes
    // nothing, so only the boom's envelope runs on, each sample's boom shaped from it.
    if (!finished && count < n)
    {
        std::array<float, swellChunk> envelope;
        const int made = levels.boom.fallThroughEnd(n - count, envelope.data(), mayEnd);
        finished = mayEnd && !levels.boom.sounds();
        for (int j = 0; j < made; ++j)
            shaped[count + j] = swell::landingSum(sine[static_cast<std::size_t>(count + j)],
                                                  envelope[static_cast<std::size_t>(j)], 0.0f);
        count += made;
    }
    v.boom.level = levels.boom.level;
    v.hitNoise.level = levels.other.level;
    return count;
}

/** Whether the landing boom rings alone at hit time h0, its noise died away and its pitch
    held. */
bool boomRingsAlone(const SwellVoice& v, int h0)
{
    return !(v.hitNoise.level > inaudibleNoise) && !(static_cast<float>(h0) < v.boom.glideSamples);
}

} // namespace

namespace swell
{

int hitSamples(SwellVoice& v, int h0, int n, bool mayEnd, const float* noise, float* hit,
               bool& finished)
{
    if (v.hitAmount <= 0.0f)
        return silentHit(n, mayEnd, hit, finished);
    int count = 0;
    if (boomRingsAlone(v, h0) && n > 0)
    {
        if (!v.boom.rotating)
            startBoomPhasor(v.boom);
        count = kernels().heldBoom(v.boom, mayEnd, n, hit, finished);
    }
    else
        count = hitSums(v, h0, n, mayEnd, noise, hit, finished);

    kernels().scaledTanhInPlace(hit, count, 1.0f, v.hitAmount);
    return count;
}

int landingHit(SwellVoice& v, int h0, int n, RandomGenerator& random, float* out, float* copy,
               bool& finished)
{
    DrawnAhead draws(random, v.hitNoise.level > inaudibleNoise ? n : 0);
    const int samples = hitSamples(v, h0, n, true, draws.upcoming(), out, finished);
    draws.pass(samples);
    if (copy != nullptr)
        std::copy_n(out, samples, copy);
    return samples;
}

} // namespace swell

} // namespace sorrelin
