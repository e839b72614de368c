/*
 * Checks how the processor sends eight sounds and the reverb to its output buses, and what the
 * output stage does to the result. The recording engine emits a known constant per sound, so one
 * sample of the output buffer shows which sources were mixed into that channel. Tests change
 * parameters or the bus layout, process a block and compare channels with sums of those constants;
 * softClip and the gain conversion are also tested directly, without a processor.
 */
#include "processor/OutputStage.h"
#include "processor/ProcessorFixture.h"

namespace sorrelin::test
{
namespace
{

class RoutingTest : public ProcessorFixture
{
protected:
    RoutingTest()
    {
        // Sounds 0 to 7 play at 0.01 to 0.08, so a missing or extra one shifts a sum by its own
        // amount. With the reverb the total is 0.46, below the 0.8 where soft clipping starts.
        for (int s = 0; s < numSounds; ++s)
            engine->levels[static_cast<std::size_t>(s)] = 0.01f * static_cast<float>(s + 1);
        engine->reverbLevel = 0.1f;
    }

    void setBusEnabled(int bus, bool enabled)
    {
        auto layout = processor.getBusesLayout();
        layout.outputBuses.getReference(bus) =
            enabled ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
        ASSERT_TRUE(processor.setBusesLayout(layout));
    }
};

// Expected left-channel value when these sounds share a channel, using the levels set in
// RoutingTest; the right channel is its negative.
float sumOf(std::initializer_list<int> sounds, float reverb = 0.0f)
{
    float sum = reverb;
    for (const int s : sounds)
        sum += 0.01f * static_cast<float>(s + 1);
    return sum;
}

TEST_F(RoutingTest, EverythingPlaysOnMainByDefault)
{
    const auto out = process(64);
    ASSERT_EQ(out.getNumChannels(), 20);
    EXPECT_NEAR(out.getSample(0, 10), sumOf({0, 1, 2, 3, 4, 5, 6, 7}, 0.1f), 1e-6);
    EXPECT_NEAR(out.getSample(1, 10), -sumOf({0, 1, 2, 3, 4, 5, 6, 7}, 0.1f), 1e-6);
    for (int ch = 2; ch < 20; ++ch)
        EXPECT_EQ(out.getMagnitude(ch, 0, 64), 0.0f) << ch;
}

TEST_F(RoutingTest, OwnOutputsTakeTheirSoundOffMain)
{
    setParam("okedoOwnOut", 1);
    setParam("reverbOwnOut", 1);
    const auto out = process(64);
    EXPECT_NEAR(out.getSample(0, 0), sumOf({0, 1, 3, 4, 5, 6, 7}), 1e-6);
    EXPECT_NEAR(out.getSample(6, 0), sumOf({2}), 1e-6); // bus 3 = channels 6 and 7
    EXPECT_NEAR(out.getSample(7, 0), -sumOf({2}), 1e-6);
    EXPECT_NEAR(out.getSample(18, 0), 0.1f, 1e-6); // reverb bus
    EXPECT_NEAR(out.getSample(19, 0), -0.1f, 1e-6);
    // Main takes channels 0 and 1, so index i sits on bus i + 1 at channel 2 * (i + 1), and the
    // reverb is index 8. With 19 channels its pair 18 and 19 no longer fits, and index 9 has no
    // bus, so both give -1.
    EXPECT_EQ(processor.ownOutputChannel(2, 20), 6);
    EXPECT_EQ(processor.ownOutputChannel(8, 20), 18);
    EXPECT_EQ(processor.ownOutputChannel(8, 19), -1);
    EXPECT_EQ(processor.ownOutputChannel(9, 20), -1);
}

TEST_F(RoutingTest, DisabledBusFallsBackToMainAndLaterBusesMoveUp)
{
    // Bus 3 is sound 2's own output. Without it the buffer has 18 channels, sound 2 stays on main
    // despite its parameter, and sound 3 moves from channel 8 down to 6.
    setBusEnabled(3, false);
    setParam("okedoOwnOut", 1);
    setParam("shimeOwnOut", 1);
    EXPECT_EQ(processor.ownOutputChannel(2, 18), -1);
    EXPECT_EQ(processor.ownOutputChannel(3, 18), 6);

    const auto out = process(64);
    ASSERT_EQ(out.getNumChannels(), 18);
    EXPECT_NEAR(out.getSample(0, 0), sumOf({0, 1, 2, 4, 5, 6, 7}, 0.1f), 1e-6);
    EXPECT_NEAR(out.getSample(6, 0), sumOf({3}), 1e-6);

    setBusEnabled(3, true);
    const auto moved = process(64);
    EXPECT_NEAR(moved.getSample(6, 0), sumOf({2}), 1e-6);
    EXPECT_NEAR(moved.getSample(8, 0), sumOf({3}), 1e-6);
}

TEST(BusesLayout, OnlyStereoOrDisabledBusesAreSupported)
{
    KitProcessor processor;
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto off = juce::AudioChannelSet::disabled();

    struct Case
    {
        int bus;
        juce::AudioChannelSet set;
        bool supported;
    };
    // Bus -1 leaves the default layout as it is. Bus 0 is main, which may not be switched off,
    // unlike buses 5 and 9.
    const Case cases[] = {{-1, stereo, true},
                          {0, mono, false},
                          {0, off, false},
                          {5, off, true},
                          {5, mono, false},
                          {9, off, true},
                          {9, juce::AudioChannelSet::create5point1(), false}};
    for (const auto& c : cases)
    {
        auto layout = processor.getBusesLayout();
        if (c.bus >= 0)
            layout.outputBuses.getReference(c.bus) = c.set;
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), c.supported) << c.bus;
    }
    auto withInput = processor.getBusesLayout();
    withInput.inputBuses.add(stereo);
    EXPECT_FALSE(processor.checkBusesLayoutSupported(withInput));
}

