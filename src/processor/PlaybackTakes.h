#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace sorrelin
{

/** The seed the live engine's generator restarts from at a song position: the instance's own
    seed mixed with the position, so every position starts other takes. */
std::int64_t takeSeedAt(std::int64_t seed, std::int64_t samplePosition);

/** Makes a host's playback repeat. Each instance has a seed of its own; whenever the host's
    transport starts, jumps, or an offline render begins, the live engine's generator restarts
    from that seed and the song position, so a passage played twice from silence gets the same
    takes. Played with no transport running, every hit still varies. */
class PlaybackTakes
{
public:
    /** Seeded from the wall clock, so separately made instances vary differently. */
    PlaybackTakes();

    // Any thread.
    std::int64_t seed() const { return ownSeed.load(std::memory_order_relaxed); }
    void setSeed(std::int64_t newSeed) { ownSeed.store(newSeed, std::memory_order_relaxed); }
    bool sameTakes() const { return same.load(std::memory_order_relaxed); }
    void setSameTakes(bool on) { same.store(on, std::memory_order_relaxed); }

    /** Audio thread, once at the start of every block: the seed to restart the generator from
        before anything of this block plays, or none. A host may leave the position out of a
        block (LV2 hosts send it only when it changes): the transport then runs on as it was. */
    std::optional<std::int64_t>
    restartForBlock(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                    bool nonRealtime, int numSamples);

    /** The next block that finds the transport running counts as its start; for prepareToPlay,
        while no block runs. */
    void forgetTransport();

private:
    std::atomic<std::int64_t> ownSeed;
    std::atomic<bool> same{true};
    static_assert(std::atomic<std::int64_t>::is_always_lock_free);

    // The transport as the blocks so far have shown it; audio thread only.
    bool wasPlaying = false;
    bool wasNonRealtime = false;
    std::int64_t expectedPosition = 0;
    std::optional<std::int64_t> lastReported;
};

} // namespace sorrelin
