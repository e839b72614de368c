/*
 * Replaces synthesis with a log: the overridden calls, apart from reset and isSounding, append an
 * Event stamped with the number of samples rendered so far, so a test can check the order and
 * timing of what the processor asked for. render also writes constant levels into the outputs and
 * then moves the sample count on. Levels are set before processing, and the log is read through
 * callsOf and emptied with clear.
 */
#pragma once

#include "kit/KitEngine.h"

#include <vector>

namespace sorrelin::test
{

/** An engine that records every call with the sample at which it happened, and adds fixed
    levels into the outputs so routing can be read back from the buffer. Its storage is reserved
    up front, so recording never allocates inside processBlock. */
class RecordingEngine final : public KitEngine
{
public:
    enum class Call
    {
        Prepare,
        SetParameters,
        SetTempo,
        NoteOn,
        Choke,
        StopRoll,
        RestartRandom,
        Render
    };

    // Fields that a call does not use keep their defaults; a sound of -1 means that the call
    // concerns no single sound.
    struct Event
    {
        Call call;
        long long sample = 0; // samples rendered before the call
        int sound = -1;
        int variant = 0;
        float velocity = 0;
        bool living = false;
        float semitones = 0;
        int numSamples = 0;
        double value = 0; // tempo, sample rate or seed
    };

    RecordingEngine() { events.reserve(1 << 16); }

    void prepare(double sampleRate) override
    {
        record({Call::Prepare, rendered, -1, 0, 0, false, 0, 0, sampleRate});
    }
    // Not recorded, and it leaves both the log and the sample count as they are.
    void reset() override {}
    void setParameters(juce::AudioProcessorValueTreeState&) override
    {
        record({Call::SetParameters, rendered});
    }
    void setTempo(double bpm) override
    {
        record({Call::SetTempo, rendered, -1, 0, 0, false, 0, 0, bpm});
    }
    void noteOn(int sound, int variant, float velocity, bool living, float semitones) override
    {
        record({Call::NoteOn, rendered, sound, variant, velocity, living, semitones});
    }
    void choke(int sound) override { record({Call::Choke, rendered, sound}); }
    void stopRoll(int sound) override { record({Call::StopRoll, rendered, sound}); }
    void restartRandom(std::int64_t seed) override
    {
        record({Call::RestartRandom, rendered, -1, 0, 0, false, 0, 0, static_cast<double>(seed)});
    }
    void render(const EngineOutputs& outputs, int numSamples) override
    {
        record({Call::Render, rendered, -1, 0, 0, false, 0, numSamples});
        for (int s = 0; s < numSounds; ++s)
            for (int i = 0; i < numSamples; ++i)
            {
                // Adds to what is there, with the opposite sign on the right, so swapped or summed
                // channels show up in the buffer.
                outputs.left[static_cast<std::size_t>(s)][i] += levels[static_cast<std::size_t>(s)];
                outputs.right[static_cast<std::size_t>(s)][i] -=
                    levels[static_cast<std::size_t>(s)];
            }
        for (int i = 0; i < numSamples; ++i)
        {
            outputs.reverbLeft[i] += reverbLevel;
            outputs.reverbRight[i] -= reverbLevel;
        }
        // Moves on only after recording, so a Render event carries its first sample: renders of
        // 200 and 312 samples are stamped 0 and 200, and the next call 512.
        rendered += numSamples;
    }
    bool isSounding() const override { return false; }

    // Returns copies in call order and allocates for them, so keep it outside a measured section.
    std::vector<Event> callsOf(Call call) const
    {
        std::vector<Event> found;
        for (const auto& e : events)
            if (e.call == call)
                found.push_back(e);
        return found;
    }

    void clear()
    {
        // Clearing a vector keeps its capacity, so recording afterwards still needs no allocation.
        events.clear();
        rendered = 0;
    }

    std::vector<Event> events;
    std::array<float, soundSlots> levels{};
    float reverbLevel = 0.0f;
    long long rendered = 0;

private:
    void record(const Event& e)
    {
        // A full log drops further events, since growing it would allocate inside processBlock.
        if (events.size() < events.capacity())
            events.push_back(e);
    }
};

} // namespace sorrelin::test
