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
SwellVoice swellVoice(const HitSetup& hit);

namespace swell
{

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

} // namespace swell

/** Renders n samples of a Swell voice with its delay, release and pan, a block at a time: the
    rise's shape, pitch sweep and tone for the whole block, its two noise bands side by side,
    then the landing hit (reversed: the hit under the falling rise from the start). */
void renderSwellVoice(Voice& voice, float* left, float* right, int n, float sampleRate,
                      RandomGenerator& random);

} // namespace sorrelin
