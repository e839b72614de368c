#pragma once

#include "engine/ReverbTank.h"

namespace sorrelin
{

/** The shared Freeverb-style reverb with its gate: every hit of a sound that sends to it holds
    the gate open for the gate time, after which the tail closes with a 30 ms release. */
class ReverbStage
{
public:
    ReverbStage();

    void prepare(float newSampleRate);
    void reset();

    /** Keeps the gate open for at least this long from now. */
    void holdGate(float milliseconds);

    /** Runs the sends through the reverb in place and adds the gated return into the outputs.
        sendsSilent says the sends are all zero, which lets a reverb whose tail has died away
        skip its delay lines. */
    void process(float* sendLeft, float* sendRight, int numSamples, float* outLeft, float* outRight,
                 float size, float gateMs, float returnLevel, bool sendsSilent = false);

    /** True when process with silent sends at this size would not read the sends. */
    bool restsOnSilence(float size) const
    {
        return dormant && settleSamples <= 0 && roomSizeFor(size) == applied.roomSize;
    }

    float lastPeak() const { return peak; }
    void clearPeak() { peak = 0.0f; }

private:
    static float roomSizeFor(float size) { return 0.3f + 0.68f * size; }
    void applyParameters(float size);
    void advanceGate(int numSamples, bool gateOn);
    float nextGateGain(bool gateOn);
    void trackSilence(const float* wetLeft, const float* wetRight, int numSamples,
                      bool sendsSilent);

    ReverbTank reverb;
    juce::Reverb::Parameters applied;
    float sampleRate = 48000.0f;
    float gain = 1.0f;
    float openFactor = 0.0f;
    float closeFactor = 0.0f;
    float peak = 0.0f;
    int hold = 0;

    // Once the tail has stayed below -100 dB for longer than the longest delay line, the
    // reverb is cleared and skipped until something is sent to it again.
    bool dormant = true;
    int quietSamples = 0;
    int settleSamples = 0; // the reverb is still gliding to new parameters
};

} // namespace sorrelin
