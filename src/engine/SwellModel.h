#pragma once

#include "engine/Boom.h"
#include "engine/RandomGenerator.h"
#include "engine/SoundValues.h"
#include "engine/Voice.h"
#include "simd/FastMath.h"

#include <cmath>

namespace sorrelin
{

/** Beats of rise for each Length choice: 1 beat, 2 beats, 1 bar, 2 bars, 4 bars. */
int swellBeats(float lengthChoice);

/** The tempo-synced riser: two sweeping noise bands and a rising tone over the Length, landing
    on a boom (or, reversed, starting with it). The tempo at the note-on fixes the length. */
SwellVoice swellVoice(const HitSetup& hit);

/** The most samples a Swell voice works at a time. */
inline constexpr int swellChunk = 256;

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

// The rise (SwellRise.cpp) and the landing hit (SwellLanding.cpp), for at most swellChunk
// samples at a time.

/** The rise's shape x for n samples from voice time t0, forwards or falling. */
void riseShapes(const SwellVoice& v, int t0, int n, bool falling, float* x);

/** n samples of the rise from voice time t0 at shapes x, from two draws a sample (the lower
    band's, then the upper one's), into the outputs. */
void riseBlock(SwellVoice& v, int t0, int n, const float* x, const float* noise, float sampleRate,
               float* outLeft, float* outRight);

/** Up to n samples of the landing hit from hit time h0 on into `hit`; returns how many it
    made, and whether the last sample finished the hit (only when it may end there). Every
    sample takes one draw, `noise` for each. */
int hitSamples(SwellVoice& v, int h0, int n, bool mayEnd, const float* noise, float* hit,
               bool& finished);

/** The landing hit alone, from hit time h0, for up to n samples until it ends, into `out` and,
    unless it is null, `copy`, taking its draws from `random`. */
int landingHit(SwellVoice& v, int h0, int n, RandomGenerator& random, float* out, float* copy,
               bool& finished);

} // namespace swell

/** Renders n samples of a Swell voice with its delay, release and pan, a block at a time: the
    rise's shape, pitch sweep and tone for the whole block, its two noise bands side by side,
    then the landing hit (reversed: the hit under the falling rise from the start). */
void renderSwellVoice(Voice& voice, float* left, float* right, int n, float sampleRate,
                      RandomGenerator& random);

} // namespace sorrelin
