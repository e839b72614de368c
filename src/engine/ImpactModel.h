#pragma once

#include "engine/Boom.h"
#include "engine/NoiseBursts.h"
#include "engine/RandomGenerator.h"
#include "engine/SoundValues.h"
#include "engine/Voice.h"
#include "simd/FastMath.h"

namespace sorrelin
{

/** The cinematic hit: a falling sub boom, a noise crack, four metal partials and a rumble.
    Draws the four metal start phases. */
ImpactVoice impactVoice(const HitSetup& hit, RandomGenerator& random);

/** Renders n samples of an Impact voice with its release and pan, a block at a time,
    with the metal (and the boom once it has finished falling) advancing as rotating
    phasors. Ends once its envelopes, its crack and its rumble, or its release, have. */
void renderImpactVoice(Voice& voice, float* left, float* right, int n, RandomGenerator& random);

} // namespace sorrelin
