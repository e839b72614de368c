#include "export/OfflineRender.h"

#include "kit/ParameterIds.h"
#include "processor/OutputStage.h"

#include <algorithm>
#include <cmath>

namespace sorrelin
{
namespace
{

constexpr int renderBlock = 512;
constexpr float audibleLevel = 0.0001f;
constexpr int fadeSamples = 64;

// The sound, wherever its own output would go, and the reverb return all land in one pair.
EngineOutputs stereoPairAt(juce::AudioBuffer<float>& buffer, int position)
{
    EngineOutputs outputs;
    auto* left = buffer.getWritePointer(0, position);
    auto* right = buffer.getWritePointer(1, position);
    outputs.left.fill(left);
    outputs.right.fill(right);
    outputs.reverbLeft = left;
    outputs.reverbRight = right;
    return outputs;
}

float currentOutputDecibels(juce::AudioProcessorValueTreeState& parameters)
{
    if (const auto* value = parameters.getRawParameterValue(internId("output")))
        return value->load();
    return 0.0f;
}

// Renders until the capacity is full or the engine has gone quiet (but never less than 20 ms,
// so a sound whose players start late is not mistaken for silence). Returns the samples made.
int renderUntilQuiet(KitEngine& engine, juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int capacity = buffer.getNumSamples();
    const int minimumSamples = static_cast<int>(0.02 * sampleRate);
    int position = 0;
    while (position < capacity)
    {
        const int n = std::min(renderBlock, capacity - position);
        buffer.clear(position, n);
        engine.render(stereoPairAt(buffer, position), n);
        position += n;
        if (!engine.isSounding() && position > minimumSamples)
            break;
    }
    return position;
}

} // namespace

void applyOutputStage(juce::AudioBuffer<float>& buffer, int numSamples, float outputDecibels)
{
    const float gain = outputGainForDecibels(outputDecibels);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        for (int i = 0; i < numSamples; ++i)
            data[i] = softClip(data[i] * gain);
    }
}

int audibleEnd(const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate)
{
    int last = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* data = buffer.getReadPointer(ch);
        for (int i = numSamples - 1; i > last; --i)
        {
            if (std::abs(data[i]) > audibleLevel)
            {
                last = i;
                break;
            }
        }
    }
    return std::min(last + static_cast<int>(0.01 * sampleRate) + 1, numSamples);
}

void fadeOutBefore(juce::AudioBuffer<float>& buffer, int end)
{
    const int length = std::min(end, fadeSamples);
    if (length <= 0)
        return;
    const int start = end - length;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer(ch, start);
        for (int k = 0; k < length; ++k)
            data[k] *= 1.0f - static_cast<float>(k) / static_cast<float>(length);
    }
}

juce::AudioBuffer<float> renderSoundOffline(const EngineFactory& makeEngine,
                                            juce::AudioProcessorValueTreeState& parameters,
                                            int sound, const OfflineRenderSettings& settings)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto engine = makeEngine(settings.seed);
    engine->setParameters(parameters);
    engine->reverbEnabled = settings.withReverb;
    const float outputDecibels = currentOutputDecibels(parameters);

    engine->prepare(settings.sampleRate);
    engine->setTempo(settings.tempo); // the tempo at the note-on fixes the Swell's rise
    engine->noteOn(sound, 0, 1.0f, settings.living, 0.0f);
    engine->stopRoll(sound); // an export is one hit, never a roll

    const auto capacity = static_cast<int>(settings.sampleRate * settings.maxSeconds);
    // Every block is cleared just before it is rendered, so the buffer starts uncleared.
    juce::AudioBuffer<float> buffer(2, std::max(capacity, 0));
    const int rendered = renderUntilQuiet(*engine, buffer, settings.sampleRate);

    applyOutputStage(buffer, rendered, outputDecibels);
    const int end = audibleEnd(buffer, rendered, settings.sampleRate);
    fadeOutBefore(buffer, end);
    buffer.setSize(2, end, true);
    return buffer;
}

} // namespace sorrelin
