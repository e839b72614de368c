#include "MidiRender.h"
#include "RendererTestHelpers.h"
#include "export/ExportFiles.h"
#include "export/TestEngines.h"
#include "kit/ParameterIds.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace sorrelin::test
{
namespace
{

// The rate of the files rendered here without a --sample-rate option; expected positions in
// samples are worked out from it.
constexpr double rate = 44100.0;

// The first four beats take 2 seconds at 120 bpm and the next four about 2.667 at 90, so beat 8
// falls at about 4.667 seconds.
const std::vector<SongTempo>& changingTempo()
{
    static const std::vector<SongTempo> tempi{{0.0, 120.0}, {4.0, 90.0}, {8.0, 150.0}};
    return tempi;
}

// Factory notes: 36 O-daiko, 38 Nagado, 40 Okedo, 41 Shime, 45 Ensemble.
const std::vector<SongNote>& notesOnEveryChannel()
{
    // Beats 4 and 8 fall exactly on tempo changes, and 5.5 and 9.25 lie inside later pieces of the
    // map. Beat 5.5, for example, is 2 + 1.5 * 60 / 90 = 3 seconds, sample 132300. The order must
    // stay ascending in time, because the positions are compared with a list read from the file
    // front to back. The channels vary to show that a note plays its sound on any of these.
    static const std::vector<SongNote> notes{{0.0, 36, 1}, {1.0, 38, 10}, {4.0, 40, 16},
                                             {5.5, 41, 3}, {8.0, 45, 10}, {9.25, 36, 7}};
    return notes;
}

int soundOfNote(int note)
{
    // A note missing from this table makes at() throw, so a note added to the song above needs an
    // entry here too.
    static const std::map<int, int> sounds{{36, 0}, {38, 1}, {40, 2}, {41, 3}, {45, 5}};
    return sounds.at(note);
}

class Renderer : public ::testing::Test
{
protected:
    juce::File folder = scratchFolder("renderer");
};

TEST_F(Renderer, MidiNotesLandOnTheirSamplesForTheTempoMap)
{
    // Both file layouts must give the same result: tempo changes mixed in with the notes in one
    // track, or kept in a track of their own.
    for (const int format : {0, 1})
    {
        const auto song = writeSong(folder.getChildFile("song.mid"), format, notesOnEveryChannel(),
                                    changingTempo());
        const auto target = folder.getChildFile("song.wav");
        const auto run = runInProcess(
            {"--midi", song.getFullPathName(), "--out", target.getFullPathName(), "--seed", "1"},
            ClickEngine::factory());
        ASSERT_EQ(run.exitCode, 0) << run.err;

        const auto wav = readWav(target);
        ASSERT_NE(wav.reader, nullptr);
        std::vector<int> expected;
        for (const auto& n : notesOnEveryChannel())
            expected.push_back(
                static_cast<int>(std::llround(secondsAtBeat(n.beat, changingTempo()) * rate)));
        // Comparing whole lists catches a late or missing click as well as an extra one, since any
        // other sample above the threshold would add an index. It stops the test on a mismatch
        // because the loop below uses these positions to index the audio.
        ASSERT_EQ(soundingSamples(wav.audio), expected) << "format " << format;

        // Each click tells the sound and the tempo the instrument was playing at; the reverb
        // return adds half of it again on the main mix.
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            // A note exactly on a tempo change is expected to hear the new tempo: at beat 4 that
            // is 90 bpm, not 120.
            const auto& n = notesOnEveryChannel()[i];
            const float click =
                1.5f *
                ClickEngine::clickValue(soundOfNote(n.note), tempoAtBeat(n.beat, changingTempo()));
            EXPECT_NEAR(wav.audio.getSample(0, expected[i]), click, 2.0e-6f)
                << "format " << format << ", note " << i;
        }
    }
}

TEST_F(Renderer, SongRingsOutToSilenceOrTheEightSecondTail)
{
    const std::vector<SongTempo> steady{{0.0, 120.0}};
    // The note lasts one beat, 0.5 seconds at 120 bpm, so its note-off is at sample 22050.
    const auto song = writeSong(folder.getChildFile("one.mid"), 1, {{0.0, 36, 10, 1.0}}, steady);
    const auto songEnd = static_cast<int>(0.5 * rate); // the note-off, one beat in

    struct Case
    {
        double hitSeconds;
        int expectedLength;
    };
    // The first hit outlasts its note-off and sets the length itself: 88200 + 441 = 88641 samples.
    // The second never falls silent, so the length counts from the note-off: 22050 + 352800 =
    // 374850 samples.
    const Case cases[] = {
        {2.0, static_cast<int>(2.0 * rate) + 441},                      // rings out, then 10 ms
        {std::numeric_limits<double>::infinity(), songEnd + 8 * 44100}, // cut by the tail
    };
    for (const auto& c : cases)
    {
        const auto target = folder.getChildFile("one.wav");
        const auto run = runInProcess(
            {"--midi", song.getFullPathName(), "--out", target.getFullPathName(), "--seed", "1"},
            SquareHitEngine::factory({.seconds = c.hitSeconds}));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto wav = readWav(target);
        ASSERT_NE(wav.reader, nullptr);
        EXPECT_EQ(wav.audio.getNumSamples(), c.expectedLength) << c.hitSeconds;
        // The file must end close to zero in both cases, so a hit that is still sounding has to be
        // faded out rather than chopped off.
        EXPECT_LT(std::abs(wav.audio.getSample(0, wav.audio.getNumSamples() - 1)), 0.02f);
    }
}

TEST_F(Renderer, StemsSumToTheMainMix)
{
    std::vector<SongNote> everySound;
    // The size is read before the note is added, so the notes fall on beats 0, 0.75, 1.5 and so on
    // up to 5.25, the last two after the tempo change at beat 4.
    for (const int note : {36, 38, 40, 41, 43, 45, 47, 48})
        everySound.push_back({0.75 * static_cast<double>(everySound.size()), note, 10});
    const auto song = writeSong(folder.getChildFile("stems.mid"), 1, everySound, changingTempo());
    render::MidiSong loaded;
    ASSERT_FALSE(render::loadMidiSong(song, loaded).failed());

    auto renderTo = [&](bool stems, bool ownOutputs, const juce::String& prefix)
    {
        // One seed for both renders, so they play exactly the same hits.
        const auto engine =
            SquareHitEngine::factory({.seconds = 0.3, .noise = 0.0f, .reverbLevel = 0.05f});
        // The factory ignores the seed the processor passes in and always uses 1.
        KitProcessor processor([engine](std::int64_t) { return engine(1); });
        // The same switches are set for both renders, on for stems and off for the mix, so routing
        // is what differs between them.
        for (int s = 0; s < numSounds; ++s)
            setParameter(processor, makeSoundParameterId(s, "OwnOut"), ownOutputs ? 1.0f : 0.0f);
        setParameter(processor, "reverbOwnOut", ownOutputs ? 1.0f : 0.0f);
        std::vector<juce::File> targets;
        // Targets are listed in bus order, so the index of a returned buffer is its bus number.
        // The mix needs only the first.
        for (int b = 0; b < (stems ? processor.getBusCount(false) : 1); ++b)
            targets.push_back(folder.getChildFile(prefix + juce::String(b) + ".wav"));
        render::MidiRenderSettings settings;
        settings.stems = stems;
        // This can't be an ASSERT: that returns without a value, and the lambda has to return its
        // audio.
        EXPECT_FALSE(render::renderMidiSong(processor, loaded, settings, targets, {}).failed());
        std::vector<juce::AudioBuffer<float>> audio;
        for (const auto& t : targets)
            audio.push_back(readWav(t).audio);
        return audio;
    };

    const auto mix = renderTo(false, false, "mix")[0];
    const auto stems = renderTo(true, true, "stem");
    // Ten buses: Main, the eight sounds and the reverb.
    ASSERT_EQ(stems.size(), 10u);
    // With every sound and the reverb sent to its own output, nothing is left for Main, so the
    // comparison with zero is exact.
    EXPECT_EQ(stems[0].getMagnitude(0, stems[0].getNumSamples()), 0.0f) << "Main carries nothing";
    for (std::size_t b = 1; b < stems.size(); ++b)
    {
        // Equal lengths keep the sample index of the sum below inside every stem.
        ASSERT_EQ(stems[b].getNumSamples(), mix.getNumSamples());
        // The sum alone wouldn't notice a sound that landed on the wrong bus, but that would leave
        // its own bus silent.
        EXPECT_GT(stems[b].getMagnitude(0, stems[b].getNumSamples()), 0.0f) << "bus " << b;
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < mix.getNumSamples(); i += 3)
        {
            float sum = 0.0f;
            for (const auto& stem : stems)
                sum += stem.getSample(ch, i);
            // The tolerance covers rounding, since the mix and this sum add the same parts by
            // different routes.
            ASSERT_NEAR(sum, mix.getSample(ch, i), 1.0e-5f) << "channel " << ch << ", sample " << i;
        }
}

TEST_F(Renderer, StemFilesAreNamedAfterTheSongAndTheBuses)
{
    struct Case
    {
        const char* out;
        const char* folder; // where the stems land
    };
    // A WAV name given for stems stands for the folder of that name without its extension.
    const Case cases[]{{"stems", "stems"}, {"song.wav", "song"}, {"Take.WAV", "Take"}};
    // The song's file name without its extension becomes the first part of each stem's name,
    // "Groove - ".
    const auto song =
        writeSong(folder.getChildFile("Groove.mid"), 1, notesOnEveryChannel(), changingTempo());
    for (const auto& c : cases)
    {
        const auto stems = folder.getChildFile(c.folder);
        const auto run = runInProcess({"--midi", song.getFullPathName(), "--stems", "--out",
                                       folder.getChildFile(c.out).getFullPathName()},
                                      ClickEngine::factory());
        ASSERT_EQ(run.exitCode, 0) << c.out << ": " << run.err;
        for (const auto* bus : {"Main", "O-daiko", "Nagado", "Okedo", "Shime", "Kachi", "Ensemble",
                                "Impact", "Swell", "Reverb"})
            EXPECT_TRUE(stems.getChildFile(juce::String("Groove - ") + bus + ".wav").existsAsFile())
                << c.out << ", " << bus;
        EXPECT_EQ(run.out.find(".wav/"), std::string::npos) << run.out;
        // In the first case the given name is the stem folder itself and must exist. In the others
        // nothing may appear under the WAV name.
        if (juce::String(c.out) != c.folder)
        {
            EXPECT_FALSE(folder.getChildFile(c.out).exists()) << c.out;
        }
        // Progress goes to the error stream and has to reach 100%, even in a run that succeeds.
        EXPECT_NE(run.err.find("Rendering Groove: 100%"), std::string::npos) << run.err;
    }
}

TEST_F(Renderer, OneSoundByNameOrIdAtTheChosenRate)
{
    struct Case
    {
        const char* name;
        const char* fileName;
    };
    // The name on the command line matches whatever its case, while the file takes the sound's own
    // spelling. "Init" stands in the file name when no preset is given.
    const Case cases[] = {{"O-daiko", "Init - O-daiko.wav"},
                          {"okedo", "Init - Okedo.wav"},
                          {"SWELL", "Init - Swell.wav"}};
    for (const auto& c : cases)
    {
        const auto run = runInProcess(
            {"--sound", c.name, "--out", folder.getFullPathName(), "--sample-rate", "48000"},
            SquareHitEngine::factory({.seconds = 0.2}));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto wav = readWav(folder.getChildFile(c.fileName));
        ASSERT_NE(wav.reader, nullptr) << c.name;
        EXPECT_EQ(wav.reader->sampleRate, 48000.0);
        EXPECT_EQ(wav.reader->bitsPerSample, 24u);
        // The hit alone fills 0.2 * 48000 = 9600 samples; the file must be longer, so its end
        // isn't cut right at the hit.
        EXPECT_GT(wav.audio.getNumSamples(), static_cast<int>(0.2 * 48000));
    }
}

TEST_F(Renderer, KitAndSfzUseTheExportNamesAndFactoryNotes)
{
    const auto run = runInProcess({"--sfz", "--out", folder.getFullPathName()},
                                  SquareHitEngine::factory({.seconds = 0.2}));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto sfz = folder.getChildFile("Init.sfz").loadFileAsString();
    const auto& pads = getKitDescriptor().pads;
    juce::StringArray lines;
    lines.addLines(sfz);
    for (const auto& pad : pads)
    {
        const auto sample = exportFileName("Init", pad.name);
        EXPECT_NE(readWav(folder.getChildFile(sample)).reader, nullptr) << sample;
        // indexOf compares whole lines and gives -1 when there is no match. Requiring more than 0
        // rules that out and also guarantees a line before it for the key check.
        const int line = lines.indexOf("sample=" + sample);
        ASSERT_GT(line, 0) << sample;
        // The key has to be on the line directly above its sample; a changed order inside a region
        // fails here even if the mapping is the same.
        EXPECT_EQ(lines[line - 1], "key=" + juce::String(pad.defaultNote)) << sample;
    }
}

TEST_F(Renderer, VariationsDifferFromEachOtherAndRepeatWithTheSeed)
{
    const auto shape = SquareHitEngine::Shape{.seconds = 0.2};
    auto renderVariations = [&](const juce::String& name)
    {
        // Each run gets its own folder, so the second can't pass on files the first one left.
        const auto out = folder.getChildFile(name);
        const auto run = runInProcess({"--sound", "Nagado", "--variations", "3", "--seed", "77",
                                       "--out", out.getFullPathName()},
                                      SquareHitEngine::factory(shape));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Whole files are compared, headers included, so anything in them that changed from run to
        // run would fail the repeat check.
        std::vector<juce::MemoryBlock> files;
        for (const auto* file :
             {"Init - Nagado 01.wav", "Init - Nagado 02.wav", "Init - Nagado 03.wav"})
            files.push_back(fileBytes(out.getChildFile(file)));
        return files;
    };
    const auto first = renderVariations("first");
    const auto again = renderVariations("again");
    // Checked before the files are indexed below.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_GT(first[0].getSize(), 1000u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    EXPECT_EQ(first, again);
}

TEST_F(Renderer, PresetSettingsAndNestedNamesReachTheFiles)
{
    {
        // This processor is gone before the renderer starts, so the settings can reach the files
        // only through the saved preset.
        KitProcessor editor;
        setParameter(editor, "output", -24.0f);
        ASSERT_TRUE(editor.presetLibrary.savePreset("Film/Battle/Epic Drums"));
        ASSERT_TRUE(editor.presetLibrary.listPresets().contains("Film/Battle/Epic Drums"));
    }
    const auto run = runInProcess({"--sound", "Shime", "--preset", "Film/Battle/Epic Drums",
                                   "--out", folder.getFullPathName()},
                                  SquareHitEngine::factory({.level = 0.5f, .noise = 0.0f}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Only the last part of the nested preset name goes into the file name; the folders before it
    // do not.
    const auto wav = readWav(folder.getChildFile("Epic Drums - Shime.wav"));
    ASSERT_NE(wav.reader, nullptr);
    // An output of -24 dB is a factor of 10 to the power -24 / 20 = -1.2, about 0.0631, so the 0.5
    // hit should peak near 0.0315. A preset that was ignored would miss this by far.
    EXPECT_NEAR(wav.audio.getMagnitude(0, 0, wav.audio.getNumSamples()),
                0.5f * std::pow(10.0f, -1.2f), 1.0e-5f);
}

// A preset named like a path from the home folder still names files inside the chosen folder.
TEST_F(Renderer, APresetNameStartingWithATildeStaysInTheFolder)
{
    {
        KitProcessor editor;
        ASSERT_TRUE(editor.presetLibrary.savePreset("~Deep"));
    }
    const auto run = runInProcess({"--sfz", "--preset", "~Deep", "--out", folder.getFullPathName()},
                                  SquareHitEngine::factory({.seconds = 0.1}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Joined as text here too: getChildFile would look in the home folder.
    auto inFolder = [&](const juce::String& name)
    { return juce::File(folder.getFullPathName() + "/" + name); };
    // The sounds are checked as well as the SFZ file, because each name is built from the preset
    // name and could leave the folder separately.
    for (const auto& pad : getKitDescriptor().pads)
        EXPECT_TRUE(inFolder("~Deep - " + pad.name + ".wav").existsAsFile()) << pad.name;
    EXPECT_TRUE(inFolder("~Deep.sfz").existsAsFile());
}

} // namespace
} // namespace sorrelin::test
