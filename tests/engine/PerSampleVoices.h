#pragma once

// The voice models written sample by sample, the way they are described: the oracle the
// engine's block renderers are checked against. Nothing here is fast; it is meant to be read.

#include "engine/DrumModel.h"
#include "engine/ImpactModel.h"
#include "engine/RandomGenerator.h"
#include "engine/Svf.h"
#include "engine/SwellModel.h"
#include "engine/Voice.h"
#include "simd/FastMath.h"

#include <cmath>
#include <variant>

namespace sorrelin::oracle
{

/** One step of the filter in its textbook form, which the chain's filters compute lane by
    lane. */
inline SvfOutput stepSvf(SvfCoefficients& f, float x)
{
    const float d = x - f.ic2eq;
    const float bp = f.a1 * f.ic1eq + f.a2 * d;
    const float lp = f.ic2eq + f.a2 * f.ic1eq + f.a3 * d;
    f.ic1eq = 2.0f * bp - f.ic1eq;
    f.ic2eq = 2.0f * lp - f.ic2eq;
    return {bp, lp};
}

/** One step of the filter in SvfStepper's arithmetic, on the coefficients' own state, so that
    the oracle and the block renderers, which keep a stepper in registers, round alike. */
inline SvfOutput stepSvfMatrix(SvfCoefficients& f, float x)
{
    SvfStepper stepper(f);
    const auto out = stepper.step(x);
    stepper.storeInto(f);
    return out;
}

/** One sample of a voice's band-passed noise burst (the stick, or the Impact's crack), drawing
    white noise only while the burst is still audible. */
inline float noiseBurstSample(NoiseBurst& burst, RandomGenerator& random)
{
    if (!(burst.level > silentLevel))
        return 0.0f;
    const auto out = stepSvfMatrix(burst.filter, random.white());
    const float y = out.bandPass * (burst.filter.k * burst.amount * 2.0f) * burst.level;
    burst.level *= burst.decay;
    return y;
}

/** One sample of a voice's low-passed rumble, drawing only while it is still audible. */
inline float rumbleSample(NoiseBurst& rumble, RandomGenerator& random)
{
    if (!(rumble.level > silentLevel))
        return 0.0f;
    const auto out = stepSvfMatrix(rumble.filter, random.white());
    const float y = (rumble.amount * 3.0f) * rumble.level * out.lowPass;
    rumble.level *= rumble.decay;
    return y;
}

/** One sample of the partial sum from the phasors; then every phasor rotates and every
    partial decays. Partial 0's level is kept as well: it decides when the voice ends. */
inline float phasorPartialSum(Partials& v)
{
    double sum = 0.0;
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        const double s = v.phasorSin[j];
        const double c = v.phasorCos[j];
        sum += s * v.gain[j];
        v.phasorSin[j] = s * v.rotationCos[j] + c * v.rotationSin[j];
        v.phasorCos[j] = c * v.rotationCos[j] - s * v.rotationSin[j];
        v.gain[j] *= v.gainDecay[j];
    }
    v.level[0] *= v.decay[0];
    return static_cast<float>(sum);
}

