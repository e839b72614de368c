/*
 * Puts the whole engine under the strains of live use: no memory allocation while playing, finite
 * output at the extremes of the parameters, and tails that end in true silence. Notes go to every
 * sound at once through playEverything, and the checks read the allocation count or the captured
 * output.
 */
#include "EngineHarness.h"

#include "kit/ParameterIds.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace sorrelin::test
{
namespace
{

void playEverything(SorrelinEngine& engine, float semitones)
{
    for (int s = 0; s < numSounds; ++s)
        engine.noteOn(s, 0, 1.0f, true, semitones);
}

TEST(RealTime, NothingAllocatesAfterTheFirstParameterBinding)
{
    EngineHarness h;
    for (int s = 0; s < 6; ++s)
    {
        h.set(s, ControlId::Roll, static_cast<float>(1 + s % 4));
        h.set(s, ControlId::Players, 6.0f);
    }
    h.set(0, ControlId::Crush, 40.0f);
    h.set(0, ControlId::CrushFade, 300.0f);
    h.setGlobal("reverbGate", 150.0f);
    h.render(4096); // sizes the capture buffers before counting

    // Allocated before the counter exists. The sounds share one left and one right buffer, since
    // this test never looks at the audio.
    std::vector<float> left(4096), right(4096), wetLeft(4096), wetRight(4096);
    EngineOutputs o;
    o.left.fill(left.data());
    o.right.fill(right.data());
    o.reverbLeft = wetLeft.data();
    o.reverbRight = wetRight.data();

    // Counting covers what follows, so setup that may allocate belongs above this line.
    AllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        h.apply();
        h.engine.setTempo(90.0 + block);
        // The periods 7, 11 and 13 share no factor, so hits, chokes and roll stops meet in
        // changing combinations: block 14 starts every sound, then chokes sound 6.
        if (block % 7 == 0)
            playEverything(h.engine, static_cast<float>(block % 5));
        if (block % 11 == 3)
            h.engine.choke(block % 8);
        if (block % 13 == 5)
            h.engine.stopRoll(block % 8);
        // Lengths vary from 1 to at most 2048 samples, within the 4096 of the buffers: block 0
        // renders 1, block 1 renders 38, block 56 wraps round to 25.
        h.engine.render(o, 1 + (block * 37) % 2048);
        (void)h.engine.isSounding();
    }
    EXPECT_EQ(counter.count(), 0u);
}

bool allFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

TEST(RealTime, ExtremeSettingsGiveFiniteOutput)
{
    for (const double sampleRate : {22050.0, 44100.0, 192000.0})
    {
        for (const float knob : {0.0f, 1.0f})
        {
            for (const double bpm : {20.0, 400.0})
            {
                EngineHarness h(sampleRate);
                // Parameter values are normalised, so 0 and 1 put each one at an end of its range,
                // all together.
                for (auto* parameter : h.host.getParameters())
                    parameter->setValueNotifyingHost(knob);
                h.apply();
                h.engine.setTempo(bpm);
                for (const float semitones : {-48.0f, 0.0f, 48.0f})
                {
                    playEverything(h.engine, semitones);
                    // 0.3 seconds per pitch, so later hits can land on the tails of earlier ones.
                    h.render(static_cast<int>(sampleRate * 0.3));
                }
                const auto left = h.out.mixLeft();
                const auto right = h.out.mixRight();
                EXPECT_TRUE(allFinite(left) && allFinite(right))
                    << sampleRate << " " << knob << " " << bpm;
            }
        }
    }
}

TEST(RealTime, LongTailsDecayWithoutDenormals)
{
    EngineHarness h;
    for (int s = 0; s < numSounds; ++s)
        h.set(s, ControlId::Space, 100.0f);
    h.set(6, ControlId::Body, 8000.0f);
    h.apply();
    playEverything(h.engine, 0.0f);
    h.render(48000 * 40, 4096);
    // The engine must also report that it has finished, not just fade out.
    EXPECT_FALSE(h.engine.isSounding());
    const auto left = h.out.mixLeft();
    // Subnormal floats, below about 1.2e-38, can slow arithmetic badly on many processors, so a
    // fading tail must not linger there.
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_FALSE(std::fpclassify(left[i]) == FP_SUBNORMAL) << i;
    // Long after the tail has gone the output is exactly silent.
    EXPECT_EQ(peakIn(left, 48000 * 35, 48000 * 40), 0.0f);
}

} // namespace
} // namespace sorrelin::test
