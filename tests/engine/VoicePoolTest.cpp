/*
 * Checks how notes turn into voices and how those voices are shared out, choked and scaled. Some
 * tests inspect the pool directly through activeVoices and voice(i); others compare peaks or
 * samples of two renders that differ in one setting. Control changes go through apply before
 * noteOn, while tests that only count voices play the defaults. The pool holds 64 voices, and
 * voice ages advance only by rendering, which the stealing tests rely on.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorrelin::test
{
namespace
{

constexpr int odaiko = 0, kachi = 4, ensemble = 5, impact = 6, swell = 7;

TEST(VoicePool, SixPlayersMakeSixVoicesFannedOutAroundThePan)
{
    EngineHarness h;
    h.isolate(ensemble);
    h.set(ensemble, ControlId::Players, 6.0f);
    h.set(ensemble, ControlId::Spread, 80.0f);
    h.apply();
    h.noteOn(ensemble);
    ASSERT_EQ(h.engine.activeVoices(), 6);

    // Players alternate right and left of the centre, moving outwards in pairs.
    const float pans[] = {0.0f, 0.25f, -0.25f, 0.5f, -0.5f, 0.75f};
    for (int i = 0; i < 6; ++i)
    {
        const auto& v = h.engine.voice(i);
        EXPECT_EQ(v.sound, ensemble);
        // Panning only lowers the opposite channel: 0.25 gives 0.75 left and 1 right, while -0.5
        // gives 1 left and 0.5 right.
        EXPECT_FLOAT_EQ(v.gainLeft, 1.0f - std::max(pans[i], 0.0f)) << i;
        EXPECT_FLOAT_EQ(v.gainRight, 1.0f + std::min(pans[i], 0.0f)) << i;
        EXPECT_LE(v.delay, ms(80.0)) << i;
    }
    // The first player has no delay, so a spread ensemble still speaks at the moment of the note.
    EXPECT_EQ(h.engine.voice(0).delay, 0);

    // The leading player alone sounds during the first sample.
    h.render(1, 1);
    h.render(ms(200));
    EXPECT_GT(std::abs(h.out.soundLeft[ensemble][0]), 0.0f);
    EXPECT_EQ(h.engine.activeVoices(), 6);
}

TEST(VoicePool, ImpactAndSwellAlwaysPlayOneVoice)
{
    for (const int sound : {impact, swell})
    {
        EngineHarness h;
        h.noteOn(sound);
        EXPECT_EQ(h.engine.activeVoices(), 1) << sound;
    }
}

TEST(VoicePool, TheSixtyFifthVoiceStealsTheOldest)
{
    EngineHarness h;
    h.isolate(impact);
    // The long body keeps the earliest impacts ringing until all 64 are in, so no voice is freed
    // early.
    h.set(impact, ControlId::Body, 8000.0f);
    h.apply();
    for (int i = 0; i < 64; ++i)
    {
        h.noteOn(impact);
        // Rendering between notes gives the voices different ages, which makes voice 0 the oldest.
        h.render(10, 10);
    }
    ASSERT_EQ(h.engine.activeVoices(), 64);
    h.noteOn(kachi);
    // The new note takes over a voice instead of adding one, so the count stays at 64.
    EXPECT_EQ(h.engine.activeVoices(), 64);
    EXPECT_EQ(h.engine.voice(0).sound, kachi);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(h.engine.voice(i).sound, impact);
}

TEST(VoicePool, OnEqualAgesTheLowestNumberedVoiceGoes)
{
    EngineHarness h;
    // Nothing is rendered between these notes, so all 64 voices have the same age and only their
    // numbers can decide.
    for (int i = 0; i < 64; ++i)
        h.noteOn(impact);
    h.noteOn(kachi);
    h.noteOn(kachi);
    EXPECT_EQ(h.engine.voice(0).sound, kachi);
    EXPECT_EQ(h.engine.voice(1).sound, impact) << "voice 0 is now the youngest";
}

TEST(VoicePool, ChokeFadesSixtyDecibelsInTenMilliseconds)
{
    // The two takes differ only in the choke, so dividing one by the other cancels the drum's own
    // decay and leaves the fade.
    auto render = [](bool chokeIt)
    {
        EngineHarness h;
        h.isolate(odaiko);
        h.apply();
        h.noteOn(odaiko);
        h.render(ms(200));
        if (chokeIt)
            h.engine.choke(odaiko);
        h.render(ms(50));
        return std::make_pair(h.out.soundLeft[odaiko], h.engine.activeVoices());
    };
    const auto [choked, voicesLeft] = render(true);
    const auto [ringing, _] = render(false);
    const int at = ms(200);
    // The fade starts at full gain, so the choke makes no step in the waveform.
    EXPECT_FLOAT_EQ(choked[static_cast<std::size_t>(at)], ringing[static_cast<std::size_t>(at)]);
    const double after10ms = choked[static_cast<std::size_t>(at + 480)] /
                             static_cast<double>(ringing[static_cast<std::size_t>(at + 480)]);
    // exp(-6.9) is about 0.001, or -60 dB, reached 480 samples after the choke.
    EXPECT_NEAR(after10ms, std::exp(-6.9), 2e-5);
    EXPECT_EQ(voicesLeft, 0);
    EXPECT_LT(endOfSound(choked), at + ms(15));
}

TEST(VoicePool, ChokeOnASilentSoundOnlyStopsItsRoll)
{
    EngineHarness h;
    h.noteOn(impact);
    h.engine.choke(odaiko);
    // Choking one sound must leave the voices of another alone; only reset silences the impact
    // here.
    EXPECT_EQ(h.engine.activeVoices(), 1);
    EXPECT_TRUE(h.engine.isSounding());
    h.engine.reset();
    EXPECT_FALSE(h.engine.isSounding());
}

TEST(VoicePool, VelocityCurveFollowsTheSensitivity)
{
    struct Case
    {
        float velocity, sensitivityPercent;
        double expectedGain;
    };
    // The gain is velocity^1.5 times the sensitivity, plus the rest: 0.5 at 70 % gives 0.354 * 0.7
    // + 0.3, about 0.547. Zero sensitivity ignores velocity, and velocities above 1 count as 1.
    const Case cases[] = {{0.0f, 70.0f, 0.3},
                          {0.5f, 70.0f, std::pow(0.5, 1.5) * 0.7 + 0.3},
                          {0.3f, 0.0f, 1.0},
                          {1.7f, 70.0f, 1.0}};
    for (const auto& c : cases)
    {
        auto levelAt = [&](float velocity)
        {
            EngineHarness h;
            h.isolate(kachi);
            h.setGlobal("velocity", c.sensitivityPercent);
            h.apply();
            h.noteOn(kachi, velocity);
            h.render(400);
            return peakIn(h.out.soundLeft[kachi], 200, 400); // past the noise burst
        };
        // Dividing by the level at full velocity removes the sound's own loudness from the result.
        EXPECT_NEAR(levelAt(c.velocity) / levelAt(1.0f), c.expectedGain, 1e-5) << c.velocity;
    }
}

TEST(VoicePool, LevelAndPanSetTheChannelGains)
{
    auto render = [](float levelDb, float panPercent)
    {
        EngineHarness h;
        h.isolate(kachi);
        h.set(kachi, ControlId::Pan, panPercent);
        h.set(kachi, ControlId::Level, levelDb);
        h.apply();
        h.noteOn(kachi);
        h.render(400);
        return std::make_pair(peakIn(h.out.soundLeft[kachi], 0, 400),
                              peakIn(h.out.soundRight[kachi], 0, 400));
    };
    const auto loud = render(6.0f, 0.0f);
    const auto quiet = render(-24.0f, 0.0f);
    // From 6 dB down to -24 dB is 30 dB, a ratio of about 0.032.
    EXPECT_NEAR(quiet.first / loud.first, std::pow(10.0, -30.0 / 20.0), 1e-5);
    const auto left = render(6.0f, -40.0f);
    EXPECT_FLOAT_EQ(left.first, loud.first);
    EXPECT_NEAR(left.second / left.first, 0.6, 1e-5);
}

} // namespace
} // namespace sorrelin::test
