#pragma once

#include "engine/SoundValues.h"
#include "engine/Svf.h"

namespace sorrelin
{

struct Kernels;

/** The memory of one sound's Drive, Crush and Distance chain. */
struct SoundChainState
{
    std::array<SvfCoefficients, 2> distanceFilters{};
    int crushCounter = 1048576; // past any hold, so the next sample is captured at once
    float heldLeft = 0.0f;
    float heldRight = 0.0f;
    double samplesSinceHit = 1.0e9; // drives Crush Fade; restarted by a note-on
    // The Distance and sample rate the filters' coefficients were worked out for.
    float filtersDistance = -1.0f;
    float filtersRate = 0.0f;

    /** Silent, as a new chain starts; the filters' coefficients are worked out again. */
    void reset() { *this = SoundChainState{}; }
};

/** The bit crusher at one strength: how long a sample is held, how finely it is quantised and
    how much of the crushed signal replaces the clean one. */
struct CrushSettings
{
    int hold = 1;
    float steps = 32768.0f;
    float mix = 0.0f;
};

CrushSettings crushSettings(float strength);

/** One sound's sub-block on its way through its chain. */
struct ChainJob
{
    SoundChainState* state = nullptr;
    const SoundValues* values = nullptr;
    float* left = nullptr;
    float* right = nullptr;
};

/** Runs Drive, Crush (with Crush Fade) and Distance over one sub-block of several sounds, in
    place, on a kernel table, which must run here (every table gives the same output). All
    their Distance filters run side by side in one pass, which is the same per sound and
    several times as fast. */
void processSoundChains(const Kernels& on, ChainJob* jobs, int count, int numSamples,
                        float sampleRate);

/** What processSoundChains does to a silent sound whose chain holds nothing: the crush clock
    and the Crush Fade clock move on; the audio stays exactly silent. */
void advanceRestingChain(SoundChainState& state, const SoundValues& values, int numSamples,
                         float sampleRate);

/** True when the chain would turn silence into exact silence. */
bool chainIsResting(SoundChainState& state, const SoundValues& values);

} // namespace sorrelin
