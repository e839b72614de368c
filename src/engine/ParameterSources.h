#pragma once

#include "engine/SoundValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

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
    void read(std::array<SoundValues, numSounds>& sounds, GlobalValues& globals);

private:
    using Source = std::atomic<float>*;

    static constexpr std::size_t maxBindings = numSounds * numControlIds;
    // Values are compared a register at a time; the slots past the last binding read a
    // constant zero.
    static constexpr std::size_t lanes = 4;
    static constexpr std::size_t slots = (maxBindings + lanes - 1) / lanes * lanes;

    /** Where one parameter that exists sends its value. */
    struct Target
    {
        std::uint16_t sound = 0;
        std::uint16_t control = 0;
        float divisor = 1.0f; // 100 for values held as fractions
    };

    void convert(std::size_t binding, float raw, std::array<SoundValues, numSounds>& sounds);

    std::array<const std::atomic<float>*, slots> sources{};
    // The raw values last converted, so that only changes are converted.
    alignas(16) std::array<float, slots> lastRaw{};
    std::array<Target, maxBindings> targets{};
    int boundValues = 0;
    std::array<std::array<Source, 4>, numSounds> toggles{}; // LivPitch, LivTone, LivEnv, LivTiming
    Source reverbSize = nullptr;
    Source reverbGate = nullptr;
    Source reverbReturn = nullptr;
    Source velocity = nullptr;
    bool bound = false;
};

/** A sound's settings before any parameter is read: the catalogue defaults. */
SoundValues defaultSoundValues(int sound);

} // namespace sorrelin
