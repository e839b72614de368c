#pragma once

#include "engine/Svf.h"
#include "simd/Simd.h"

#include <array>
#include <cmath>
#include <variant>

namespace sorrelin
{

inline constexpr int maxPartials = 6;

/** Levels below this are silence: envelopes that fall under it end their part of the voice. */
inline constexpr float silentLevel = 0.0001f;

/** A partial whose level times amplitude is below this adds less than -120 dB to the voice,
    under the engine's arithmetic noise, and is no longer computed. */
inline constexpr float inaudiblePartial = 1.0e-6f;

/** A noise whose level has fallen below this adds less than -120 dB: its filter rests, though
    its draws still happen, so the generator's sequence does not change. */
inline constexpr float inaudibleNoise = 1.0e-6f;

/** The end rule of a level that ends on the sample that takes it under silentLevel. */
struct EndsUnderSilence
{
    static bool sounds(float level) { return !(level < silentLevel); }
};

/** The end rule of a level that sounds only while above silentLevel: silentLevel itself, and
    NaN, have ended it too. */
struct SoundsAboveSilence
{
    static bool sounds(float level) { return level > silentLevel; }

    template <typename V>
    static bool allSound(V levels)
    {
        return simd::all(levels > V(silentLevel));
    }
};

/** Falling levels side by side in lanes of V, each moved on by `samples` samples a step: by its
    factor that many times, so that every lane goes through the levels its own fall takes sample
    by sample. */
template <typename V, int samples>
struct FallingLanes
{
    V levels;
    V factors;

    /** The lanes' levels, moved on past them. */
    V next()
    {
        const V now = levels;
        for (int i = 0; i < samples; ++i)
            levels = levels * factors;
        return now;
    }
};

/** A level that falls by the same factor every sample, and the rule that ends it. However many
    samples it is moved on at once, it goes through the levels of a fall sample by sample, so
    that where it ends never depends on how it is stepped. */
template <typename Rule>
struct FallingLevel
{
    float level = 1.0f;
    float factor = 1.0f;

    bool sounds() const { return Rule::sounds(level); }

    /** Whether it stays at exactly 1, with nothing falling. */
    bool steady() const { return level == 1.0f && factor == 1.0f; }

    /** Moves on by a sample; returns the level before it. */
    float step()
    {
        const float before = level;
        level *= factor;
        return before;
    }

    /** The levels of the next N samples, moved on past them. */
    template <std::size_t N>
    std::array<float, N> next()
    {
        std::array<float, N> levels;
        for (float& each : levels)
            each = step();
        return levels;
    }

    /** The levels of the next samples, one a lane of V, moved on past them together. */
    template <typename V>
    FallingLanes<V, static_cast<int>(V::size)> lanes() const
    {
        FallingLevel from = *this;
        return {V::load_unaligned(from.next<V::size>().data()), V(factor)};
    }

    /** Moves on by up to n samples, through the one that takes it to its end when it may end
        there, with the level before each into `levels` where given; returns how many. */
    int fallThroughEnd(int n, float* levels = nullptr, bool mayEnd = true)
    {
        for (int i = 0; i < n; ++i)
        {
            const float before = step();
            if (levels != nullptr)
                levels[i] = before;
            if (mayEnd && !sounds())
                return i + 1;
        }
        return n;
    }

    /** How many of the next n samples it makes, through the one that takes it to its end. */
    int samplesThroughEnd(int n) const
    {
        FallingLevel from = *this;
        return from.fallThroughEnd(n);
    }
};

/** Decaying sine partials: their phases and levels while their frequencies still move, then
    rotating phasors (sin and cos of each phase) once they are fixed, which agree with the
    sines to 1e-10. The level times the amplitude of each partial rides along with its phasor
    in double precision. */
struct Partials
{
    alignas(16) std::array<double, maxPartials> phase{}; // cycles
    std::array<float, maxPartials> increment{};          // cycles per sample
    std::array<float, maxPartials> amplitude{};
    std::array<float, maxPartials> level{};
    std::array<float, maxPartials> decay{};
    int count = 0;
    // Partials at and above this index have faded below anything audible and are skipped.
    int audible = 0;

    bool rotating = false;
    alignas(16) std::array<double, maxPartials> phasorSin{};
    alignas(16) std::array<double, maxPartials> phasorCos{};
    alignas(16) std::array<double, maxPartials> rotationSin{};
    alignas(16) std::array<double, maxPartials> rotationCos{};
    alignas(16) std::array<double, maxPartials> gain{};
    alignas(16) std::array<double, maxPartials> gainDecay{};
    // The phasors' rotation and decay over this many samples, kept for the next block of the
    // same length.
    int poweredSamples = 0;
    alignas(16) std::array<double, maxPartials> poweredSin{};
    alignas(16) std::array<double, maxPartials> poweredCos{};
    alignas(16) std::array<double, maxPartials> poweredDecay{};
};

/** A sine turned on by a fixed angle every sample: its sine and cosine, and the rotation's. */
struct Phasor
{
    double sine = 0.0;
    double cosine = 1.0;
    double rotationSine = 0.0;
    double rotationCosine = 1.0;
};

/** A sub boom whose pitch falls from glideStart to glideEnd cycles per sample over
    glideSamples, then holds, when it rings on as a phasor; its envelope decays throughout. */
struct Boom
{
    double phase = 0.0; // cycles
    float glideStart = 0.0f;
    float glideEnd = 0.0f;
    float glideSamples = 1.0f;
    float level = 1.0f;
    float decay = 1.0f;
    bool rotating = false;
    Phasor phasor;
};

/** A filtered noise with a decaying level: a band-passed burst (the stick, the crack, the
    Swell's landing) or a low-passed rumble. */
struct NoiseBurst
{
    float amount = 0.0f;
    float level = 0.0f;
    float decay = 0.0f;
    SvfCoefficients filter;

