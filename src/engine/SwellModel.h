#pragma once

#include "engine/Boom.h"
#include "engine/RandomGenerator.h"
#include "engine/SoundValues.h"
#include "engine/Voice.h"

#include <array>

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

/** A voice's rise over n samples from voice time t0 at shapes x, from two draws a sample (the
    lower band's, then the upper one's), into the outputs: what the kernel table's riseBlocks
    (SwellRiseKernel.h) makes, several voices' side by side. */
struct RiseJob
{
    SwellVoice* voice = nullptr;
    int t0 = 0;
    int n = 0;
    const float* x = nullptr;
    const float* noise = nullptr;
    float* outLeft = nullptr;
    float* outRight = nullptr;
};

// The landing hit (SwellLanding.cpp), for at most swellChunk samples at a time.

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

/** A Swell voice's chunk of a block, made but for its rise's recurrences, which wait to be
    worked side by side with other voices' rises; and what the voice then adds to its sound's
    buffers. */
struct SwellBlock
{
    Voice* voice = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    int t0 = 0;
    int count = 0;
    int rising = 0;
    int hitUnder = 0;
    bool landingAlone = false;
    bool finished = false;
    std::array<float, swellChunk> x;
    std::array<float, 2 * swellChunk> noise;
    std::array<float, swellChunk> hit;
    std::array<float, swellChunk> outLeft;
    std::array<float, swellChunk> outRight;
};

/** The Swell voices of a sub-block, taken in the pool's order: each one's draws as it comes,
    then all their rises side by side, and their outputs added in the order they came. */
class SwellLanes
{
public:
    /** The voice's samples of n, at most a chunk, drawn for now and added at the flush;
        returns how many of n it covered. */
    int add(Voice& v, float* left, float* right, int n, float sampleRate, RandomGenerator& random);

    /** Makes the rises of the voices added, and adds every voice's output. */
    void flush();

private:
    static constexpr int capacity = 8;
    std::array<SwellBlock, capacity> blocks;
    int count = 0;
    float sampleRate = 48000.0f;
};

} // namespace sorrelin
