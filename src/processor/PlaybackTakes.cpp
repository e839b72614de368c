/*
 * Compares each block's transport with what the previous block left behind and, on a start, a jump
 * or a switch to offline rendering, derives a seed from the instance's own and the song position.
 * restartForBlock has to see the blocks in order, because it predicts the next position from the
 * block length.
 */
#include "processor/PlaybackTakes.h"

#include <juce_core/juce_core.h>

namespace sorrelin
{
namespace
{

// SplitMix64's finaliser: nearby seeds and positions give unrelated generator states.
std::uint64_t mixBits(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

std::int64_t takeSeedAt(std::int64_t seed, std::int64_t samplePosition)
{
    constexpr std::uint64_t generatorBits = (1ull << 48) - 1;
    // The seed is mixed before the position joins it, so seed 1 at position 2 and seed 2 at
    // position 1 do not meet.
    const auto mixed = mixBits(mixBits(static_cast<std::uint64_t>(seed)) ^
                               static_cast<std::uint64_t>(samplePosition));
    return static_cast<std::int64_t>(mixed & generatorBits);
}

PlaybackTakes::PlaybackTakes()
    : ownSeed(static_cast<std::int64_t>(juce::Time::currentTimeMillis()))
{
}

void PlaybackTakes::forgetTransport()
{
    wasPlaying = false;
    wasNonRealtime = false;
    lastReported.reset();
}

std::optional<std::int64_t>
PlaybackTakes::restartForBlock(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                               bool nonRealtime, int numSamples)
{
    bool playing = wasPlaying;
    std::optional<std::int64_t> reported;
    if (position.hasValue())
    {
        playing = position->getIsPlaying();
        if (const auto samples = position->getTimeInSamples(); samples.hasValue())
            reported = *samples;
    }
    const auto now = reported.value_or(expectedPosition);

    const bool started = playing && !wasPlaying;
    // A host that repeats last block's position has not jumped; one that moves elsewhere has.
    const bool jumped = playing && wasPlaying && reported.has_value() &&
                        *reported != expectedPosition && reported != lastReported;
    const bool offlineStarted = nonRealtime && !wasNonRealtime;

    // Stored even when sameTakes() is off, so switching it on during playback is not taken for a
    // start.
    wasPlaying = playing;
    wasNonRealtime = nonRealtime;
    lastReported = reported;
    // Playing 512 samples from 1000 expects 1512 next: 1512 runs on, 5000 is a jump.
    expectedPosition = playing ? now + std::max(numSamples, 0) : now;

    if (!sameTakes() || !(started || jumped || offlineStarted))
        return std::nullopt;
    return takeSeedAt(seed(), now);
}

} // namespace sorrelin
