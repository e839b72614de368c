/*
 * Pins the noise generator to its recurrence and cap, then requires bulk filling, skipping and the
 * wide kernels to reproduce the one-by-one draws and leave the same state. The last tests carry
 * this to the engine: equal seeds and calls give equal sound, and repeated hits differ only while
 * noise is audible.
 */
#include "EngineHarness.h"

#include "engine/Kernels.h"
#include "engine/RandomGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorrelin::test
{
namespace
{

TEST(RandomGenerator, FollowsTheDrand48Recurrence)
{
    // The seed is the starting state itself: 24301 * 25214903917 + 11 mod 2^48 is 49797426665716,
    // and divided by 2^48 that is about 0.176916.
    RandomGenerator random(24301);
    // (state * 25214903917 + 11) mod 2^48, upper 32 bits over 2^32.
    EXPECT_DOUBLE_EQ(random.next(), 0.17691599880345166);
    EXPECT_DOUBLE_EQ(random.next(), 0.249066645745188);
    EXPECT_DOUBLE_EQ(random.next(), 0.943257063627243);
    EXPECT_DOUBLE_EQ(random.next(), 0.7772227975074202);
}

TEST(RandomGenerator, DrawsStopJustBelowOne)
{
    // The upper 32 bits would give 1 - 2^-32, about 0.9999999998, so the draw is capped at
    // 0.9999999.
    RandomGenerator random(142368275371844); // the next state is 2^48 - 1
    EXPECT_DOUBLE_EQ(random.next(), 0.9999999);
}

TEST(RandomGenerator, FilledAndSkippedDrawsAreExactlyTheNextOnes)
{
    // Lengths around the eight-stream grouping and its tail; the last seed makes a capped
    // draw.
    for (const std::int64_t seed :
         {std::int64_t{24301}, std::int64_t{1}, std::int64_t{142368275371844}})
    {
        for (const int n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 255, 256, 513})
        {
            RandomGenerator one(seed);
            RandomGenerator filled(seed);
            std::vector<float> expected(static_cast<std::size_t>(n));
            for (auto& x : expected)
                x = one.white();
            std::vector<float> actual(static_cast<std::size_t>(n));
            filled.fillWhite(actual.data(), n);
            EXPECT_EQ(actual, expected) << seed << " " << n;
            // Equal next draws show that the fill advanced the state by exactly n, including not
            // at all for n = 0.
            EXPECT_EQ(filled.next(), one.next()) << seed << " " << n;
        }
    }
    for (const int n : {0, 1, 2, 3, 17, 256, 100000})
    {
        RandomGenerator stepped(24301);
        RandomGenerator skipped(24301);
        for (int i = 0; i < n; ++i)
            stepped.next();
        // Skipping must land on the state that n separate draws reach.
        skipped.skip(n);
        EXPECT_EQ(skipped.next(), stepped.next()) << n;
    }
    // Every build of the streams this processor runs gives the same values and state.
    for (const auto set : {InstructionSet::avx, InstructionSet::avx2, InstructionSet::avx512})
    {
        // Running a set the processor lacks would stop the test on an illegal instruction.
        if (set > widestInstructionSet())
            continue;
        for (const int n : {0, 1, 7, 8, 9, 17, 256, 513})
        {
            // White noise stays within -1 to 1, so a 2.0 left unwritten by one build shows up as a
            // difference.
            std::vector<float> portable(static_cast<std::size_t>(n), 2.0f);
            auto wide = portable;
            const std::uint64_t state = 142368275371840ull;
            // The kernel takes the raw state and returns the one after n draws. These calls also
            // fill the two buffers compared next.
            EXPECT_EQ(kernelsOf(set).fillWhite(state, wide.data(), n),
                      kernelsOf(InstructionSet::sse2).fillWhite(state, portable.data(), n))
                << n;
            EXPECT_EQ(wide, portable) << nameOf(set) << " " << n;
        }
    }
    RandomGenerator capped(142368275371844);
    float x = 0.0f;
    capped.fillWhite(&x, 1);
    // White noise is 2 * draw - 1. Without the cap this draw would round to 1.0f.
    EXPECT_EQ(x, static_cast<float>(2.0 * 0.9999999 - 1.0));
}

// A fixed script of rolls, several players, a pitched note and a stopped roll. Notes, lengths and
// block sizes are part of the script, so runs differ only by seed.
void playGroove(EngineHarness& h)
{
    h.set(3, ControlId::Roll, 2.0f); // Shime rolls at 1/16
    h.set(5, ControlId::Players, 6.0f);
    h.apply();
    h.noteOn(0, 0.8f);
    h.noteOn(3, 0.6f);
    h.render(7000, 128);
    h.noteOn(5, 1.0f, 3.0f);
    h.noteOn(6, 0.9f);
    h.noteOn(4, 0.7f);
    h.render(30000, 333);
    h.engine.stopRoll(3);
    h.noteOn(7, 1.0f);
    h.render(20000, 128);
}

// The third engine, with another seed, shows that the seed really reaches the sound; without it,
// equal outputs would prove little.
TEST(RandomGenerator, SameSeedAndCallsGiveIdenticalOutput)
{
    EngineHarness a(48000.0, 99);
    EngineHarness b(48000.0, 99);
    EngineHarness other(48000.0, 100);
    playGroove(a);
    playGroove(b);
    playGroove(other);
    EXPECT_EQ(a.out.mixLeft(), b.out.mixLeft());
    EXPECT_EQ(a.out.mixRight(), b.out.mixRight());
    EXPECT_NE(a.out.mixLeft(), other.out.mixLeft());
}

TEST(RandomGenerator, RepeatedDrumHitsDifferOnlyInTheirNoise)
{
    EngineHarness h;
    h.isolate(1);
    const int length = 60000; // the Nagado rings for about 1.07 s
    h.noteOn(1);
    h.render(length);
    h.noteOn(1);
    h.render(length);
    const auto& x = h.out.soundLeft[1];
    // Both hits must have ended within their stretch; a voice still ringing would overlap the next
    // hit and spoil the comparison.
    ASSERT_EQ(h.engine.activeVoices(), 0);

    bool earlyDiffers = false;
    // The second hit starts exactly length samples after the first, so i and i + length are the
    // same moment of each.
    for (int i = 0; i < ms(20); ++i)
        earlyDiffers |= x[static_cast<std::size_t>(i)] != x[static_cast<std::size_t>(i + length)];
    EXPECT_TRUE(earlyDiffers) << "stick noise should differ";
    // Once stick noise and rumble have died away only the partials sound, exactly repeated.
    for (int i = ms(400); i < length; ++i)
        ASSERT_EQ(x[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i + length)]) << i;
}

} // namespace
} // namespace sorrelin::test
