// Songs played through the complete instrument with the real synthesis engine.
#include "MidiRender.h"
#include "RendererTestHelpers.h"
#include "kit/ParameterIds.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

constexpr double rate = 44100.0;
constexpr std::int64_t fixedSeed = 99;

// Ignores the seed the processor offers and passes the fixed one, so two instruments make the same
// random choices. Comparing a mix with stems from a separate render depends on that.
std::unique_ptr<KitProcessor> instrument()
{
    return std::make_unique<KitProcessor>([](std::int64_t)
                                          { return getKitDescriptor().engineFactory(fixedSeed); });
}

class KitRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A silent engine would let a comparison of two silent renders pass, so a failure here
        // stops each test before its body runs.
        KitProcessor probe;
        const auto hit = probe.renderSoundOffline(0, rate, false, 0.5);
        ASSERT_GT(hit.getMagnitude(0, hit.getNumSamples()), 0.01f)
            << "the kit's first sound renders silent";
    }

    // Renders the MIDI file with a new instrument and reads the written WAV files back, one buffer
    // per file. With stems there is a file for each output bus, in bus order, otherwise just the
    // main one. Use a different prefix for each render in a test, as the file names are built from
    // it.
    std::vector<juce::AudioBuffer<float>> play(const juce::File& midi, bool stems, bool ownOutputs,
                                               const juce::String& prefix)
    {
        render::MidiSong song;
        // An assertion that returns early cannot be used in a function with a result, so failures
        // are noted and the render goes on.
        EXPECT_FALSE(render::loadMidiSong(midi, song).failed());
        auto processor = instrument();
        setParameter(*processor, "output", -12.0f); // keep the mix clear of the soft clip
        for (int s = 0; s < numSounds; ++s)
            setParameter(*processor, makeSoundParameterId(s, "OwnOut"), ownOutputs ? 1.0f : 0.0f);
        setParameter(*processor, "reverbOwnOut", ownOutputs ? 1.0f : 0.0f);

        std::vector<juce::File> targets;
        for (int b = 0; b < (stems ? processor->getBusCount(false) : 1); ++b)
            targets.push_back(folder.getChildFile(prefix + juce::String(b) + ".wav"));
        render::MidiRenderSettings settings;
        settings.stems = stems;
        EXPECT_FALSE(render::renderMidiSong(*processor, song, settings, targets, {}).failed());
        std::vector<juce::AudioBuffer<float>> audio;
        for (const auto& t : targets)
            audio.push_back(readWav(t).audio);
        return audio;
    }

    juce::File folder = scratchFolder("kit-render");
};

TEST_F(KitRender, DemoGrooveStemsSumToTheMainMix)
{
    const juce::File groove(SORRELIN_DEMO_GROOVE);
    const auto mix = play(groove, false, false, "mix")[0];
    const auto stems = play(groove, true, true, "stem");
    // Main, eight sounds and the reverb.
    ASSERT_EQ(stems.size(), 10u);
    ASSERT_GT(mix.getMagnitude(0, mix.getNumSamples()), 0.05f);
    // With every sound and the reverb sent to its own bus nothing remains on main, so the sum
    // below counts no signal twice.
    EXPECT_EQ(stems[0].getMagnitude(0, stems[0].getNumSamples()), 0.0f);
    double worst = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < mix.getNumSamples(); ++i)
        {
            double sum = 0.0;
            for (const auto& stem : stems)
                sum += stem.getSample(ch, i);
            // Keeps the largest difference over both channels. One 24-bit rounding is off by about
            // 6e-8 at most, so ten stems and the mix together stay under 7e-7, well inside the
            // limit.
            worst = std::max(worst, std::abs(sum - mix.getSample(ch, i)));
        }
    EXPECT_LT(worst, 1.0e-5); // ten 24-bit roundings at most
}

TEST_F(KitRender, KachiStrokesStartOnTheirSamplesForTheTempoMap)
{
    // Each entry is a beat and the tempo from there on. Beat 3.5 falls at 2 * 60 / 100 + 1.5 * 60
    // / 75 = 2.4 s, which is sample 105840.
    const std::vector<SongTempo> tempi{{0.0, 100.0}, {2.0, 75.0}, {5.0, 140.0}};
    std::vector<SongNote> strokes;
    for (const double beat : {0.0, 1.0, 2.0, 3.5, 5.0, 6.0, 7.25})
        strokes.push_back({beat, 43, 10, 0.1});
    const auto midi = writeSong(folder.getChildFile("kachi.mid"), 1, strokes, tempi);
    const auto audio = play(midi, false, false, "kachi")[0];

    for (const auto& stroke : strokes)
    {
        const auto at = static_cast<int>(std::llround(secondsAtBeat(stroke.beat, tempi) * rate));
        ASSERT_LT(at + 64, audio.getNumSamples());
        // Nothing (or only a faded tail) before the stroke, and the stroke from its sample on.
        const int from = std::max(0, at - 64);
        // The search starts up to 64 samples early so that a stroke that comes too soon is caught.
        // If no sample reaches the threshold, the onset runs to the end of the audio and fails the
        // upper check.
        int onset = from;
        while (onset < audio.getNumSamples() && std::abs(audio.getSample(0, onset)) < 0.002f)
            ++onset;
        EXPECT_GE(onset, at) << "beat " << stroke.beat;
        // Leaves two samples for the attack to rise above the threshold.
        EXPECT_LE(onset, at + 2) << "beat " << stroke.beat;
    }
}

// A Swell rendered for a song lands on the song's bar line: its default one-bar rise follows
// --tempo for a sound and for the kit, and without the option the render is the 120 bpm one.
TEST_F(KitRender, TempoOptionSetsWhereTheSwellLands)
{
    struct Case
    {
        juce::StringArray arguments;
        double bpm;
    };
    // Covers both ways of writing the option, and a whole-kit render, which also writes a Swell
    // file. The case without the option has to stay first, as it supplies the bytes that the
    // explicit 120 is compared with.
    const Case cases[] = {{{"--sound", "Swell"}, 120.0},
                          {{"--sound", "Swell", "--tempo", "120"}, 120.0},
                          {{"--sound", "Swell", "--tempo", "90"}, 90.0},
                          {{"--kit", "--tempo=150.5"}, 150.5}};
    juce::MemoryBlock atDefault;
    for (const auto& c : cases)
    {
        const auto out = scratchFolder("tempo");
        auto arguments = c.arguments;
        arguments.addArray({"--out", out.getFullPathName() + "/"});
        const auto run = runInProcess(arguments, getKitDescriptor().engineFactory);
        const auto context = arguments.joinIntoString(" ");
        ASSERT_EQ(run.exitCode, 0) << context << "\n" << run.err;
        const auto file = out.getChildFile("Init - Swell.wav");
        const auto landing = swellLandingSample(readWav(file).audio, rate);
        // One bar is four beats: 2 s or sample 88200 at 120 bpm, and sample 117600 at 90 bpm. The
        // tolerance is 5 ms, about 220 samples.
        EXPECT_NEAR(landing, 4.0 * 60.0 / c.bpm * rate, 0.005 * rate) << context;
        if (c.bpm == 120.0)
        {
            if (atDefault.isEmpty())
                atDefault = fileBytes(file);
            // The first case compares the file with itself; the second must match it byte for
            // byte, so the option at 120 may change nothing, not even the random choices.
            EXPECT_EQ(fileBytes(file), atDefault) << context;
        }
    }
}

} // namespace
} // namespace sorrelin::test
