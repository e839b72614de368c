#pragma once

#include "engine/SoundValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace sorrelin
{

/** The engine's view of the parameter tree: the live value of every parameter it reads,
    looked up once, then copied every block without building a string or allocating. */
class ParameterSources
{
public:
    bool isBound() const { return bound; }

    /** Looks up every source; parameters the tree lacks stay unbound. */
    void bind(juce::AudioProcessorValueTreeState& tree);

    /** Copies the current values, in engine units; unbound values keep what they held. */
    void read(std::array<SoundValues, numSounds>& sounds, GlobalValues& globals) const;

private:
    using Source = std::atomic<float>*;

    struct SoundSources
    {
        std::array<Source, numControlIds> values{};
        std::array<bool, numControlIds> isPercent{};
        std::array<Source, 4> toggles{}; // LivPitch, LivTone, LivEnv, LivTiming
    };

    std::array<SoundSources, numSounds> sounds{};
    Source reverbSize = nullptr;
    Source reverbGate = nullptr;
    Source reverbReturn = nullptr;
    Source velocity = nullptr;
    bool bound = false;
};

/** Whether the engine holds this control of this sound as a fraction of its percent value. */
bool engineHoldsAsFraction(int sound, ControlId control);

/** A sound's settings before any parameter is read: the catalogue defaults. */
SoundValues defaultSoundValues(int sound);

} // namespace sorrelin
