#include "ExportTestHelpers.h"
#include "TestEngines.h"
#include "export/OfflineRender.h"
#include "export/WavFile.h"
#include "kit/KitDescriptor.h"
#include "kit/ParameterIds.h"

#include <gtest/gtest.h>

#include <limits>

namespace sorrelin::test
{
namespace
{

// Used to work out the expected lengths and to write files. The default render settings are relied
// on to use the same rate.
constexpr double rate = 44100.0;
constexpr int shime = 3;

// GoogleTest builds a new fixture for each case, so parameters set in one do not carry over to the
// next.
class OfflineRender : public ::testing::Test
{
protected:
    juce::AudioBuffer<float> render(const SquareHitEngine::Shape& shape, int sound = 0,
                                    OfflineRenderSettings settings = {})
    {
        return renderSoundOffline(SquareHitEngine::factory(shape), processor.parameters, sound,
                                  settings);
    }

    KitProcessor processor;
};

TEST_F(OfflineRender, SoundThatEndsAfterTwoSecondsIsCutTenMillisecondsLater)
{
    const auto buffer = render({.seconds = 2.0});
    ASSERT_EQ(buffer.getNumChannels(), 2);
    // The last audible sample is 88199; at most 10 ms (441 samples) of silence follow it.
    EXPECT_GT(buffer.getNumSamples(), 88200);
    EXPECT_LE(buffer.getNumSamples(), 88200 + 441);
    EXPECT_GT(std::abs(buffer.getSample(0, 88199)), 0.4f);
    // The silence after the hit has to be exactly zero, not merely quiet.
    EXPECT_EQ(buffer.getMagnitude(88200, buffer.getNumSamples() - 88200), 0.0f);
}

TEST_F(OfflineRender, TailStillRingingIsCutAtTheLimitWithAShortFade)
{
    // A hit of infinite length never falls silent, so only the time limit can end the render.
    const SquareHitEngine::Shape ringing{.seconds = std::numeric_limits<double>::infinity()};
    const auto cut = render(ringing);
    ASSERT_EQ(cut.getNumSamples(), 12 * 44100);

    // The same seed renders the same samples, so a longer render shows what the fade took away.
    OfflineRenderSettings longer;
    // One more second moves the longer render's own end, and any fade there, well past the samples
    // compared.
    longer.maxSeconds = 13.0;
    const auto uncut = render(ringing, 0, longer);
    const int fadeStart = cut.getNumSamples() - 64;
    // The gain starts at 1 for k = 0 and ends at 1/64 for k = 63, so the last sample is close to
    // zero but not zero.
    for (int k = 0; k < 64; ++k)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(cut.getSample(ch, fadeStart + k),
                        uncut.getSample(ch, fadeStart + k) * (1.0f - static_cast<float>(k) / 64.0f),
                        1.0e-6f)
                << "sample " << fadeStart + k;
    EXPECT_EQ(cut.getSample(0, fadeStart - 1), uncut.getSample(0, fadeStart - 1));
}

TEST_F(OfflineRender, SameSettingsExportByteForByteWhateverLivingSays)
{
    struct Case
    {
        float living;
        bool targetsOn;
    };
    // Varies both the amount of Living and the switches for what it acts on, since neither may
    // reach an export.
    const Case cases[] = {{0.0f, true}, {100.0f, true}, {100.0f, false}, {37.0f, true}};
    const auto folder = scratchFolder("identical");
    const auto shape = SquareHitEngine::Shape{.seconds = 0.5};

    juce::MemoryBlock reference;
    for (const auto& c : cases)
    {
        setParameter(processor, makeParameterId(0, ControlId::Living), c.living);
        for (const auto* target : {"LivPitch", "LivTone", "LivEnv", "LivTiming"})
            setParameter(processor, makeSoundParameterId(0, target), c.targetsOn ? 1.0f : 0.0f);
        for (int take = 0; take < 2; ++take)
        {
            const auto file = folder.getChildFile("take.wav");
            ASSERT_TRUE(writeWavFile(render(shape), file, rate));
            // The first file written becomes the reference for the later takes and cases; the same
            // path is overwritten each time.
            if (reference.isEmpty())
                reference = fileBytes(file);
            EXPECT_EQ(fileBytes(file), reference) << "Living " << c.living << ", take " << take;
        }
    }

    // The comparison can tell renders apart: another seed gives other noise.
    OfflineRenderSettings otherSeed;
    otherSeed.seed = offlineRenderSeed + 1;
    const auto other = folder.getChildFile("other.wav");
    ASSERT_TRUE(writeWavFile(render(shape, 0, otherSeed), other, rate));
    EXPECT_NE(fileBytes(other), reference);
}

TEST_F(OfflineRender, RollingSoundExportsOneHit)
{
    setParameter(processor, makeParameterId(shime, ControlId::Roll), 2.0f); // 1/16
    const auto buffer = render({.seconds = 0.1, .rollSeconds = 0.25}, shime);
    EXPECT_GT(buffer.getNumSamples(), 4410);
    // 4851 samples are 0.11 s, which leaves no room for a second stroke a quarter of a second in.
    EXPECT_LE(buffer.getNumSamples(), 4410 + 441);
}

// Without noise the two renders differ only by the reverb's constant 0.2, which must arrive in
// left and right alike. The difference is exact only because the levels stay low enough for the
// soft clip to leave them unchanged.
TEST_F(OfflineRender, ReverbReturnJoinsTheSamePairOnlyWhenAsked)
{
    const SquareHitEngine::Shape shape{.seconds = 0.1, .noise = 0.0f, .reverbLevel = 0.2f};
    OfflineRenderSettings dry;
    dry.withReverb = false;
    const auto wet = render(shape, 5);
    const auto plain = render(shape, 5, dry);
    ASSERT_EQ(wet.getNumSamples(), plain.getNumSamples());
    EXPECT_NEAR(wet.getSample(0, 10) - plain.getSample(0, 10), 0.2f, 1.0e-6f);
    EXPECT_NEAR(wet.getSample(1, 10) - plain.getSample(1, 10), 0.2f, 1.0e-6f);
}

TEST_F(OfflineRender, OutputGainAndSoftClipApplyAsLive)
{
    const SquareHitEngine::Shape shape{.level = 0.8f, .seconds = 0.1, .noise = 0.0f};
    setParameter(processor, "output", 6.0f); // 0.8 becomes about 1.6 before the clip
    const auto loud = render(shape);
    const float peak = loud.getMagnitude(0, 0, loud.getNumSamples());
    EXPECT_LT(peak, 1.0f);
    // Together with the check before it, this pins the peak just under 1, so the signal is really
    // clipped and not just turned down.
    EXPECT_GT(peak, 0.999f);

    setParameter(processor, "output", -24.0f);
    const auto quiet = render(shape);
    // -24 dB is a factor of 10^(-1.2), or 0.063, giving a peak near 0.05. Matching it this closely
    // shows that the clip does not touch quiet signals.
    EXPECT_NEAR(quiet.getMagnitude(0, 0, quiet.getNumSamples()), 0.8f * std::pow(10.0f, -1.2f),
                1.0e-6f);
}

TEST_F(OfflineRender, ProcessorRendersThroughItsOwnEngine)
{
    // The processor's render is the kit's own hit at the processor's settings: audible, no longer
    // than asked, and sample for sample what a new engine from the kit plays at those settings.
    setParameter(processor, "output", -6.0f);
    const auto buffer = processor.renderSoundOffline(0, rate, true, 1.5);
    ASSERT_EQ(buffer.getNumChannels(), 2);
    EXPECT_LE(buffer.getNumSamples(), static_cast<int>(1.5 * rate));
    EXPECT_GT(buffer.getMagnitude(0, buffer.getNumSamples()), 0.05f);

    // Seed and reverb keep their defaults, which must agree with what the processor uses for the
    // call above, or the samples would differ.
    OfflineRenderSettings settings;
    settings.maxSeconds = 1.5;
    const auto kitHit =
        renderSoundOffline(getKitDescriptor().engineFactory, processor.parameters, 0, settings);
    // Has to hold before the loop, which reads both buffers up to the length of the first.
    ASSERT_EQ(kitHit.getNumSamples(), buffer.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ(buffer.getSample(ch, i), kitHit.getSample(ch, i)) << ch << ", " << i;
}

} // namespace
} // namespace sorrelin::test