/** The Drum and Kachi models at voice time t. */
inline VoiceSample drumSample(Voice& voice, int t, RandomGenerator& random)
{
    auto& v = std::get<DrumVoice>(voice.state);
    auto& p = v.partials;
    if (!v.partialsOnly && drumPartialsOnlyAt(v, t))
        enterPartialsOnly(v);

    const auto time = static_cast<float>(t);
    float pitchFactor = 1.0f;
    if (v.dropSemitones > 0.0f && time < v.dropSamples)
    {
        const float remaining = 1.0f - time / v.dropSamples;
        pitchFactor = static_cast<float>(
            fastmath::exp2(static_cast<double>(remaining * remaining * v.dropSemitones / 12.0f)));
    }

    float sum = 0.0f;
    if (p.rotating)
    {
        sum = phasorPartialSum(p);
    }
    else
    {
        for (std::size_t j = 0; j < static_cast<std::size_t>(p.audible); ++j)
        {
            sum += fastmath::sinCycles(p.phase[j]) * p.level[j] * p.amplitude[j];
            p.phase[j] += pitchFactor * p.increment[j];
            if (p.phase[j] >= 1.0)
                p.phase[j] -= 1.0;
            p.level[j] *= p.decay[j];
        }
    }

    const float noise = noiseBurstSample(v.stick, random);
    // A drum with no rumble draws no rumble noise at all.
    const float rumble = v.rumble.amount > 0.0f ? rumbleSample(v.rumble, random) : 0.0f;

    const float ramped =
        t < v.attackSamples ? sum * time / static_cast<float>(v.attackSamples) : sum;
    const float y = fastmath::tanh(1.2f * (noise + ramped + rumble));

    if (v.partialsOnly)
    {
        v.tailLevel *= static_cast<double>(p.decay[0]);
        return {y, y, v.tailLevel < silentLevel};
    }
    const bool finished = p.level[0] < silentLevel && !(v.stick.level > silentLevel) &&
                          (v.rumble.amount <= 0.0f || !(v.rumble.level > silentLevel));
    return {y, y, finished};
}

/** Moves the phase of a boom on by its sample at voice time t: its pitch falls from
    glideStart to glideEnd cycles per sample over glideSamples, along (1 - t / glideSamples)^2,
    then holds. */
inline void advanceBoomPhase(Boom& v, int t)
{
    const float c = 1.0f - std::min(static_cast<float>(t) / v.glideSamples, 1.0f);
    v.phase += (v.glideStart - v.glideEnd) * c * c + v.glideEnd;
    if (v.phase >= 1.0)
        v.phase -= 1.0;
}

/** The Impact model at voice time t. */
inline VoiceSample impactSample(Voice& voice, int t, RandomGenerator& random)
{
    auto& v = std::get<ImpactVoice>(voice.state);
    auto& m = v.metal;
    advanceBoomPhase(v.boom, t);

    const float envelope = v.boom.level;
    v.boom.level *= v.boom.decay;

    const double phase = v.boom.phase;
    const float boom = (fastmath::sinCycles(phase) + 0.35f * fastmath::sinCycles(2.0 * phase) +
                        0.18f * fastmath::sinCycles(3.0 * phase)) *
                       envelope * v.subAmount;

    float metal = 0.0f;
    for (std::size_t j = 0; j < static_cast<std::size_t>(m.audible); ++j)
    {
        metal += fastmath::sinCycles(m.phase[j]) * m.level[j] * m.amplitude[j];
        m.phase[j] += m.increment[j];
        if (m.phase[j] >= 1.0)
            m.phase[j] -= 1.0;
        m.level[j] *= m.decay[j];
    }
    if (m.audible < 1)
        m.level[0] *= m.decay[0]; // still decides when the voice ends

    const float crack = noiseBurstSample(v.crack, random);
    // The rumble draws its noise until it has decayed, even with Sub at 0.
    const float rumble = rumbleSample(v.rumble, random);

    const float y = fastmath::tanh(1.3f * (metal + boom + crack + rumble));
    const bool finished = v.boom.level < silentLevel && !(v.crack.level > silentLevel) &&
                          !(v.rumble.level > silentLevel) && m.level[0] < silentLevel;
    // The metal sits wider than the boom.
    return {y + 0.3f * metal, y - 0.3f * metal, finished};
}

/** The noise bands' cutoff at rise shape x: from 250 Hz up to the Tone's cutoff. */
inline float riseCutoffAt(const SwellVoice& v, float x)
{
    return 250.0f * fastmath::exp2f(x * fastmath::log2f(v.riseCutoff / 250.0f));
}

/** The rising tone's pitch factor at rise shape x: two octaves over the rise. */
inline float riserSweep(const SwellVoice& v, float x)
{
    const auto ratio = static_cast<double>(v.riserEndHz / v.riserStartHz);
    return ratio == 4.0 ? fastmath::exp2f(2.0f * x) : static_cast<float>(std::pow(ratio, x));
}

/** One sample of the Swell's rise at shape x: two noise bands whose cutoffs follow the rise
    every 16 samples, and a rising tone. */