    FallingLevel<SoundsAboveSilence> envelope() const { return {level, decay}; }
    bool sounds() const { return envelope().sounds(); }
};

/** The skin drums and the Kachi: partials with a pitch drop and an attack ramp, a stick burst
    and a rumble. */
struct DrumVoice
{
    Partials partials;
    float dropSemitones = 0.0f;
    float dropSamples = 1.0f;
    int attackSamples = 0;
    NoiseBurst stick;
    NoiseBurst rumble;
    // Once only the partials ring, partial 0's level, which ends the voice, runs on in double
    // precision, so that a block can tell where it falls silent without stepping it.
    bool partialsOnly = false;
    double tailLevel = 0.0;
};

/** The cinematic hit: a falling sub boom, four metal partials, a crack and a rumble. */
struct ImpactVoice
{
    Boom boom;
    float subAmount = 0.0f;
    Partials metal;
    NoiseBurst crack;
    NoiseBurst rumble;
};

/** The riser: two noise bands and a rising tone over the rise, and the boom it lands on (or,
    reversed, starts with). */
struct SwellVoice
{
    int riseSamples = 1;
    float riseCurve = 1.0f;
    float riseCutoff = 4000.0f;
    float riserAmount = 0.0f;
    float riserStartHz = 0.0f;
    float riserEndHz = 0.0f;
    double riserPhase = 0.0; // cycles
    SvfCoefficients lowerBand;
    SvfCoefficients upperBand;
    Boom boom;
    float hitAmount = 0.0f;
    NoiseBurst hitNoise;
    bool reverse = false;
};

/** One sounding player of one hit: what every model has (its sound, its start, its age, gain,
    pan and release), and its model's own state. Reset to these defaults when the voice is
    allocated; the sound's model fills in its state. */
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

    std::variant<DrumVoice, ImpactVoice, SwellVoice> state;

    FallingLevel<EndsUnderSilence> release() const { return {releaseLevel, releaseFactor}; }
};

/** One model sample of a voice, before its gain, release and pan. */
struct VoiceSample
{
    float left = 0.0f;
    float right = 0.0f;
    bool finished = false;
};

/** A boom's envelope and the level that, once both are under silence, ends its voice with it
    (the Impact's metal, the Swell landing's noise), falling a sample at a time. Beside a burst's
    run they move on by each sample made, the boom's envelope before it going to `kept`; a
    Drum's, with no boom and nothing kept, moves only its other level, its first partial's. */
struct BoomLevels
{
    FallingLevel<EndsUnderSilence> boom;
    FallingLevel<EndsUnderSilence> other;
    float* kept = nullptr;

    /** Moves both on by a sample; returns the boom's envelope before it. */
    float step()
    {
        other.step();
        return boom.step();
    }

    /** Moves on by sample k of a run. */
    void operator()(int k)
    {
        other.step();
        if (kept != nullptr)
            kept[k] = boom.step();
    }

    /** Whether both stand under silence. */
    bool silent() const { return !boom.sounds() && !other.sounds(); }
};

/** The samples the release still lets through, at most n: a renderer makes no sample past
    the one that ends its release, so that the generator gives the next voices the draws it
    would have. */
inline int samplesBeforeReleaseEnds(const Voice& v, int n)
{
    const auto release = v.release();
    return release.steady() ? n : release.samplesThroughEnd(n);
}

/** Gain, release and pan of n model samples (the model's own left and right) into the
    sound's buffers; the voice ends when its release does. Every renderer stops its model at
    the release's last sample (samplesBeforeReleaseEnds), so none is added past it. */
inline void addReleased(Voice& v, const float* __restrict fromLeft,
                        const float* __restrict fromRight, float* __restrict left,
                        float* __restrict right, int n)
{
    const float gain = v.gain;
    const float panLeft = v.gainLeft;
    const float panRight = v.gainRight;
    auto release = v.release();
    if (release.steady())
    {
        // No release running: the level stays exactly 1, and the loop vectorises.
        for (int k = 0; k < n; ++k)
        {
            left[k] += gain * fromLeft[k] * panLeft;
            right[k] += gain * fromRight[k] * panRight;
        }
        return;
    }
    for (int k = 0; k < n; ++k)
    {
        const float r = release.step();
        left[k] += r * gain * fromLeft[k] * panLeft;
        right[k] += r * gain * fromRight[k] * panRight;
        if (!release.sounds())
            v.active = false;
    }
    v.releaseLevel = release.level;
}

/** Drops faded partials from the top; they only ever get quieter. */
inline void trimInaudiblePartials(Partials& p, int lowest)
{
    while (p.audible > lowest)
    {
        const auto top = static_cast<std::size_t>(p.audible - 1);
        if (p.level[top] * std::abs(p.amplitude[top]) >= inaudiblePartial)
            break;
        --p.audible;
    }
}

} // namespace sorrelin
