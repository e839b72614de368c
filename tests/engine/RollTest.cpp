/*
 * Checks when roll strokes fall, how loud they are and what ends them, by finding onsets in the
 * rendered kachi. makeRollingKachi sets up sound, roll choice and tempo before the note starts,
 * and gaps turns onset positions into distances that can be compared with the tempo. The remaining
 * tests release, switch off or choke a running roll and look at later strokes and at the roll's
 * active flag.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <numeric>

namespace sorrelin::test
{
namespace
{

constexpr int kachi = 4;

/** A Kachi short enough to end well before the next stroke, so strokes are exact onsets. */
void makeRollingKachi(EngineHarness& h, double bpm, float rollChoice)
{
    h.isolate(kachi);
    h.set(kachi, ControlId::Decay, 10.0f);
    h.set(kachi, ControlId::Roll, rollChoice);
    h.apply();
    h.engine.setTempo(bpm);
}

// Gives one entry fewer than there are onsets, and none for zero or one onset.
std::vector<int> gaps(const std::vector<int>& at)
{
    std::vector<int> result;
    for (std::size_t i = 1; i < at.size(); ++i)
        result.push_back(at[i] - at[i - 1]);
    return result;
}

TEST(Rolls, StrokesFallOnExactSamples)
{
    struct Case
    {
        double sampleRate, bpm;
        float roll;
        int blockSize;
        std::vector<int> expectedGaps;
    };
    // A 1/32 at 130 bpm and 44.1 kHz lasts 2544.23 samples. Strokes land on the next whole sample,
    // at 2545, 5089, 7633, 10177 and 12722, so the fraction shows as an extra sample in every
    // fourth gap or so and never adds up to drift. The block size must not matter.
    const Case cases[] = {
        {48000.0, 120.0, 2.0f, 128, {6000, 6000, 6000, 6000, 6000}},
        {48000.0, 120.0, 1.0f, 1000, {12000, 12000, 12000}},
        {44100.0, 130.0, 3.0f, 128, {2545, 2544, 2544, 2544, 2545, 2544, 2544, 2544, 2545}},
        {44100.0, 130.0, 3.0f, 317, {2545, 2544, 2544, 2544, 2545, 2544, 2544, 2544, 2545}},
    };
    for (const auto& c : cases)
    {
        EngineHarness h(c.sampleRate);
        makeRollingKachi(h, c.bpm, c.roll);
        h.noteOn(kachi);
        // The extra 100 samples let the last stroke begin inside the render.
        const int total = std::accumulate(c.expectedGaps.begin(), c.expectedGaps.end(), 0) + 100;
        h.render(total, c.blockSize);
        const auto at = onsets(h.out.soundLeft[kachi], 200);
        ASSERT_FALSE(at.empty());
        EXPECT_EQ(at.front(), 0);
        EXPECT_EQ(gaps(at), c.expectedGaps) << c.bpm << " " << c.roll;
    }
}

TEST(Rolls, BuildSpeedsUpFromEighthsToThirtySecondsOverTwoBars)
{
    EngineHarness h(48000.0);
    makeRollingKachi(h, 120.0, 4.0f);
    h.noteOn(kachi);
    h.render(48000 * 6, 256);
    const auto g = gaps(onsets(h.out.soundLeft[kachi], 200));
    ASSERT_GT(g.size(), 20u);
    EXPECT_EQ(g.front(), 12000);
    for (std::size_t i = 1; i < g.size(); ++i)
        EXPECT_LE(g[i], g[i - 1]);
    // Two bars at 120 bpm are 192000 samples; from there every stroke is a 1/32.
    int at = 0;
    for (const int gap : g)
    {
        // Here at is the position of the stroke that opens the gap. A stroke at or before the end
        // of the second bar may still have a longer gap after it.
        if (at > 192000)
        {
            EXPECT_EQ(gap, 3000) << at;
        }
        at += gap;
    }
}

TEST(Rolls, StrokesSwellFromFortyFivePercentToFullGain)
{
    EngineHarness h(48000.0);
    makeRollingKachi(h, 120.0, 1.0f); // 1/8: a stroke every half beat
    h.noteOn(kachi);
    h.render(12000 * 11, 128);
    const auto& x = h.out.soundLeft[kachi];
    // Past the noise burst a stroke is its partials only, identical apart from the gain.
    auto strokeLevel = [&](int onset) { return peakIn(x, onset + 200, onset + 400); };
    const float first = strokeLevel(0);
    for (int k = 1; k <= 10; ++k)
    {
        // Stroke k comes k half beats after the first and the swell takes four beats: k = 4 gives
        // 0.45 + 0.55 x 0.5 = 0.725, and from k = 8 on the gain stays at 1.
        const double expected = 0.45 + 0.55 * std::min(0.5 * k / 4.0, 1.0);
        EXPECT_NEAR(strokeLevel(12000 * k) / first, expected, 1e-4) << k;
    }
}

TEST(Rolls, ReleaseEndsTheRollAndLetsStrokesRingOut)
{
    EngineHarness h(48000.0);
    makeRollingKachi(h, 120.0, 2.0f);
    h.set(kachi, ControlId::Decay, 250.0f);
    h.apply();
    h.noteOn(kachi);
    // The second stroke falls at sample 6000. With the longer decay the first still rings then,
    // hence the two voices below.
    h.render(6100);
    EXPECT_TRUE(h.engine.roll(kachi).active);
    h.engine.stopRoll(kachi);
    EXPECT_TRUE(h.engine.isSounding());
    EXPECT_EQ(h.engine.activeVoices(), 2);
    h.render(48000);
    // Both strokes overlap, so they count as one onset. A stroke after the release would start at
    // 12000 or later.
    EXPECT_EQ(onsets(h.out.soundLeft[kachi], 1).size(), 1u) << "no stroke after release";
    EXPECT_FALSE(h.engine.isSounding());
}

TEST(Rolls, TurningRollOffKeepsTheRunningRollUntilRelease)
{
    EngineHarness h(48000.0);
    makeRollingKachi(h, 120.0, 2.0f);
    h.noteOn(kachi);
    h.render(3000);
    h.set(kachi, ControlId::Roll, 0.0f);
    h.apply();
    h.render(9100);
    // After 12100 samples the strokes at 0, 6000 and 12000 have sounded, two of them after Roll
    // was set to 0.
    EXPECT_EQ(onsets(h.out.soundLeft[kachi], 200).size(), 3u);
    h.engine.stopRoll(kachi);
    h.noteOn(kachi);
    // Only the new note picks up the changed setting, and so it starts no roll.
    EXPECT_FALSE(h.engine.roll(kachi).active);
}

TEST(Rolls, ChokeStopsTheRoll)
{
    EngineHarness h(48000.0);
    makeRollingKachi(h, 120.0, 3.0f);
    h.noteOn(kachi);
    h.render(5000);
    h.engine.choke(kachi);
    h.render(20000);
    EXPECT_FALSE(h.engine.roll(kachi).active);
    // Strokes came at 0 and 3000. The next one, due at 6000, must not appear.
    EXPECT_LT(onsets(h.out.soundLeft[kachi], 200).back(), 5000);
}

} // namespace
} // namespace sorrelin::test
