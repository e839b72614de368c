#pragma once

#include "engine/ReverbStage.h"
#include "kit/ControlTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

namespace sorrelin
{

/** Where render adds its output: one stereo pair per sound slot plus the reverb return.
    Several entries may point at the same channel; an engine only ever adds into them. */
struct EngineOutputs
{
    std::array<float*, soundSlots> left{};
    std::array<float*, soundSlots> right{};
    float* reverbLeft = nullptr;
    float* reverbRight = nullptr;
};

/** Beats per minute that rolls and the Swell follow until a host reports a tempo. */
inline constexpr double defaultTempo = 120.0;

/** The sound engine driven by the processor and by the offline renderer. One thread at a time;
    no operation locks, and none allocates after the first setParameters. */
class KitEngine
{
public:
    virtual ~KitEngine() = default;

    virtual void prepare(double sampleRate) = 0;
    virtual void reset() = 0;
    virtual void setParameters(juce::AudioProcessorValueTreeState& tree) = 0;
    virtual void noteOn(int sound, int variant, float velocity, bool living, float semitones) = 0;
    virtual void choke(int sound) = 0;
    virtual void stopRoll(int /*sound*/) {}
    virtual void setTempo(double /*bpm*/) {}
    /** Starts the random generator over from this seed, as a new engine's would start. */
    virtual void restartRandom(std::int64_t /*seed*/) {}
    virtual void render(const EngineOutputs& outputs, int numSamples) = 0;
    virtual bool isSounding() const = 0;

    /** When false the shared reverb is skipped entirely (offline renders without reverb). */
    bool reverbEnabled = true;

protected:
    ReverbStage reverbStage;
};

} // namespace sorrelin
