/*
 * Checks that a WAV file is written whole or not at all. The tests write a generated stereo signal
 * into a scratch folder, read it back or compare bytes, and list the folder to catch leftovers.
 * Failures are provoked through the file system: an occupied folder in the way, a missing parent,
 * removed write permission and a file size limit. Permission and limit are put back before the
 * results are judged, since they outlast the write itself. The streamed writer must leave its
 * target alone until commit.
 */
#include "ExportTestHelpers.h"
#include "export/WavFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin::test
{
namespace
{

// The channels differ in size and phase, so swapped or duplicated channels would show. Peaks of
// 0.7 and 0.3 stay inside full scale, so storing them as integers does not clip.
juce::AudioBuffer<float> testSignal(int numSamples)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto phase = static_cast<float>(i) * 0.05f;
        buffer.setSample(0, i, 0.7f * std::sin(phase));
        buffer.setSample(1, i, -0.3f * std::cos(phase));
    }
    return buffer;
}

// Everything in the folder, hidden files included, so a left-over temporary file shows.
juce::StringArray folderContents(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
        names.add(f.getFileName());
    // Directory listings come in no fixed order; sorting makes the result comparable with an
    // expected list.
    names.sort(false);
    return names;
}

class WavFile : public ::testing::Test
{
protected:
    juce::File folder = scratchFolder("wav");
};

TEST_F(WavFile, ReadsBackAsTwentyFourBitStereoAtTheRate)
{
    const auto file = folder.getChildFile("hit.wav");
    const auto signal = testSignal(5000);
    ASSERT_TRUE(writeWavFile(signal, file, 44100.0));

    const auto wav = readWav(file);
    ASSERT_NE(wav.reader, nullptr);
    EXPECT_EQ(wav.reader->bitsPerSample, 24u);
    EXPECT_EQ(wav.reader->numChannels, 2u);
    EXPECT_EQ(wav.reader->sampleRate, 44100.0);
    EXPECT_FALSE(wav.reader->usesFloatingPointData);
    ASSERT_EQ(wav.audio.getNumSamples(), 5000);
    // One 24-bit step is 1 / 2^23, about 1.2e-7, so the tolerance allows roughly eight steps of
    // rounding.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 5000; i += 7)
            EXPECT_NEAR(wav.audio.getSample(ch, i), signal.getSample(ch, i), 1.0e-6f);
    EXPECT_EQ(folderContents(folder), juce::StringArray{"hit.wav"});
}

TEST_F(WavFile, ReplacesAnOlderFileAndAnEmptyFolder)
{
    const auto file = folder.getChildFile("hit.wav");
    ASSERT_TRUE(file.replaceWithText("an older export"));
    ASSERT_TRUE(writeWavFile(testSignal(100), file, 48000.0));
    // The older file was plain text, so a readable header with this rate can only come from the
    // new write.
    EXPECT_EQ(readWav(file).reader->sampleRate, 48000.0);

    const auto emptyFolder = folder.getChildFile("was a folder.wav");
    ASSERT_TRUE(emptyFolder.createDirectory().wasOk());
    ASSERT_TRUE(writeWavFile(testSignal(100), emptyFolder, 44100.0));
    EXPECT_TRUE(emptyFolder.existsAsFile());
}

TEST_F(WavFile, FailedWritesLeaveWhatWasThere)
{
    // A folder with content in the way, and a folder that does not exist.
    const auto occupied = folder.getChildFile("occupied.wav");
    // Creating the file also creates its parent, which makes occupied.wav a folder that is not
    // empty.
    ASSERT_TRUE(occupied.getChildFile("keep.txt").create().wasOk());
    EXPECT_FALSE(writeWavFile(testSignal(100), occupied, 44100.0));
    EXPECT_TRUE(occupied.getChildFile("keep.txt").existsAsFile());

    EXPECT_FALSE(writeWavFile(testSignal(100), folder.getChildFile("missing/hit.wav"), 44100.0));
    // This also shows that the failed write did not create the missing folder.
    EXPECT_EQ(folderContents(folder), juce::StringArray{"occupied.wav"});
}

TEST_F(WavFile, ExportIntoReadOnlyFolderFailsAndKeepsTheOldFile)
{
    const auto file = folder.getChildFile("hit.wav");
    ASSERT_TRUE(writeWavFile(testSignal(300), file, 44100.0));
    const auto before = fileBytes(file);
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0555), 0);
    // Root can still write here. In that case no write is tried, and the test is skipped once the
    // permissions are back.
    const bool writable = ::access(folder.getFullPathName().toRawUTF8(), W_OK) == 0;
    const bool written = !writable ? writeWavFile(testSignal(900), file, 44100.0) : false;
    ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
    if (writable)
        GTEST_SKIP() << "permissions do not stop this user's writes (root)";

    EXPECT_FALSE(written);
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(folderContents(folder), juce::StringArray{"hit.wav"});
}

// Root ignores folder permissions, but not the file size limit: a write that cannot finish
// (as on a full disk) must fail and leave the previous export as it was.
TEST_F(WavFile, WriteThatCannotFinishKeepsTheOldFile)
{
    const auto file = folder.getChildFile("hit.wav");
    ASSERT_TRUE(writeWavFile(testSignal(300), file, 44100.0));
    const auto before = fileBytes(file);

    // Going over the size limit raises SIGXFSZ, which by default ends the process; ignored, it
    // lets the write return an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // The new export needs 44100 * 2 * 3 = 264600 bytes of audio, far over this limit, while the
    // old one, with 1800, fitted. Only the soft limit is lowered, so it can be raised again
    // without privileges.
    limited.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = writeWavFile(testSignal(44100), file, 44100.0);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(folderContents(folder), juce::StringArray{"hit.wav"});
}

TEST_F(WavFile, StreamedWriterReplacesTheTargetOnlyOnCommit)
{
    const auto file = folder.getChildFile("song.wav");
    ASSERT_TRUE(file.replaceWithText("previous"));
    const auto signal = testSignal(2000);
    {
        // The inner scope destroys this writer without a commit, half way through the signal.
        WavFileWriter abandoned(file, 44100.0, 2);
        ASSERT_TRUE(abandoned.isOpen());
        EXPECT_TRUE(abandoned.write(signal, 0, 1000));
    }
    EXPECT_EQ(file.loadFileAsString(), "previous");
    EXPECT_EQ(folderContents(folder), juce::StringArray{"song.wav"});

    WavFileWriter writer(file, 44100.0, 2);
    EXPECT_TRUE(writer.write(signal, 0, 1000));
    EXPECT_TRUE(writer.write(signal, 1000, 1000));
    EXPECT_TRUE(writer.commit());
    const auto wav = readWav(file);
    ASSERT_NE(wav.reader, nullptr);
    EXPECT_EQ(wav.audio.getNumSamples(), 2000);
    // Sample 1500 lies in the second block, so it shows that the blocks were joined in the right
    // place.
    EXPECT_NEAR(wav.audio.getSample(0, 1500), signal.getSample(0, 1500), 1.0e-6f);
}

} // namespace
} // namespace sorrelin::test
