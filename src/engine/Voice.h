#pragma once

#include "engine/Svf.h"

#include <array>
#include <cmath>

namespace sorrelin
{

inline constexpr int maxPartials = 6;

/** One sounding player of one hit. Every field is reset to these defaults when the voice is
    allocated; the sound's model fills in what it uses. */
struct Voice
{
    int sound = -1;
    int model = 0;
    bool active = false;

    int delay = 0; // samples to wait before the voice starts
    int age = 0;   // samples produced since it started

    float gain = 0.0f;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    float releaseLevel = 1.0f;
    float releaseFactor = 1.0f;

    alignas(16) std::array<double, maxPartials> phase{}; // cycles
    std::array<float, maxPartials> increment{};
    std::array<float, maxPartials> amplitude{};
    std::array<float, maxPartials> level{};
    std::array<float, maxPartials> decay{};
    int partialCount = 0;
    // Partials at and above this index have faded below anything audible and are skipped.
    int audiblePartials = 0;

    // Once a partial's frequency is fixed it advances as a rotating phasor, sin and cos of its
    // phase, instead of evaluating a sine every sample; the two agree to 1e-10.
    // The level times the amplitude of each partial rides along in double precision.
    alignas(16) std::array<double, maxPartials> phasorSin{};
    alignas(16) std::array<double, maxPartials> phasorCos{};
    alignas(16) std::array<double, maxPartials> rotationSin{};
    alignas(16) std::array<double, maxPartials> rotationCos{};
    alignas(16) std::array<double, maxPartials> partialGain{};
    alignas(16) std::array<double, maxPartials> partialDecay{};
    bool rotating = false;
    // The phasors' rotation and decay over this many samples, kept for the next block of the
    // same length.
    int poweredSamples = 0;
    alignas(16) std::array<double, maxPartials> poweredSin{};
    alignas(16) std::array<double, maxPartials> poweredCos{};
    alignas(16) std::array<double, maxPartials> poweredDecay{};

    // Once only a drum's partials ring, partial 0's level, which ends the voice, runs on in
    // double precision, so that a block can tell where it falls silent without stepping it.
    bool partialsOnly = false;
    double tailLevel = 0.0;

    float dropSemitones = 0.0f;
    float dropSamples = 1.0f;
    int attackSamples = 0;

    float noiseAmount = 0.0f;
    float noiseLevel = 0.0f;
    float noiseDecay = 0.0f;
    float rumbleAmount = 0.0f;
    float rumbleLevel = 0.0f;
    float rumbleDecay = 0.0f;

    SvfCoefficients filter1;
    SvfCoefficients filter2;
    SvfCoefficients filter3;
    SvfCoefficients filter4;

    float glideStart = 0.0f; // cycles per sample
    float glideEnd = 0.0f;
    float glideSamples = 1.0f;
    float subAmount = 0.0f;

    int riseSamples = 1;
    float riseCurve = 1.0f;
    float riseCutoff = 4000.0f;
    float riserAmount = 0.0f;
    float hitAmount = 0.0f;
    float riserStartHz = 0.0f;
    float riserEndHz = 0.0f;
    bool reverse = false;
};

/** One model sample of a voice, before its gain, release and pan. */
struct VoiceSample
{
    float left = 0.0f;
    float right = 0.0f;
    bool finished = false;
};

/** Levels below this are silence: envelopes that fall under it end their part of the voice. */
inline constexpr float silentLevel = 0.0001f;

/** A partial whose level times amplitude is below this adds less than -120 dB to the voice,
    under the engine's arithmetic noise, and is no longer computed. */
inline constexpr float inaudiblePartial = 1.0e-6f;

/** A noise whose level has fallen below this adds less than -120 dB: its filter rests, though
    its draws still happen, so the generator's sequence does not change. */
inline constexpr float inaudibleNoise = 1.0e-6f;

/** Drops faded partials from the top; they only ever get quieter. */
inline void trimInaudiblePartials(Voice& v, int lowest)
{
    while (v.audiblePartials > lowest)
    {
        const auto top = static_cast<std::size_t>(v.audiblePartials - 1);
        if (v.level[top] * std::abs(v.amplitude[top]) >= inaudiblePartial)
            break;
        --v.audiblePartials;
    }
}

} // namespace sorrelin
