#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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

    /** Runs the sends through the reverb in place and adds the gated return into the outputs. */
    void process(float* sendLeft, float* sendRight, int numSamples, float* outLeft, float* outRight,
                 float size, float gateMs, float returnLevel);

    float lastPeak() const { return peak; }
    void clearPeak() { peak = 0.0f; }
    float gateGain() const { return gain; }
    int holdSamples() const { return hold; }

private:
    juce::Reverb reverb;
    float sampleRate = 48000.0f;
    float gain = 1.0f;
    float openFactor = 0.0f;
    float closeFactor = 0.0f;
    float peak = 0.0f;
    int hold = 0;
};

} // namespace sorrelin
