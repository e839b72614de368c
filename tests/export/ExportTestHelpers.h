#pragma once

#include "processor/KitProcessor.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <optional>

namespace sorrelin::test
{

/** Sets a parameter in its own units, as the editor would. */
inline void setParameter(KitProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter(id);
    jassert(parameter != nullptr);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

/** A fresh, empty folder inside the test home. */
inline juce::File scratchFolder(const juce::String& name)
{
    auto folder = testHome().getChildFile("scratch").getNonexistentChildFile(name, {}, false);
    folder.createDirectory();
    return folder;
}

struct WavContents
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> audio;
};

/** Reads a WAV back through JUCE's reader; the reader is null when the file is not a WAV. */
inline WavContents readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    WavContents contents;
    contents.reader.reset(wav.createReaderFor(file.createInputStream().release(), true));
    if (contents.reader != nullptr)
    {
        const auto length = static_cast<int>(contents.reader->lengthInSamples);
        contents.audio.setSize(static_cast<int>(contents.reader->numChannels), length);
        contents.reader->read(&contents.audio, 0, length, 0, true, true);
    }
    return contents;
}

/** The file's bytes, for comparing two files exactly. */
inline juce::MemoryBlock fileBytes(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

/** A host transport that reports a tempo, or none. */
struct TempoPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm(*bpm);
        return info;
    }
    std::optional<double> bpm;
};

/** Where a Swell lands on its boom: the first sample at which both channels' sum, averaged over
    5 ms (which keeps the boom below 100 Hz and all but hides the rise's noise and tone), reaches
    half its largest value. */
inline int swellLandingSample(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int window = static_cast<int>(0.005 * sampleRate);
    const int n = audio.getNumSamples();
    std::vector<float> smoothed(static_cast<std::size_t>(std::max(n, 0)));
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        sum += audio.getSample(0, i) + audio.getSample(1, i);
        if (i >= window)
            sum -= audio.getSample(0, i - window) + audio.getSample(1, i - window);
        smoothed[static_cast<std::size_t>(i)] = static_cast<float>(std::abs(sum) / window);
    }
    const auto peak = std::max_element(smoothed.begin(), smoothed.end());
    if (peak == smoothed.end())
        return -1;
    const auto half = *peak * 0.5f;
    return static_cast<int>(
        std::find_if(smoothed.begin(), smoothed.end(), [half](float v) { return v >= half; }) -
        smoothed.begin());
}

} // namespace sorrelin::test
