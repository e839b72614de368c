/*
 * Plays single drum hits through the engine and measures the rendered waveform: pitch from zero
 * crossings, decay from peaks, and timing from sample positions. A test builds a fresh
 * EngineHarness, isolates one sound, sets its controls, and calls apply before noteOn, then
 * renders and reads that sound's own left channel. Times are turned into sample counts at 48 kHz,
 * except in landingSample, which takes its sample rate from the caller.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorrelin::test
{
namespace
{

// These numbers select a sound in the engine calls and also index soundLeft, so they must follow
// the engine's order.
constexpr int odaiko = 0, nagado = 1, okedo = 2, shime = 3, kachi = 4, ensemble = 5, impact = 6,
              swell = 7;

struct PitchCase
{
    int sound;
    float semitones;
    double fromMs; // after the pitch drop and the stick noise
    double toMs;
};

TEST(DrumModels, SettleOnTheirTuneTimesTheTransposition)
{
    const PitchCase cases[] = {
        {odaiko, 0.0f, 150, 700}, {nagado, 7.0f, 150, 500},    {okedo, -5.0f, 120, 300},
        {shime, 0.0f, 60, 150},   {ensemble, 12.0f, 150, 500}, {kachi, 0.0f, 15, 40},
    };
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.isolate(c.sound);
        if (c.sound == kachi)
            h.set(kachi, ControlId::Tone, 0.0f);
        h.apply();
        h.noteOn(c.sound, 1.0f, c.semitones);
        // The ten extra samples keep the end of the measuring window inside the rendered buffer.
        h.render(ms(c.toMs) + 10);

        // The base pitch is read from the engine rather than written here, so a changed default
        // tune does not break the test.
        const double tune = h.engine.soundValues(c.sound)[ControlId::Tune];
        // Seven semitones up multiplies the tune by about 1.498, and twelve doubles it.
        const double expected = tune * std::pow(2.0, c.semitones / 12.0);
        const double measured =
            zeroCrossingFrequency(h.out.soundLeft[c.sound], ms(c.fromMs), ms(c.toMs), 48000.0);
        EXPECT_NEAR(measured / expected, 1.0, 0.01) << "sound " << c.sound;
    }
}

TEST(DrumModels, PitchDropStartsSharp)
{
    EngineHarness h;
    h.isolate(odaiko);
    h.set(odaiko, ControlId::Skin, 0.0f); // loosest skin: six semitones sharp at the start
    h.apply();
    h.noteOn(odaiko);
    h.render(ms(400));
    const double early = zeroCrossingFrequency(h.out.soundLeft[odaiko], ms(2), ms(30), 48000.0);
    // The pitch is already falling within the 2 to 30 ms window, so the average must only be three
    // semitones above 58 Hz, about 69 Hz, not the full six.
    EXPECT_GT(early / 58.0, std::pow(2.0, 3.0 / 12.0));
}

struct DecayCase
{
    int sound;
    float bodyMs;
};

TEST(DrumModels, FundamentalFallsSixtyDecibelsOverTheBodyTime)
{
    const DecayCase cases[] = {{odaiko, 1600.0f}, {nagado, 400.0f}, {okedo, 2500.0f}};
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.isolate(c.sound);
        h.set(c.sound, ControlId::Body, c.bodyMs);
        h.apply();
        h.noteOn(c.sound);
        h.render(ms(c.bodyMs + 20));
        const auto& x = h.out.soundLeft[c.sound];
        // Peak envelope over a 20 ms window (one period or more) at 40 % and 90 % of the body
        // time: half a body time apart, so 30 dB apart.
        const int window = ms(20);
        const double at40 = peakIn(x, ms(0.4 * c.bodyMs), ms(0.4 * c.bodyMs) + window);
        const double at90 = peakIn(x, ms(0.9 * c.bodyMs), ms(0.9 * c.bodyMs) + window);
        // Dividing by the half body time between the readings scales the drop to a whole one: -30
        // dB becomes -60. Only the difference counts, so the hit's absolute level does not matter.
        const double dbPerBody = (toDecibels(at90) - toDecibels(at40)) / 0.5;
        EXPECT_NEAR(dbPerBody, -60.0, 2.0) << "sound " << c.sound;
    }
}

TEST(KachiModel, EndsAfterAboutFourThirdsOfItsDecay)
{
    for (const float decayMs : {20.0f, 40.0f, 120.0f, 250.0f})
    {
        EngineHarness h;
        h.isolate(kachi);
        h.set(kachi, ControlId::Decay, decayMs);
        h.apply();
        h.noteOn(kachi);
        // Twice the decay leaves room after the expected end at 1.33 times the decay, so the voice
        // can be seen to have finished.
        h.render(ms(2.0 * decayMs));
        EXPECT_EQ(h.engine.activeVoices(), 0);
        const double endedMs = endOfSound(h.out.soundLeft[kachi]) / 48.0;
        // A level that falls 60 dB per decay time is 80 dB down at this ratio: a 120 ms decay ends
        // near 160 ms, give or take 2.4 ms.
        EXPECT_NEAR(endedMs / decayMs, 80.0 / 60.0, 0.02) << decayMs;
    }
}

struct BoomCase
{
    float dropSemitones;
    float transposition;
    double fromMs;
};

TEST(ImpactModel, BoomGlidesDownToThirtyEightHertzAndHolds)
{
    // With a 250 ms drop, measuring from 350 ms skips the glide; without a drop it can begin at 20
    // ms.
    const BoomCase cases[] = {{0.0f, 0.0f, 20}, {24.0f, 0.0f, 350}, {12.0f, 12.0f, 350}};
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.isolate(impact);
        // Crack and Metal are turned down so that the zero crossings follow the boom.
        h.set(impact, ControlId::Crack, 0.0f);
        h.set(impact, ControlId::Metal, 0.0f);
        h.set(impact, ControlId::Drop, c.dropSemitones);
        h.set(impact, ControlId::DropTime, 250.0f);
        h.apply();
        h.noteOn(impact, 1.0f, c.transposition);
        h.render(ms(1500));
        const double expected = 38.0 * std::pow(2.0, c.transposition / 12.0);
        const double measured =
            zeroCrossingFrequency(h.out.soundLeft[impact], ms(c.fromMs), ms(1500), 48000.0);
        EXPECT_NEAR(measured / expected, 1.0, 0.01) << c.dropSemitones;
        if (c.dropSemitones > 0.0f)
        {
            const double start = zeroCrossingFrequency(h.out.soundLeft[impact], 0, ms(30), 48000.0);
            // Both dropping cases start near 152 Hz (38 times 4, or 76 times 2). The factor 0.8
            // allows for the fall within the first 30 ms, so about 122 Hz is enough.
            EXPECT_GT(start, 0.8 * expected * std::pow(2.0, c.dropSemitones / 12.0));
        }
    }
}

/** The swell's rise is the same with and without its landing hit (the hit draws its noise
    either way), so the first sample where the two differ is where the boom lands. */
