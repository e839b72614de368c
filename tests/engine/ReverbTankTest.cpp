/*
 * Runs the tank beside juce::Reverb on the same noise and requires equal samples, for each
 * instruction set the processor has and for several rates and block sizes. Both get the same rooms
 * and resets at the same blocks, so their states should stay in step throughout.
 */
#include "engine/ReverbTank.h"
#include "engine/Kernels.h"
#include "engine/RandomGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorrelin::test
{
namespace
{

// Only size and dry level vary; the other settings stay fixed across the rooms.
juce::Reverb::Parameters roomOf(float size, float dry)
{
    juce::Reverb::Parameters p;
    p.roomSize = size;
    p.damping = 0.45f;
    p.wetLevel = 0.33f;
    p.dryLevel = dry;
    p.width = 1.0f;
    return p;
}

/** Bursts of noise with silences between them, so the tails ring out as well. */
std::vector<float> burstsOfNoise(int length, std::int64_t seed)
{
    RandomGenerator random(seed);
    std::vector<float> x(static_cast<std::size_t>(length));
    // Noise fills samples 0 to 2999, silence 3000 to 8999, and the next burst starts at 9000.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 3000) % 3 == 0 ? random.white() : 0.0f;
    return x;
}

TEST(ReverbTank, GivesTheFrameworkReverbsOutputSampleForSample)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };
    const Case cases[] = {
        {48000.0, 128}, {44100.0, 1}, {96000.0, 37}, {48000.0, 256}, {22050.0, 300}};
    // Every instruction set's tank this processor runs.
    for (const auto set :
         {InstructionSet::sse2, InstructionSet::avx, InstructionSet::avx2, InstructionSet::avx512})
    {
        if (set > widestInstructionSet())
            continue;
        for (const auto& c : cases)
        {
            juce::Reverb expected;
            ReverbTank tank;
            tank.useKernels(kernelsOf(set));
            expected.setSampleRate(c.sampleRate);
            tank.setSampleRate(c.sampleRate);
            const int length = 30000;
            // Different seeds per channel, so swapped or merged channels would show.
            auto left = burstsOfNoise(length, 3);
            auto right = burstsOfNoise(length, 4);
            // Both reverbs work in place, so each needs its own copy of the input.
            auto tankLeft = left;
            auto tankRight = right;

            for (int at = 0, block = 0; at < length; at += c.blockSize, ++block)
            {
                // A new room now and then, so the parameter glide is covered too.
                if (block % 97 == 0)
                {
                    // Block 0 gives size 0.3 without dry signal, block 97 size 0.5 with dry 0.4,
                    // and block 194 size 0.7 without dry again.
                    const auto room = roomOf(0.3f + 0.1f * static_cast<float>(block % 5),
                                             block % 2 == 0 ? 0.0f : 0.4f);
                    expected.setParameters(room);
                    tank.setParameters(room);
                }
                // Clears both in mid-stream. Blocks of 1, 37 and 128 samples get this far; those
                // of 256 and 300 end after 118 and 100 blocks.
                if (block == 150)
                {
                    expected.reset();
                    tank.reset();
                }
                // The last block may be short: with blocks of 128, 234 full ones leave 48 samples.
                const int n = std::min(c.blockSize, length - at);
                const auto k = static_cast<std::size_t>(at);
                expected.processStereo(left.data() + k, right.data() + k, n);
                tank.processStereo(tankLeft.data() + k, tankRight.data() + k, n);
            }
            // Counts the differing samples and asserts once, so a failure tells how widespread the
            // difference is.
            int differing = 0;
            for (std::size_t i = 0; i < left.size(); ++i)
                differing += (left[i] != tankLeft[i] || right[i] != tankRight[i]) ? 1 : 0;
            EXPECT_EQ(differing, 0)
                << c.sampleRate << " Hz in blocks of " << c.blockSize << " on " << nameOf(set);
        }
    }
}

} // namespace
} // namespace sorrelin::test
