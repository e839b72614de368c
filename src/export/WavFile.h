#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace sorrelin
{

/** Streams a 24-bit WAV into a temporary file beside the target and renames it over the target
    only when all of it was written, so a failed write never destroys the file already there.
    Dropping the writer without commit leaves the target untouched and removes the temporary. */
class WavFileWriter
{
public:
    WavFileWriter(const juce::File& target, double sampleRate, int numChannels);
    ~WavFileWriter();

    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    /** False when the temporary file could not be created. */
    bool isOpen() const { return writer != nullptr; }

    /** Appends numSamples from each of the writer's channels. */
    bool write(const float* const* channels, int numSamples);
    bool write(const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Finishes the file and puts it in place of the target; true only when both worked. */
    bool commit();

    const juce::File& getTarget() const { return target; }

private:
    juce::File target;
    juce::TemporaryFile temporary;
    int numChannels;
    juce::FileOutputStream* stream = nullptr; // owned by writer
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool failed = false;
};

/** Writes the whole buffer as a 24-bit WAV at the sample rate; true only when all of it landed
    at the file's path. */
bool writeWavFile(const juce::AudioBuffer<float>& buffer, const juce::File& file,
                  double sampleRate);

/** The bytes of the 24-bit WAV that writeWavFile would write; empty when it cannot be made. */
juce::MemoryBlock wavFileBytes(const juce::AudioBuffer<float>& buffer, double sampleRate);

} // namespace sorrelin
