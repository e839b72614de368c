#pragma once

#include "processor/KitProcessor.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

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

} // namespace sorrelin::test
