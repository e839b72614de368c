#pragma once

#include "engine/Boom.h"
#include "engine/FastMath.h"
#include "engine/RandomGenerator.h"
#include "engine/SoundValues.h"
#include "engine/Voice.h"

#include <cmath>

namespace sorrelin
{

/** Beats of rise for each Length choice: 1 beat, 2 beats, 1 bar, 2 bars, 4 bars. */
int swellBeats(float lengthChoice);

/** The tempo-synced riser: two sweeping noise bands and a rising tone over the Length, landing
    on a boom (or, reversed, starting with it). The tempo at the note-on fixes the length. */
void setupSwellVoice(Voice& voice, const HitSetup& hit);

namespace swell
{

/** The noise bands' cutoff at rise shape x: from 250 Hz up to the Tone's cutoff. */
inline float riseCutoffAt(const Voice& v, float x)
{
    return 250.0f * fastmath::exp2f(x * fastmath::log2f(v.riseCutoff / 250.0f));
}

/** The rising tone's pitch factor at rise shape x: two octaves over the rise. */
inline float riserSweep(const Voice& v, float x)
{
    const auto ratio = static_cast<double>(v.riserEndHz / v.riserStartHz);
    return ratio == 4.0 ? fastmath::exp2f(2.0f * x) : static_cast<float>(std::pow(ratio, x));
}

inline void riseStep(Voice& v, int t, float x, float sampleRate, RandomGenerator& random,
                     VoiceSample& out)
{
    if (t % 16 == 0)
    {
        const float cutoff = riseCutoffAt(v, x);
        setSvf(v.filter3, cutoff, sampleRate, 1.2f);
        setSvf(v.filter4, 1.1f * cutoff, sampleRate, 1.2f);
    }
    const float band3 = stepSvfMatrix(v.filter3, random.white()).bandPass;
    const float band4 = stepSvfMatrix(v.filter4, random.white()).bandPass;

    const float sweep = riserSweep(v, x);
    v.phase[1] += v.riserStartHz * sweep / sampleRate;
    if (v.phase[1] >= 1.0)
        v.phase[1] -= 1.0;
    const float tone = fastmath::sinCyclesFloat(v.phase[1]) * x * v.riserAmount;

    const float a = band4 * v.filter4.k * x;
    const float b = band3 * v.filter3.k * 1.6f * x;
    out.left += a + b + tone;
    out.right += b - a + tone; // the second band only widens the image
}

/** Returns true when the landing hit has finished. */
inline bool hitStep(Voice& v, int h, RandomGenerator& random, VoiceSample& out)
{
    advanceBoomPhase(v, h);

    const float envelope = v.level[0];
    v.level[0] *= v.decay[0];
    const float q = v.noiseLevel;
    v.noiseLevel *= v.noiseDecay;
    float n = 0.0f;
    if (q > inaudibleNoise)
        n = stepSvfMatrix(v.filter1, random.white()).bandPass * v.filter1.k;
    else
        random.white();

    if (v.hitAmount > 0.0f)
    {
        const float y =
            fastmath::tanh(1.3f * (fastmath::sinCycles(v.phase[0]) * envelope + 1.5f * q * n)) *
            v.hitAmount;
        out.left += y;
        out.right += y;
    }
    return v.hitAmount <= 0.0f || (v.level[0] < silentLevel && v.noiseLevel < silentLevel);
}

/** How far the rise has come: progress 0..1 bent by the Rise curve. */
inline float shaped(float progress, float curve)
{
    return fastmath::powUnit(progress, curve);
}

} // namespace swell

/** Swell per-sample routine at voice time t. */
inline VoiceSample swellSample(Voice& v, int t, float sampleRate, RandomGenerator& random)
{
    VoiceSample out;
    const float progress = static_cast<float>(t) / static_cast<float>(v.riseSamples);
    if (!v.reverse)
    {
        if (t < v.riseSamples)
            swell::riseStep(v, t, swell::shaped(progress, v.riseCurve), sampleRate, random, out);
        else
            out.finished = swell::hitStep(v, t - v.riseSamples, random, out);
        return out;
    }

    if (t < v.riseSamples)
        swell::riseStep(v, t, swell::shaped(1.0f - progress, v.riseCurve), sampleRate, random, out);
    const bool hitDone = swell::hitStep(v, t, random, out);
    out.finished = hitDone && t >= v.riseSamples;
    return out;
}

/** Renders n samples of a Swell voice with its delay, release and pan: the same as
    swellSample run sample by sample, with the rise's pitch curve, sweep and tone computed a
    block at a time. */
void renderSwellVoice(Voice& voice, float* left, float* right, int n, float sampleRate,
                      RandomGenerator& random);

} // namespace sorrelin
