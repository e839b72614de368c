#pragma once

#include "engine/FastMath.h"
#include "engine/RandomGenerator.h"
#include "engine/SoundValues.h"
#include "engine/Voice.h"

namespace sorrelin
{

/** The skin drums: six stretched partials, a stick-noise burst, a rumble and a pitch drop. */
void setupDrumVoice(Voice& voice, const HitSetup& hit);

/** The wooden click: two partials and a very short noise burst. */
void setupKachiVoice(Voice& voice, const HitSetup& hit);

/** The per-sample routine shared by the Drum and Kachi models, at voice time t. */
inline VoiceSample drumSample(Voice& v, int t, RandomGenerator& random)
{
    const auto time = static_cast<float>(t);
    float pitchFactor = 1.0f;
    if (v.dropSemitones > 0.0f && time < v.dropSamples)
    {
        const float remaining = 1.0f - time / v.dropSamples;
        pitchFactor = static_cast<float>(
            fastmath::exp2(static_cast<double>(remaining * remaining * v.dropSemitones / 12.0f)));
    }

    float sum = 0.0f;
    for (std::size_t j = 0; j < static_cast<std::size_t>(v.audiblePartials); ++j)
    {
        sum += fastmath::sinCycles(v.phase[j]) * v.level[j] * v.amplitude[j];
        v.phase[j] += pitchFactor * v.increment[j];
        if (v.phase[j] >= 1.0)
            v.phase[j] -= 1.0;
        v.level[j] *= v.decay[j];
    }

    float noise = 0.0f;
    if (v.noiseLevel > silentLevel)
    {
        const auto out = stepSvf(v.filter1, random.white());
        noise = out.bandPass * v.filter1.k * v.noiseAmount * 2.0f * v.noiseLevel;
        v.noiseLevel *= v.noiseDecay;
    }

    float rumble = 0.0f;
    if (v.rumbleAmount > 0.0f && v.rumbleLevel > silentLevel)
    {
        const auto out = stepSvf(v.filter2, random.white());
        rumble = v.rumbleAmount * 3.0f * v.rumbleLevel * out.lowPass;
        v.rumbleLevel *= v.rumbleDecay;
    }

    const float ramped =
        t < v.attackSamples ? sum * time / static_cast<float>(v.attackSamples) : sum;
    const float y = fastmath::tanh(1.2f * (noise + ramped + rumble));

    const bool finished = v.level[0] < silentLevel && !(v.noiseLevel > silentLevel) &&
                          (v.rumbleAmount <= 0.0f || !(v.rumbleLevel > silentLevel));
    return {y, y, finished};
}

} // namespace sorrelin