TEST(SoftClip, IsTransparentBelowTheKneeAndBoundedAbove)
{
    // Above 0.8 the expected curve is 0.8 + 0.2 * tanh((x - 0.8) / 0.2): 1.0 gives tanh(1) and 2.0
    // gives tanh(6).
    const std::pair<float, float> cases[] = {{0.0f, 0.0f},
                                             {0.5f, 0.5f},
                                             {-0.8f, -0.8f},
                                             {0.8f, 0.8f},
                                             {1.0f, 0.8f + 0.2f * std::tanh(1.0f)},
                                             {2.0f, 0.8f + 0.2f * std::tanh(6.0f)}};
    for (const auto& [in, out] : cases)
    {
        EXPECT_FLOAT_EQ(softClip(in), out) << in;
        EXPECT_FLOAT_EQ(softClip(-in), -out) << in;
    }
    EXPECT_LT(softClip(2.0f), 1.0f);
    EXPECT_GT(softClip(2.0f), 0.9999f);
    EXPECT_LE(softClip(1e30f), 1.0f);
    EXPECT_FLOAT_EQ(outputGainForDecibels(-100.0f), 0.0f);
    EXPECT_NEAR(outputGainForDecibels(-6.0f), 0.501187f, 1e-6);
}

TEST_F(RoutingTest, OutputGainRampsOverFiftyMilliseconds)
{
    // Only the reverb is left, on main at 0.5, so the gain can be read straight from the output.
    for (auto& level : engine->levels)
        level = 0.0f;
    engine->reverbLevel = 0.5f;
    setParam("output", -6.0f);
    const auto out = process(4096);

    const float target = 0.5f * outputGainForDecibels(-6.0f);
    // The ramp takes 2400 samples, 50 ms at 48 kHz, and sample 0 already holds the first step.
    // Sample 1199 is therefore step 1200, halfway, and sample 2399 reaches the target of about
    // 0.2506.
    EXPECT_NEAR(out.getSample(0, 0), 0.5f - (0.5f - target) / 2400.0f, 1e-5);
    EXPECT_NEAR(out.getSample(0, 1199), 0.5f - (0.5f - target) * 0.5f, 1e-4);
    EXPECT_NEAR(out.getSample(0, 2399), target, 1e-5);
    EXPECT_NEAR(out.getSample(0, 4000), target, 1e-6);
    EXPECT_NEAR(out.getSample(19, 4000), 0.0f, 1e-6);
}

TEST_F(RoutingTest, LoudSignalsAreSoftClippedOnEveryChannel)
{
    engine->reverbLevel = 1.9f;
    setParam("reverbOwnOut", 1);
    const auto out = process(64);
    EXPECT_FLOAT_EQ(out.getSample(18, 3), softClip(1.9f));
    EXPECT_FLOAT_EQ(out.getSample(19, 3), softClip(-1.9f));
}

} // namespace
} // namespace sorrelin::test
