#pragma once

#include "engine/Boom.h"
#include "engine/FastMath.h"
#include "engine/NoiseBursts.h"
#include "engine/RandomGenerator.h"
#include "engine/SoundValues.h"
#include "engine/Voice.h"

namespace sorrelin
{

/** The cinematic hit: a falling sub boom, a noise crack, four metal partials and a rumble.
    Draws the four metal start phases. */
void setupImpactVoice(Voice& voice, const HitSetup& hit, RandomGenerator& random);

/** Renders n samples of an Impact voice with its release and pan, a block at a time: the
    same as impactSample run sample by sample, with the metal (and the boom once it has
    finished falling) advancing as rotating phasors. */
void renderImpactVoice(Voice& voice, float* left, float* right, int n, RandomGenerator& random);

/** Impact per-sample routine at voice time t. */
inline VoiceSample impactSample(Voice& v, int t, RandomGenerator& random)
{
    advanceBoomPhase(v, t);

    const float envelope = v.level[0];
    v.level[0] *= v.decay[0];

    const double phase = v.phase[0];
    const float boom = (fastmath::sinCycles(phase) + 0.35f * fastmath::sinCycles(2.0 * phase) +
                        0.18f * fastmath::sinCycles(3.0 * phase)) *
                       envelope * v.subAmount;

    float metal = 0.0f;
    for (std::size_t j = 1; j < static_cast<std::size_t>(v.audiblePartials); ++j)
    {
        metal += fastmath::sinCycles(v.phase[j]) * v.level[j] * v.amplitude[j];
        v.phase[j] += v.increment[j];
        if (v.phase[j] >= 1.0)
            v.phase[j] -= 1.0;
        v.level[j] *= v.decay[j];
    }
    if (v.audiblePartials < 2)
        v.level[1] *= v.decay[1]; // still decides when the voice ends

    const float crack = noiseBurstSample(v, random);
    // The rumble draws its noise until it has decayed, even with Sub at 0.
    const float rumble = rumbleSample(v, random);

    const float y = fastmath::tanh(1.3f * (metal + boom + crack + rumble));
    const bool finished = v.level[0] < silentLevel && !(v.noiseLevel > silentLevel) &&
                          !(v.rumbleLevel > silentLevel) && v.level[1] < silentLevel;
    // The metal sits wider than the boom.
    return {y + 0.3f * metal, y - 0.3f * metal, finished};
}

} // namespace sorrelin
