// Damaged MIDI files are bad input: they are refused or played, never a crash or a hang.
#include "MidiRender.h"
#include "RendererTestHelpers.h"
#include "export/TestEngines.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

juce::MemoryBlock demoGroove()
{
    juce::MemoryBlock bytes;
    juce::File(SORRELIN_DEMO_GROOVE).loadFileAsData(bytes);
    return bytes;
}

class MidiInput : public ::testing::Test
{
protected:
    // Loads the bytes as a song and, when they make one, plays it through the instrument.
    bool loadAndPlay(const juce::MemoryBlock& bytes)
    {
        // One name serves every call, so each variant replaces the one before it.
        const auto file = folder.getChildFile("damaged.mid");
        file.replaceWithData(bytes.getData(), bytes.getSize());
        render::MidiSong song;
        if (render::loadMidiSong(file, song).failed())
            return false;
        // Damage to a tempo or a delta time can push the end of a song very far out. Such a song
        // counts as loaded but isn't rendered, which bounds the time and disk space of a round.
        if (song.endSeconds < 120.0)
        {
            render::MidiRenderSettings settings;
            settings.tailSeconds = 0.5;
            EXPECT_FALSE(render::renderMidiSong(processor, song, settings,
                                                {folder.getChildFile("damaged.wav")}, {})
                             .failed());
        }
        return true;
    }

    juce::File folder = scratchFolder("midi-input");
    KitProcessor processor{ClickEngine::factory()};
};

TEST_F(MidiInput, TruncatedFilesAreRefusedOrPlayed)
{
    const auto bytes = demoGroove();
    // Reading the demo file can fail and leave the block empty; the loop would then run no rounds.
    ASSERT_GT(bytes.getSize(), 100u);
    int refused = 0;
    // The cuts run 0, 7, 14 and so on, starting with an empty file.
    for (std::size_t length = 0; length < bytes.getSize(); length += 7)
    {
        juce::MemoryBlock cut(bytes.getData(), length);
        refused += loadAndPlay(cut) ? 0 : 1;
    }
    EXPECT_GT(refused, 0);
}

TEST_F(MidiInput, FilesWithDamagedBytesAreRefusedOrPlayed)
{
    const auto bytes = demoGroove();
    // A fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::uint64_t random = 5;
    auto next = [&random](std::uint64_t range)
    {
        // The multiplication wraps, which is defined for unsigned integers. The shift keeps the
        // high bits because the low bits of such a generator repeat after short periods.
        random = random * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>((random >> 33) % range);
    };
    int played = 0;
    for (int round = 0; round < 120; ++round)
    {
        // Each round starts from a fresh copy, so damage never adds up over rounds.
        auto damaged = bytes;
        auto* data = static_cast<std::uint8_t*>(damaged.getData());
        for (int hits = 1 + static_cast<int>(next(4)); hits > 0; --hits)
            data[next(damaged.getSize())] = static_cast<std::uint8_t>(next(256));
        played += loadAndPlay(damaged) ? 1 : 0;
    }
    // If every file were refused, the damaged bytes would never have reached playback.
    EXPECT_GT(played, 0);
}

} // namespace
} // namespace sorrelin::test
