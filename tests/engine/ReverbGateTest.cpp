/*
 * Measures the reverb gate from outside by rendering the same hits twice, once gated and once with
 * the gate at 0, and dividing the two reverb returns. The first tests read hold, release and
 * reopening from that ratio. The later ones look at the reverb return and at isSounding, which has
 * to stay true for as long as a tail is audible, even when no voice is left.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorrelin::test
{
namespace
{

constexpr int odaiko = 0, kachi = 4;

/** The gated and the ungated reverb return of the same hits: the ratio is the gate gain. */
struct GatedReturns
{
    std::vector<float> gated, open;

    double gateAt(double atMs) const
    {
        // Averages over 48 samples, 1 ms at 48 kHz, because single samples may cross zero. The
        // window must start inside the render, and the open return must not be silent there, or
        // the division has no meaning.
        const int i = ms(atMs);
        double g = 0.0, o = 0.0;
        for (int k = i - 24; k < i + 24; ++k)
        {
            g += std::abs(gated[static_cast<std::size_t>(k)]);
            o += std::abs(open[static_cast<std::size_t>(k)]);
        }
        return g / o;
    }
};

GatedReturns renderGate(float gateMs, const std::function<void(EngineHarness&)>& play)
{
    auto render = [&](float gate)
    {
        // A fresh harness for each pass gives both renders the same start. The play function has
        // to make the same calls both times, so that only the gate differs.
        EngineHarness h;
        h.isolate(odaiko);
        h.isolate(kachi);
        h.set(odaiko, ControlId::Space, 60.0f);
        h.set(kachi, ControlId::Space, 0.0f);
        h.setGlobal("reverbGate", gate);
        h.apply();
        play(h);
        return h.out.reverbLeft;
    };
    return {render(gateMs), render(0.0f)};
}

TEST(ReverbGate, HoldsForTheGateTimeThenClosesWithThirtyMillisecondRelease)
{
    const auto r = renderGate(200.0f,
                              [](EngineHarness& h)
                              {
                                  h.noteOn(odaiko);
                                  h.render(ms(600));
                              });
    EXPECT_NEAR(r.gateAt(100), 1.0, 1e-3);
    EXPECT_NEAR(r.gateAt(195), 1.0, 1e-3);
    // One release time after the gate closes at 200 ms the gain is e^-1, about 0.37. At 290 ms,
    // three release times on, it is e^-3, about 0.05.
    EXPECT_NEAR(r.gateAt(230), std::exp(-1.0), 0.03);
    EXPECT_NEAR(r.gateAt(290), std::exp(-3.0), 0.01);
}

TEST(ReverbGate, OnlySoundsThatSendToTheReverbOpenIt)
{
    const auto r = renderGate(100.0f,
                              [](EngineHarness& h)
                              {
                                  h.noteOn(odaiko);
                                  h.render(ms(300));
                                  h.noteOn(kachi); // Space 0: the gate stays shut
                                  h.render(ms(100));
                                  h.noteOn(odaiko);
                                  h.render(ms(200));
                              });
    // The gate closed at 100 ms and the kachi came at 300 ms. Had that hit opened it, the ratio at
    // 340 ms would be near 1. The odaiko at 400 ms does open it again.
    EXPECT_LT(r.gateAt(340), 0.01);
    EXPECT_NEAR(r.gateAt(450), 1.0, 1e-3);
}

TEST(ReverbGate, BelowOneMillisecondTheTailIsNeverGated)
{
    EngineHarness h;
    h.set(odaiko, ControlId::Space, 100.0f);
    h.setGlobal("reverbGate", 0.0f);
    h.apply();
    h.noteOn(odaiko);
    h.render(48000 * 3);
    EXPECT_GT(rmsIn(h.out.reverbLeft, 48000 * 2, 48000 * 3), 1e-4);
}

TEST(ReverbGate, DisabledReverbLeavesItsOutputsEmptyAndEndsWithTheVoices)
{
    EngineHarness h;
    h.engine.reverbEnabled = false;
    h.set(kachi, ControlId::Space, 100.0f);
    h.apply();
    h.noteOn(kachi);
    h.render(ms(300));
    EXPECT_EQ(peakIn(h.out.reverbLeft, 0, h.out.size()), 0.0f);
    EXPECT_EQ(peakIn(h.out.reverbRight, 0, h.out.size()), 0.0f);
    EXPECT_GT(peakIn(h.out.soundLeft[kachi], 0, h.out.size()), 0.0f);
    EXPECT_FALSE(h.engine.isSounding());
}

TEST(ReverbGate, TheTailKeepsTheEngineSoundingUntilItFadesAway)
{
    EngineHarness h;
    h.isolate(kachi);
    h.set(kachi, ControlId::Space, 100.0f);
    h.apply();
    h.noteOn(kachi);
    h.render(ms(300));
    EXPECT_EQ(h.engine.activeVoices(), 0);
    EXPECT_TRUE(h.engine.isSounding());
    int rendered = 0;
    // The limit of 30 seconds turns a tail that never ends into a failed check instead of an
    // endless loop.
    while (h.engine.isSounding() && rendered < 48000 * 30)
    {
        h.render(256, 256);
        rendered += 256;
    }
    EXPECT_FALSE(h.engine.isSounding());
    const int end = h.out.size();
    // The engine may fall silent only once the last block peaks at 0.00002 or less. The next check
    // guards the other side: about 0.4 s earlier the tail must still have been there.
    EXPECT_LE(peakIn(h.out.reverbLeft, end - 256, end), 0.00002f);
    EXPECT_GT(peakIn(h.out.reverbLeft, end - 20000, end - 19000), 0.0f);
}

} // namespace
} // namespace sorrelin::test
