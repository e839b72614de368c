#pragma once

#include "kit/ControlTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace sorrelin
{

/** The peak levels the editor's meters show: one per sound and one per side of the main
    output. The audio thread is the only writer of every word here; each level holds a block's
    peak and falls from it at a steady rate, so the editor's 33 ms look never misses a peak
    between two looks. */
class LevelMeters
{
public:
    /** The main output counts as clipping from this peak on, as the waveform view's warning
        does (-0.1 dB). */
    static constexpr float clipLevel = 0.98855309f;
    /** How fast a level falls once the sound behind it stops. */
    static constexpr double fallDecibelsPerSecond = 24.0;

    // Audio thread.
    void prepare(double newSampleRate)
    {
        sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
        fallBlockLength = -1;
    }

    /** Call once per block, before the levels below, with the block's length. */
    void startBlock(int numSamples)
    {
        if (numSamples != fallBlockLength)
        {
            fallBlockLength = numSamples;
            fall = static_cast<float>(
                std::pow(10.0, -fallDecibelsPerSecond / 20.0 * numSamples / sampleRate));
        }
    }

    void setSoundPeak(int sound, float blockPeak) { publish(sounds[index(sound)], blockPeak); }

    /** When sounds are measured again after a pause, what they showed before is long gone. */
    void clearSoundLevels()
    {
        for (auto& level : sounds)
            level.store(0.0f, std::memory_order_relaxed);
    }

    void setMainPeaks(float left, float right)
    {
        publish(main[0], left);
        publish(main[1], right);
        if (left >= clipLevel || right >= clipLevel)
            clips.store(clips.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    // Any thread.
    float soundLevel(int sound) const
    {
        return sounds[index(sound)].load(std::memory_order_relaxed);
    }
    float mainLevel(int side) const
    {
        return main[side == 0 ? 0 : 1].load(std::memory_order_relaxed);
    }
    /** Blocks whose main output reached clipLevel, since the instance started. */
    std::uint32_t clipCount() const { return clips.load(std::memory_order_relaxed); }

private:
    static std::size_t index(int sound)
    {
        return static_cast<std::size_t>(juce::jlimit(0, soundSlots - 1, sound));
    }

    void publish(std::atomic<float>& level, float blockPeak) const
    {
        const float fallen = level.load(std::memory_order_relaxed) * fall;
        // Below -120 dB a level is silence; flushing it keeps the multiply off denormals.
        const float next = std::max(blockPeak, fallen > 1.0e-6f ? fallen : 0.0f);
        level.store(std::isfinite(next) ? next : 0.0f, std::memory_order_relaxed);
    }

    std::array<std::atomic<float>, soundSlots> sounds{};
    std::array<std::atomic<float>, 2> main{};
    std::atomic<std::uint32_t> clips{0};
    double sampleRate = 48000.0;
    int fallBlockLength = -1;
    float fall = 1.0f;
};

} // namespace sorrelin