int landingSample(double sampleRate, double bpm, float lengthChoice, double tempoChangeAt = -1)
{
    auto render = [&](float hit)
    {
        EngineHarness h(sampleRate);
        h.isolate(swell);
        h.set(swell, ControlId::Length, lengthChoice);
        h.set(swell, ControlId::Hit, hit);
        h.apply();
        h.engine.setTempo(bpm);
        h.noteOn(swell);
        // The change point is counted in samples; the default of -1 skips the change.
        if (tempoChangeAt > 0)
        {
            h.render(static_cast<int>(tempoChangeAt));
            h.engine.setTempo(bpm * 0.5);
        }
        // What has already been rendered is subtracted, so both takes total twelve seconds whether
        // or not the tempo changed. A landing later than that would not be found.
        h.render(static_cast<int>(sampleRate * 12.0) - h.out.size());
        return h.out.soundLeft[swell];
    };
    const auto withHit = render(100.0f);
    const auto withoutHit = render(0.0f);
    for (std::size_t i = 0; i < withHit.size(); ++i)
        if (withHit[i] != withoutHit[i])
            return static_cast<int>(i);
    return -1;
}

TEST(SwellModel, LandsExactlyOneLengthAfterTheNoteOn)
{
    struct Case
    {
        double sampleRate, bpm;
        float length;
        int expected;
    };
    // The length is a choice index, not a number of beats. Four bars at 140 bpm are 16 * 60 / 140
    // seconds, which is 302400 samples at 44100 Hz.
    const Case cases[] = {
        {48000.0, 120.0, 2.0f, 96000},  // 1 bar
        {48000.0, 90.0, 0.0f, 32000},   // 1 beat
        {44100.0, 140.0, 4.0f, 302400}, // 4 bars
    };
    for (const auto& c : cases)
        EXPECT_EQ(landingSample(c.sampleRate, c.bpm, c.length), c.expected) << c.bpm;
}

TEST(SwellModel, TempoChangeMidSwellDoesNotMoveTheLanding)
{
    // The tempo halves midway through the bar. If the remaining half were stretched to the new
    // tempo, the landing would move to 144000.
    EXPECT_EQ(landingSample(48000.0, 120.0, 2.0f, 48000.0), 96000);
}

TEST(SwellModel, WithoutHitItEndsRightAfterTheRise)
{
    EngineHarness h;
    h.isolate(swell);
    h.set(swell, ControlId::Hit, 0.0f);
    h.set(swell, ControlId::Length, 0.0f); // 1 beat = 24000 samples
    h.apply();
    h.noteOn(swell);
    h.render(24000);
    // The voice is still active after exactly one length and is released by the very next sample,
    // which pins the end to a single sample.
    EXPECT_EQ(h.engine.activeVoices(), 1);
    h.render(1);
    EXPECT_EQ(h.engine.activeVoices(), 0);
}

TEST(SwellModel, ReversedHitsAtOnceAndFallsAwayOverItsLength)
{
    EngineHarness h;
    h.isolate(swell);
    h.set(swell, ControlId::Reverse, 1.0f);
    h.set(swell, ControlId::Length, 1.0f); // 2 beats = 48000 samples
    h.apply();
    h.noteOn(swell);
    h.render(48000);
    EXPECT_EQ(h.engine.activeVoices(), 1);
    const auto& x = h.out.soundLeft[swell];
    // The first and last 100 ms of the one-second swell are compared; a factor of ten is 20 dB.
    EXPECT_GT(rmsIn(x, 0, ms(100)), 10.0 * rmsIn(x, ms(900), ms(1000)));
}

} // namespace
} // namespace sorrelin::test