inline void swellRiseStep(SwellVoice& v, int t, float x, float sampleRate, RandomGenerator& random,
                          VoiceSample& out)
{
    if (t % 16 == 0)
    {
        const float cutoff = riseCutoffAt(v, x);
        setSvf(v.lowerBand, cutoff, sampleRate, 1.2f);
        setSvf(v.upperBand, 1.1f * cutoff, sampleRate, 1.2f);
    }
    const float band3 = stepSvfMatrix(v.lowerBand, random.white()).bandPass;
    const float band4 = stepSvfMatrix(v.upperBand, random.white()).bandPass;

    const float sweep = riserSweep(v, x);
    v.riserPhase += v.riserStartHz * sweep / sampleRate;
    if (v.riserPhase >= 1.0)
        v.riserPhase -= 1.0;
    const float tone = fastmath::sinCyclesFloat(v.riserPhase) * x * v.riserAmount;

    const float a = band4 * v.upperBand.k * x;
    const float b = band3 * v.lowerBand.k * 1.6f * x;
    out.left += a + b + tone;
    out.right += b - a + tone; // the second band only widens the image
}

/** One sample of the Swell's landing hit at hit time h; true when the hit has finished. Every
    sample draws, whether its noise is still audible or not. */
inline bool swellHitStep(SwellVoice& v, int h, RandomGenerator& random, VoiceSample& out)
{
    advanceBoomPhase(v.boom, h);

    const float envelope = v.boom.level;
    v.boom.level *= v.boom.decay;
    const float q = v.hitNoise.level;
    v.hitNoise.level *= v.hitNoise.decay;
    float n = 0.0f;
    if (q > inaudibleNoise)
        n = stepSvfMatrix(v.hitNoise.filter, random.white()).bandPass * v.hitNoise.filter.k;
    else
        random.white();

    if (v.hitAmount > 0.0f)
    {
        const float y =
            fastmath::tanh(1.3f * (fastmath::sinCycles(v.boom.phase) * envelope + 1.5f * q * n)) *
            v.hitAmount;
        out.left += y;
        out.right += y;
    }
    return v.hitAmount <= 0.0f || (v.boom.level < silentLevel && v.hitNoise.level < silentLevel);
}

/** The Swell model at voice time t: the rise, then the landing hit; reversed, the hit starts
    at once under the falling rise. */
inline VoiceSample swellSample(Voice& voice, int t, float sampleRate, RandomGenerator& random)
{
    auto& v = std::get<SwellVoice>(voice.state);
    VoiceSample out;
    const float progress = static_cast<float>(t) / static_cast<float>(v.riseSamples);
    if (!v.reverse)
    {
        if (t < v.riseSamples)
            swellRiseStep(v, t, fastmath::powUnit(progress, v.riseCurve), sampleRate, random, out);
        else
            out.finished = swellHitStep(v, t - v.riseSamples, random, out);
        return out;
    }

    if (t < v.riseSamples)
        swellRiseStep(v, t, fastmath::powUnit(1.0f - progress, v.riseCurve), sampleRate, random,
                      out);
    const bool hitDone = swellHitStep(v, t, random, out);
    out.finished = hitDone && t >= v.riseSamples;
    return out;
}

/** One voice's next sample through its model, then its release and gain; the voice ends with
    its model or its release. Returns the left and right output. */
inline VoiceSample releasedSample(Voice& v, float sampleRate, RandomGenerator& random)
{
    const int t = v.age++;
    VoiceSample s;
    switch (static_cast<SoundModel>(v.model))
    {
    case SoundModel::Drum:
    case SoundModel::Kachi:
        s = drumSample(v, t, random);
        break;
    case SoundModel::Impact:
        s = impactSample(v, t, random);
        break;
    case SoundModel::Swell:
        s = swellSample(v, t, sampleRate, random);
        break;
    }
    const float r = v.releaseLevel;
    v.releaseLevel = r * v.releaseFactor;
    if (s.finished || v.releaseLevel < silentLevel)
        v.active = false;
    return {r * v.gain * s.left * v.gainLeft, r * v.gain * s.right * v.gainRight, !v.active};
}

} // namespace sorrelin::oracle
