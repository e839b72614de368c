#pragma once

#include "kit/KitDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace sorrelin
{

/** Every offline render seeds a fresh engine with this, so equal settings give equal audio. */
inline constexpr std::int64_t offlineRenderSeed = 0x5EED;

/** How one offline hit is rendered. The defaults are those of a WAV export. */
struct OfflineRenderSettings
{
    double sampleRate = 44100.0;
    bool withReverb = true;
    double maxSeconds = 12.0;
    std::int64_t seed = offlineRenderSeed;
    /** Off for exports, so a render repeats; game-audio variations switch it on. */
    bool living = false;
    /** Beats per minute: the Swell rises over bars of this tempo, so its landing meets the
        song's bar line. */
    double tempo = defaultTempo;
};

/** One hit of one sound at the parameters' current values, played by a new engine from the
    factory (never the live one) into a stereo buffer, cut shortly after its last audible sample
    and faded out. Denormals are flushed while it runs. */
juce::AudioBuffer<float> renderSoundOffline(const EngineFactory& makeEngine,
                                            juce::AudioProcessorValueTreeState& parameters,
                                            int sound, const OfflineRenderSettings& settings = {});

/** Output gain and soft clip on the first numSamples samples, as the live output stage does. */
void applyOutputStage(juce::AudioBuffer<float>& buffer, int numSamples, float outputDecibels);

/** Where a render that rang out should end: 10 ms after the last sample above -80 dB in any
    channel, but never beyond numSamples. */
int audibleEnd(const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate);

/** Fades every channel to nothing over the last (at most) 64 samples before end, so a cut tail
    does not click. */
void fadeOutBefore(juce::AudioBuffer<float>& buffer, int end);

} // namespace sorrelin
