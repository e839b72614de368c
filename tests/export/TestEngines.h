#pragma once

#include "kit/KitDescriptor.h"
#include "kit/ParameterIds.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sorrelin::test
{

/** A stand-in for the synthesis engine whose output is known sample by sample: each hit is a
    square wave of fixed magnitude that stops dead after a set time, with a touch of seeded
    noise on top. Living (when the hit asks for it) scales the hit by a random amount, and a
    sound whose Roll is on re-strikes until stopRoll, so a render that lets Living or rolls
    through, or uses another seed, shows in the audio. */
class SquareHitEngine final : public KitEngine
{
public:
    struct Shape
    {
        float level = 0.5f;
        double seconds = 2.0; // infinity: rings for ever
        float noise = 0.01f;
        double rollSeconds = 0.25;
        float reverbLevel = 0.0f; // a constant return while the hit sounds
    };

    SquareHitEngine(std::int64_t seed, Shape s)
        : random(static_cast<std::uint64_t>(seed))
        , shape(s)
    {
    }

    static EngineFactory factory(Shape s)
    {
        return [s](std::int64_t seed) { return std::make_unique<SquareHitEngine>(seed, s); };
    }

    void prepare(double rate) override
    {
        sampleRate = rate;
        reset();
    }
    void reset() override { hits = {}; }

    void setParameters(juce::AudioProcessorValueTreeState& tree) override
    {
        for (int s = 0; s < numSounds; ++s)
        {
            auto& hit = hits[static_cast<std::size_t>(s)];
            hit.livingAmount = value(tree, makeParameterId(s, ControlId::Living)) / 100.0f;
            hit.rollOn = value(tree, makeParameterId(s, ControlId::Roll)) > 0.5f;
        }
    }

    void noteOn(int sound, int, float velocity, bool living, float) override
    {
        if (sound < 0 || sound >= numSounds)
            return;
        auto& hit = hits[static_cast<std::size_t>(sound)];
        hit.active = true;
        hit.age = 0;
        hit.gain = velocity * (living ? 1.0f - hit.livingAmount * 0.5f * draw() : 1.0f);
        hit.rolling = hit.rollOn;
    }

    void choke(int sound) override { hits[static_cast<std::size_t>(sound)].active = false; }
    void stopRoll(int sound) override
    {
        if (sound >= 0 && sound < numSounds)
            hits[static_cast<std::size_t>(sound)].rolling = false;
    }

    void render(const EngineOutputs& outputs, int numSamples) override
    {
        const auto length = lengthInSamples(shape.seconds);
        const auto rollInterval = lengthInSamples(shape.rollSeconds);
        for (int s = 0; s < numSounds; ++s)
        {
            auto& hit = hits[static_cast<std::size_t>(s)];
            for (int i = 0; i < numSamples; ++i)
            {
                if (hit.rolling && hit.age >= rollInterval)
                {
                    hit.age = 0;
                    hit.active = true;
                }
                if (!hit.active)
                    continue;
                if (hit.age >= length)
                {
                    hit.active = hit.rolling;
                    ++hit.age;
                    continue;
                }
                const float square = (hit.age / 50) % 2 == 0 ? 1.0f : -1.0f;
                const float x = hit.gain * (shape.level * square + shape.noise * (2 * draw() - 1));
                outputs.left[static_cast<std::size_t>(s)][i] += x;
                outputs.right[static_cast<std::size_t>(s)][i] += 0.5f * x;
                if (reverbEnabled && shape.reverbLevel > 0.0f)
                {
                    outputs.reverbLeft[i] += shape.reverbLevel;
                    outputs.reverbRight[i] += shape.reverbLevel;
                }
                ++hit.age;
            }
        }
    }

    bool isSounding() const override
    {
        for (const auto& hit : hits)
            if (hit.active || hit.rolling)
                return true;
        return false;
    }

private:
    struct Hit
    {
        bool active = false;
        bool rolling = false;
        bool rollOn = false;
        std::int64_t age = 0;
        float gain = 1.0f;
        float livingAmount = 0.0f;
    };

    static float value(juce::AudioProcessorValueTreeState& tree, ParamId id)
    {
        const auto* raw = tree.getRawParameterValue(id);
        return raw != nullptr ? raw->load() : 0.0f;
    }

    std::int64_t lengthInSamples(double seconds) const
    {
        if (!std::isfinite(seconds))
            return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(std::llround(seconds * sampleRate));
    }

    float draw()
    {
        random = (random * 25214903917ull + 11ull) & ((1ull << 48) - 1);
        return static_cast<float>(static_cast<double>(random >> 16) / 4294967296.0);
    }

    std::uint64_t random;
    Shape shape;
    double sampleRate = 48000.0;
    std::array<Hit, numSounds> hits{};
};

/** Marks every hit with one sample of value 0.1 * (sound + 1) * tempo / 100 on the sound's own
    output (and half that on the reverb return), so a test can read where each note started,
    which sound it played, where it was routed and the tempo the engine was given. */
class ClickEngine final : public KitEngine
{
public:
    static EngineFactory factory()
    {
        return [](std::int64_t) { return std::make_unique<ClickEngine>(); };
    }

    void prepare(double) override { reset(); }
    void reset() override { pending = {}; }
    void setParameters(juce::AudioProcessorValueTreeState&) override {}
    void setTempo(double bpm) override { tempo = bpm; }
    void noteOn(int sound, int, float, bool, float) override
    {
        if (sound >= 0 && sound < numSounds)
            pending[static_cast<std::size_t>(sound)] = true;
    }
    void choke(int) override {}

    void render(const EngineOutputs& outputs, int numSamples) override
    {
        if (numSamples <= 0)
            return;
        for (int s = 0; s < numSounds; ++s)
        {
            auto& due = pending[static_cast<std::size_t>(s)];
            if (!due)
                continue;
            const float mark = clickValue(s, tempo);
            outputs.left[static_cast<std::size_t>(s)][0] += mark;
            outputs.right[static_cast<std::size_t>(s)][0] += mark;
            if (reverbEnabled)
            {
                outputs.reverbLeft[0] += 0.5f * mark;
                outputs.reverbRight[0] += 0.5f * mark;
            }
            due = false;
        }
    }

    bool isSounding() const override { return false; }

    static float clickValue(int sound, double bpm)
    {
        return static_cast<float>(0.1 * (sound + 1) * bpm / 100.0 / 8.0);
    }

private:
    std::array<bool, numSounds> pending{};
    double tempo = 120.0;
};

} // namespace sorrelin::test
