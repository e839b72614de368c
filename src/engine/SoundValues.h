#pragma once

#include "kit/ControlTypes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sorrelin
{

/** One sound's current settings in engine units: fractions for percentages, Hz, ms, dB,
    Pan -1..1, choices as indices. */
struct SoundValues
{
    std::array<float, numControlIds> value{};
    bool livPitch = true;
    bool livTone = true;
    bool livEnv = true;
    bool livTiming = true;

    float operator[](ControlId id) const { return value[static_cast<std::size_t>(id)]; }
    float& operator[](ControlId id) { return value[static_cast<std::size_t>(id)]; }
};

/** The settings every sound shares: the reverb and the velocity response. */
struct GlobalValues
{
    float reverbSize = 0.75f;
    float reverbGateMs = 0.0f;
    float reverbReturn = 0.6f;
    float velocitySensitivity = 0.7f;
};

/** What a model needs to set up one player's voice. */
struct HitSetup
{
    const SoundValues& values;
    float pitch = 0.0f;      // semitones: Living, transposition and the player's detune
    float tone = 0.0f;       // the Living tone offset
    float envelope = 1.0f;   // scale of the decay times
    float brightness = 1.0f; // 0.5 + 0.5 velocity
    float sampleRate = 48000.0f;
    double tempo = 120.0;
};

/** exp(-6.9 / (tau sr)): the per-sample factor that falls 60 dB in tau seconds. */
inline float decayFactor(double seconds, double sampleRate)
{
    return static_cast<float>(std::exp(-6.9 / (std::max(seconds, 0.0005) * sampleRate)));
}

/** Nearest integer, halves to the even neighbour. */
inline int roundHalfEven(float x)
{
    return static_cast<int>(std::nearbyint(x));
}

} // namespace sorrelin
