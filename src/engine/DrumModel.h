#pragma once

#include "engine/FastMath.h"
#include "engine/NoiseBursts.h"
#include "engine/RandomGenerator.h"
#include "engine/SoundValues.h"
#include "engine/Voice.h"

namespace sorrelin
{

/** The skin drums: six stretched partials, a stick-noise burst, a rumble and a pitch drop. */
void setupDrumVoice(Voice& voice, const HitSetup& hit);

/** The wooden click: two partials and a very short noise burst. */
void setupKachiVoice(Voice& voice, const HitSetup& hit);

/** Switches a voice's partials to rotating phasors once their frequencies are fixed. */
void startPhasors(Voice& voice);

/** Sets partial j's phasor from its phase, rotating by `increment` cycles per sample. */
void setPhasor(Voice& voice, std::size_t j, float increment);

/** The sums of an Impact voice's four rotating metal partials (1 to 4) over the next n
    samples, the same as its per-sample routine; sums needs room for n + 3 values. The phasors
    stay where they are. */
void metalPartialSums(const Voice& voice, float* sums, int n);

/** Moves the metal partials' phasors and gains on by n samples. */
void advanceMetalPartials(Voice& voice, int n);

/** One sample of the partial sum from the phasors; then every phasor rotates and every
    partial decays. Partial 0's level is kept as well: it decides when the voice ends. */
inline float phasorPartialSum(Voice& v)
{
    double sum = 0.0;
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        const double s = v.phasorSin[j];
        const double c = v.phasorCos[j];
        sum += s * v.partialGain[j];
        v.phasorSin[j] = s * v.rotationCos[j] + c * v.rotationSin[j];
        v.phasorCos[j] = c * v.rotationCos[j] - s * v.rotationSin[j];
        v.partialGain[j] *= v.partialDecay[j];
    }
    v.level[0] *= v.decay[0];
    return static_cast<float>(sum);
}

/** True from voice time t on, when the pitch drop is over and the partials keep their
    frequencies. */
inline bool drumPitchSettledAt(const Voice& v, int t)
{
    return v.dropSemitones <= 0.0f || static_cast<float>(t) >= v.dropSamples;
}

inline bool drumPitchSettled(const Voice& v)
{
    return drumPitchSettledAt(v, v.age);
}

/** True from voice time t on when only the partials sound: the pitch has settled and the
    attack ramp, the stick noise and the rumble are over. */
inline bool drumPartialsOnlyAt(const Voice& v, int t)
{
    return drumPitchSettledAt(v, t) && t >= v.attackSamples && !(v.noiseLevel > silentLevel) &&
           (v.rumbleAmount <= 0.0f || !(v.rumbleLevel > silentLevel));
}

inline bool drumPartialsOnly(const Voice& v)
{
    return drumPartialsOnlyAt(v, v.age);
}

/** Starts the last stage of a drum, where only its partials ring: partial 0's level goes on
    in double precision from where it stands. */
inline void enterPartialsOnly(Voice& v)
{
    v.partialsOnly = true;
    v.tailLevel = static_cast<double>(v.level[0]);
}

/** The per-sample routine shared by the Drum and Kachi models, at voice time t. */
inline VoiceSample drumSample(Voice& v, int t, RandomGenerator& random)
{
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
    if (v.rotating)
    {
        sum = phasorPartialSum(v);
    }
    else
    {
        for (std::size_t j = 0; j < static_cast<std::size_t>(v.audiblePartials); ++j)
        {
            sum += fastmath::sinCycles(v.phase[j]) * v.level[j] * v.amplitude[j];
            v.phase[j] += pitchFactor * v.increment[j];
            if (v.phase[j] >= 1.0)
                v.phase[j] -= 1.0;
            v.level[j] *= v.decay[j];
        }
    }

    const float noise = noiseBurstSample(v, random);
    // A drum with no rumble draws no rumble noise at all.
    const float rumble = v.rumbleAmount > 0.0f ? rumbleSample(v, random) : 0.0f;

    const float ramped =
        t < v.attackSamples ? sum * time / static_cast<float>(v.attackSamples) : sum;
    const float y = fastmath::tanh(1.2f * (noise + ramped + rumble));

    if (v.partialsOnly)
    {
        v.tailLevel *= static_cast<double>(v.decay[0]);
        return {y, y, v.tailLevel < silentLevel};
    }
    const bool finished = v.level[0] < silentLevel && !(v.noiseLevel > silentLevel) &&
                          (v.rumbleAmount <= 0.0f || !(v.rumbleLevel > silentLevel));
    return {y, y, finished};
}

/** Renders n samples of a Drum or Kachi voice into its sound's buffers: its delay, then the
    model with its release and pan, until it finishes. The same as the per-sample routine run
    sample by sample; the partials, the shaping and the output go a block at a time. */
void renderDrumVoice(Voice& voice, float* left, float* right, int n, RandomGenerator& random);

/** Renders up to n samples of a voice that is down to its partials, with its release and
    pan, the same as the per-sample routine but without a sine per partial and sample. */
void renderDrumPartials(Voice& voice, float* left, float* right, int n);

} // namespace sorrelin
