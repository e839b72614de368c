#pragma once

#include "engine/SorrelinEngine.h"
#include "kit/ControlTypes.h"
#include "support/ParameterHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace sorrelin::test
{

/** Sets a parameter to a plain value in its own units (percent, ms, Hz, choice index...). */
void setPlain(juce::AudioProcessorValueTreeState& tree, const char* id, float value);

/** What one render wrote: each sound on its own stereo pair, the reverb return on another. */
struct Capture
{
    std::vector<float> soundLeft[numSounds];
    std::vector<float> soundRight[numSounds];
    std::vector<float> reverbLeft;
    std::vector<float> reverbRight;

    int size() const { return static_cast<int>(reverbLeft.size()); }
    /** Every sound and the reverb summed, left channel. */
    std::vector<float> mixLeft() const;
    std::vector<float> mixRight() const;
};

/** One engine driven through a real parameter tree: the settings a test names, rendered into
    separate buffers in host-sized blocks. */
class EngineHarness
{
public:
    explicit EngineHarness(double sampleRate = 48000.0, std::int64_t seed = 24301);

    void set(int sound, ControlId control, float value);
    void setSuffix(int sound, const char* suffix, float value);
    void setGlobal(const char* id, float value);
    /** Living 0, Drive, Crush and Distance off, Space 0, Players 1: one clean voice. */
    void isolate(int sound);
    /** Pushes the tree's values into the engine, as the processor does every block. */
    void apply() { engine.setParameters(host.tree); }

    void noteOn(int sound, float velocity = 1.0f, float semitones = 0.0f, bool living = true)
    {
        engine.noteOn(sound, 0, velocity, living, semitones);
    }

    /** Renders numSamples more samples, blockSize at a time, appending to the capture. */
    void render(int numSamples, int blockSize = 512);

    ParameterHost host;
    SorrelinEngine engine;
    Capture out;
};

// Measurements of rendered audio.

/** Frequency from upward zero crossings (linearly interpolated) in [from, to). */
double zeroCrossingFrequency(const std::vector<float>& x, int from, int to, double sampleRate);
/** Largest magnitude in [from, to). */
float peakIn(const std::vector<float>& x, int from, int to);
/** Root mean square in [from, to). */
double rmsIn(const std::vector<float>& x, int from, int to);
double toDecibels(double gain);
/** Index one past the last non-zero sample. */
int endOfSound(const std::vector<float>& x);
/** Indices where sound starts after at least minGap exact zeros (or at the start). */
std::vector<int> onsets(const std::vector<float>& x, int minGap);

inline int ms(double milliseconds, double sampleRate = 48000.0)
{
    return static_cast<int>(milliseconds * 0.001 * sampleRate);
}

} // namespace sorrelin::test
