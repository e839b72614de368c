#include "export/WavFile.h"

#include <filesystem>

namespace sorrelin
{
namespace
{

constexpr int streamBufferBytes = 16384;
constexpr int bitsPerSample = 24;

// A file goes, and so does an empty folder of that name (removing a folder only works when it
// is empty); a folder with content stays and the write fails.
bool makeRoomFor(const juce::File& target)
{
    return !target.isDirectory() || target.deleteFile();
}

bool renameOver(const juce::File& from, const juce::File& to)
{
    std::error_code error;
    std::filesystem::rename(from.getFullPathName().toStdString(),
                            to.getFullPathName().toStdString(), error);
    return !error;
}

std::unique_ptr<juce::AudioFormatWriter> createWavWriter(juce::OutputStream* stream,
                                                         double sampleRate, int numChannels)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatWriter>(wav.createWriterFor(
        stream, sampleRate, static_cast<unsigned int>(numChannels), bitsPerSample, {}, 0));
}

} // namespace

WavFileWriter::WavFileWriter(const juce::File& file, double sampleRate, int channels)
    : target(file)
    , temporary(file, juce::TemporaryFile::useHiddenFile)
    , numChannels(channels)
{
    auto output = std::make_unique<juce::FileOutputStream>(temporary.getFile(), streamBufferBytes);
    if (!output->openedOk())
        return;
    writer = createWavWriter(output.get(), sampleRate, numChannels);
    if (writer != nullptr)
        stream = output.release();
}

WavFileWriter::~WavFileWriter()
{
    // Closes the stream before the temporary file is removed.
    writer.reset();
}

bool WavFileWriter::write(const float* const* channels, int numSamples)
{
    if (writer == nullptr || failed)
        return false;
    if (numSamples > 0 && !writer->writeFromFloatArrays(channels, numChannels, numSamples))
        failed = true;
    return !failed;
}

bool WavFileWriter::write(const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    jassert(buffer.getNumChannels() == numChannels);
    juce::HeapBlock<const float*> channels(static_cast<std::size_t>(numChannels));
    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch] = buffer.getReadPointer(ch, startSample);
    return write(channels.get(), numSamples);
}

bool WavFileWriter::commit()
{
    if (writer == nullptr || failed)
        return false;
    // The header is rewritten and every byte pushed to the file before the stream's status is
    // read; a disk that filled up shows here.
    const bool finished = writer->flush() && (stream->flush(), stream->getStatus().wasOk());
    writer.reset();
    stream = nullptr;
    if (!finished)
        return false;
    return makeRoomFor(target) && renameOver(temporary.getFile(), target);
}

bool writeWavFile(const juce::AudioBuffer<float>& buffer, const juce::File& file, double sampleRate)
{
    WavFileWriter writer(file, sampleRate, buffer.getNumChannels());
    return writer.write(buffer, 0, buffer.getNumSamples()) && writer.commit();
}

juce::MemoryBlock wavFileBytes(const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::MemoryBlock bytes;
    auto stream = std::make_unique<juce::MemoryOutputStream>(bytes, false);
    auto writer = createWavWriter(stream.get(), sampleRate, buffer.getNumChannels());
    if (writer == nullptr)
        return {};
    stream.release(); // owned by the writer from here on
    if (!writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
        return {};
    writer.reset(); // completes the header
    return bytes;
}

} // namespace sorrelin
