// Exports of the kit's own sounds, rendered by the real synthesis engine.
#include "ExportTestHelpers.h"
#include "export/ExportActions.h"
#include "export/WavFile.h"
#include "kit/ParameterIds.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

constexpr double rate = 44100.0;
// Twelve seconds in samples, 529200; it must agree with the 12.0 passed in exportSound.
constexpr int limit = 12 * 44100;
constexpr int shime = 3;
constexpr int ensemble = 5;
constexpr int impact = 6;
constexpr int swell = 7;

// Compares sample for sample without tolerance. The shapes are checked first, so std::equal cannot
// read past the end of the shorter buffer.
bool sameAudio(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (!std::equal(a.getReadPointer(ch), a.getReadPointer(ch) + a.getNumSamples(),
                        b.getReadPointer(ch)))
            return false;
    return true;
}

class KitExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every case below measures a render, so a silent engine must fail them, not pass them.
        const auto probe = processor.renderSoundOffline(0, rate, false, 0.5);
        ASSERT_GT(probe.getMagnitude(0, probe.getNumSamples()), 0.01f)
            << "the kit's first sound renders silent";
    }

    juce::AudioBuffer<float> exportSound(int sound)
    {
        return processor.renderSoundOffline(sound, rate, true, 12.0);
    }

    // GoogleTest builds a new fixture for each test, so parameter changes do not carry over to the
    // next one.
    KitProcessor processor;
};

TEST_F(KitExport, EveryDefaultSoundIsOneHitThatEndsBeforeTheLimit)
{
    for (int s = 0; s < numSounds; ++s)
    {
        const auto hit = exportSound(s);
        const int n = hit.getNumSamples();
        EXPECT_GT(hit.getMagnitude(0, n), 0.01f) << s;
        EXPECT_LT(n, limit) << s;
        // A hit must last more than 50 ms, 2205 samples, so a click or an empty render does not
        // pass.
        EXPECT_GT(n, static_cast<int>(0.05 * rate)) << s;
        // The render stops within a block and 10 ms of the last audible sample.
        EXPECT_LT(hit.getMagnitude(std::max(0, n - 1024), std::min(n, 1024)), 0.0002f) << s;
    }
}

TEST_F(KitExport, TailStillRingingAtTwelveSecondsIsCutThere)
{
    // Long body, full reverb and no gate together make a tail that outlasts the limit.
    setParameter(processor, makeParameterId(impact, ControlId::Body), 8000.0f);
    setParameter(processor, makeParameterId(impact, ControlId::Space), 100.0f);
    setParameter(processor, "reverbSize", 100.0f);
    setParameter(processor, "reverbGate", 0.0f);
    setParameter(processor, "reverbReturn", 100.0f);
    const auto hit = exportSound(impact);
    ASSERT_EQ(hit.getNumSamples(), limit);
    // The 4000 samples measured here end 96 before the cut, so the 64-sample fade cannot lower the
    // reading.
    EXPECT_GT(hit.getMagnitude(limit - 4096, 4000), 0.0001f) << "still ringing before the cut";
    // A longer render of the same settings shows the samples before the 64-sample fade.
    const auto uncut = processor.renderSoundOffline(impact, rate, true, 13.0);
    // The fade is linear: the gain is 1 at k = 0, 0.5 at k = 32 and 1/64 on the last sample. The
    // comparison needs both renders to be identical up to the cut.
    for (int k = 0; k < 64; ++k)
        EXPECT_FLOAT_EQ(hit.getSample(0, limit - 64 + k),
                        uncut.getSample(0, limit - 64 + k) *
                            (1.0f - static_cast<float>(k) / 64.0f));
}

TEST_F(KitExport, SameSettingsGiveIdenticalFilesWhateverLivingSays)
{
    const auto folder = scratchFolder("living");
    juce::MemoryBlock reference;
    for (const float living : {0.0f, 100.0f, 55.0f})
    {
        setParameter(processor, makeParameterId(ensemble, ControlId::Living), living);
        // The second take at the same setting would reveal state left behind by the render before
        // it.
        for (int take = 0; take < 2; ++take)
        {
            const auto file = folder.getChildFile("Ensemble.wav");
            ASSERT_TRUE(writeWavFile(exportSound(ensemble), file, rate));
            // The first file becomes the reference, and the five later ones must match it byte for
            // byte. Each overwrites the last, so its bytes are read before the next export.
            if (reference.isEmpty())
                reference = fileBytes(file);
            EXPECT_EQ(fileBytes(file), reference) << "Living " << living << ", take " << take;
        }
    }
}

TEST_F(KitExport, RollingSoundExportsTheSameSingleHit)
{
    // Taken before Roll is touched, so it holds the plain hit that the rolling settings must
    // reproduce.
    const auto single = exportSound(shime);
    for (const float roll : {1.0f, 3.0f, 4.0f}) // 1/8, 1/32, Build
    {
        setParameter(processor, makeParameterId(shime, ControlId::Roll), roll);
        EXPECT_TRUE(sameAudio(exportSound(shime), single)) << "roll " << roll;
    }
}

TEST_F(KitExport, WithoutReverbTheRenderIsDrier)
{
    const auto wet = processor.renderSoundOffline(ensemble, rate, true, 10.0);
    const auto dry = processor.renderSoundOffline(ensemble, rate, false, 10.0);
    // Reverb can only lengthen the tail; equal lengths are allowed because both renders may reach
    // the ten-second limit.
    EXPECT_LE(dry.getNumSamples(), wet.getNumSamples());
    EXPECT_FALSE(sameAudio(wet, dry));
}

// The Swell exists to land on a bar line of the song: its export, at its default length of one
// bar, rises over a bar of the tempo the host last reported, or of 120 bpm before any.
TEST_F(KitExport, SwellExportLandsOnTheBarOfTheHostsLastTempo)
{
    struct Case
    {
        std::vector<std::optional<double>> reportedTempos; // one per processed block
        double bpm;
    };
    const Case cases[] = {{{}, 120.0},
                          {{90.0}, 90.0},
                          {{140.0, 90.0}, 90.0},
                          {{90.0, std::nullopt, 20.0}, 90.0}}; // no tempo, or none above 20
    const auto folder = scratchFolder("swell-tempo");
    for (const auto& c : cases)
    {
        // A new processor for each case starts with no remembered tempo, which the first case
        // depends on.
        KitProcessor host;
        TempoPlayHead head;
        host.setPlayHead(&head);
        host.prepareToPlay(rate, 512);
        juce::AudioBuffer<float> block(host.getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;
        for (const auto& bpm : c.reportedTempos)
        {
            // The tempo is changed before the block is processed, because the processor can pick
            // it up only while processing.
            head.bpm = bpm;
            host.processBlock(block, midi);
        }
        // With the play head detached, the export has to use the tempo remembered from the blocks.
        // It also leaves the processor no pointer to head, which is destroyed before host.
        host.setPlayHead(nullptr);

        ExportActions actions(host, [](const juce::String&, bool) {});
        const auto file = folder.getChildFile("Swell.wav");
        ASSERT_TRUE(actions.exportSoundTo(swell, file));
        const auto landing = swellLandingSample(readWav(file).audio, rate);
        // Four beats at 90 bpm last 2.667 s, or 117600 samples; at 120 bpm they take 88200.
        const double bar = 4.0 * 60.0 / c.bpm * rate;
        // The tolerance of 5 ms matches the averaging window in swellLandingSample, which blurs
        // the landing by about that much.
        EXPECT_NEAR(landing, bar, 0.005 * rate) << c.bpm << " bpm";
    }
}

} // namespace
} // namespace sorrelin::test
