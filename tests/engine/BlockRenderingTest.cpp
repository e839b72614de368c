#include "PerSampleVoices.h"
#include "engine/DrumModel.h"
#include "engine/ImpactModel.h"
#include "engine/ParameterSources.h"
#include "engine/PartialKernels.h"
#include "engine/SwellModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sorrelin::test
{
namespace
{

/** Sample by sample through the model's per-sample routine, the way the voice is described. */
template <typename Sample>
std::vector<float> renderReference(Voice v, int length, RandomGenerator random, Sample&& sample)
{
    std::vector<float> out(static_cast<std::size_t>(length), 0.0f);
    for (int i = 0; i < length && v.active; ++i)
    {
        const int t = v.age++;
        const auto s = sample(v, t, random);
        const float r = v.releaseLevel;
        v.releaseLevel = r * v.releaseFactor;
        out[static_cast<std::size_t>(i)] = r * v.gain * s.left * v.gainLeft;
        if (s.finished || v.releaseLevel < silentLevel)
            v.active = false;
    }
    return out;
}

template <typename Render>
std::vector<float> renderInBlocks(Voice v, int length, RandomGenerator random, Render&& render)
{
    std::vector<float> left(static_cast<std::size_t>(length), 0.0f);
    std::vector<float> right(left.size(), 0.0f);
    for (int at = 0; at < length && v.active; at += 256)
        render(v, left.data() + at, right.data() + at, std::min(256, length - at), random);
    return left;
}

Voice freshVoice(int model)
{
    Voice v;
    v.active = true;
    v.model = model;
    v.gain = 0.5f;
    return v;
}

int endOfSoundIndex(const std::vector<float>& x)
{
    for (int i = static_cast<int>(x.size()); i > 0; --i)
        if (x[static_cast<std::size_t>(i - 1)] != 0.0f)
            return i;
    return 0;
}

double largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(a[i]) - b[i]));
    return worst;
}

TEST(BlockRendering, DrumAndKachiBlocksMatchTheirPerSampleRoutine)
{
    struct Case
    {
        int sound;
        float pitch;
        float releaseFactor;
    };
    const Case cases[] = {{0, 0.0f, 1.0f}, {1, 7.3f, 1.0f},  {3, -12.0f, 1.0f},
                          {4, 0.0f, 1.0f}, {5, 24.0f, 1.0f}, {0, 0.0f, 0.9995f}};
    for (const auto& c : cases)
    {
        const auto values = defaultSoundValues(c.sound);
        auto v = freshVoice(c.sound == 4 ? 1 : 0);
        v.releaseFactor = c.releaseFactor;
        const HitSetup hit{values, c.pitch, 0.2f, 1.1f, 0.9f, 48000.0f, 120.0};
        if (c.sound == 4)
            v.state = kachiVoice(hit);
        else
            v.state = drumVoice(hit);

        const int length = 48000 * 3;
        const RandomGenerator random(777);
        const auto reference = renderReference(v, length, random, oracle::drumSample);
        const auto blocks = renderInBlocks(v, length, random, renderDrumVoice);
        EXPECT_LT(largestDifference(reference, blocks), 2e-6) << c.sound << " " << c.pitch;
        EXPECT_EQ(endOfSoundIndex(reference), endOfSoundIndex(blocks)) << c.sound;
    }
}

TEST(BlockRendering, ImpactBlocksMatchItsPerSampleRoutine)
{
    for (const float drop : {0.0f, 24.0f, 48.0f})
    {
        auto values = defaultSoundValues(6);
        values[ControlId::Drop] = drop;
        auto v = freshVoice(2);
        RandomGenerator setupRandom(5);
        v.state = impactVoice({values, 3.0f, -0.1f, 0.9f, 1.0f, 44100.0f, 120.0}, setupRandom);

        const int length = 44100 * 4;
        const RandomGenerator random(99);
        const auto reference = renderReference(v, length, random, oracle::impactSample);
        const auto blocks = renderInBlocks(v, length, random, renderImpactVoice);
        EXPECT_LT(largestDifference(reference, blocks), 2e-6) << drop;
    }
}

TEST(BlockRendering, SwellBlocksMatchItsPerSampleRoutine)
{
    struct Case
    {
        bool reverse;
        float releaseFactor;
        float lengthChoice;
    };
    const Case cases[] = {{false, 1.0f, 0.0f},
                          {true, 1.0f, 0.0f},
                          {false, 0.99995f, 1.0f},
                          {true, 0.99995f, 1.0f},
                          {true, 1.0f, 2.0f}};
    for (const auto& c : cases)
    {
        auto values = defaultSoundValues(7);
        values[ControlId::Reverse] = c.reverse ? 1.0f : 0.0f;
        values[ControlId::Length] = c.lengthChoice;
        auto v = freshVoice(3);
        v.releaseFactor = c.releaseFactor;
        v.state = swellVoice({values, 2.0f, 0.1f, 1.0f, 1.0f, 48000.0f, 140.0});

        const int length = 48000 * 4;
        const RandomGenerator random(31);
        const auto reference =
            renderReference(v, length, random,
                            [](Voice& voice, int t, RandomGenerator& r)
                            { return oracle::swellSample(voice, t, 48000.0f, r); });
        const auto blocks =
            renderInBlocks(v, length, random,
                           [](Voice& voice, float* l, float* r, int n, RandomGenerator& g)
                           { renderSwellVoice(voice, l, r, n, 48000.0f, g); });
        EXPECT_LT(largestDifference(reference, blocks), 2e-6) << c.reverse;
        EXPECT_EQ(endOfSoundIndex(reference), endOfSoundIndex(blocks)) << c.reverse;
        EXPECT_GT(endOfSoundIndex(reference), 48000) << c.reverse;
    }
}

/** Voices that start together and share one generator, rendered the way the engine does it:
    each block, every voice in turn. The oracle works each voice's block sample by sample;
    the engine's renderers a block at a time. Returns each voice's left output. */
std::vector<std::vector<float>> renderTogether(std::vector<Voice> voices, int length, bool oracle)
{
    constexpr int block = 128;
    constexpr float sampleRate = 48000.0f;
    RandomGenerator random(4242);
    std::vector<std::vector<float>> out(voices.size(), std::vector<float>(length, 0.0f));
    std::vector<float> right(block);
    for (int at = 0; at < length; at += block)
    {
        const int n = std::min(block, length - at);
        for (std::size_t i = 0; i < voices.size(); ++i)
        {
            auto& v = voices[i];
            float* left = out[i].data() + at;
            for (int k = 0; oracle && k < n && v.active; ++k)
                left[k] = oracle::releasedSample(v, sampleRate, random).left;
            if (oracle || !v.active)
                continue;
            if (v.model == static_cast<int>(SoundModel::Impact))
                renderImpactVoice(v, left, right.data(), n, random);
            else if (v.model == static_cast<int>(SoundModel::Swell))
                renderSwellVoice(v, left, right.data(), n, sampleRate, random);
            else
                renderDrumVoice(v, left, right.data(), n, random);
        }
    }
    return out;
}

/** A hit of the kit's sound at 48 kHz with its factory settings and a fixed generator for
    whatever its setup draws. */
Voice hitOf(int sound)
{
    const auto values = defaultSoundValues(sound);
    const int model = sound == 4 ? 1 : sound == 6 ? 2 : sound == 7 ? 3 : 0;
    auto v = freshVoice(model);
    const HitSetup hit{values, 0.0f, 0.0f, 1.0f, 1.0f, 48000.0f, 140.0};
    RandomGenerator setupRandom(17);
    if (model == 1)
        v.state = kachiVoice(hit);
    else if (model == 2)
        v.state = impactVoice(hit, setupRandom);
    else if (model == 3)
        v.state = swellVoice(hit);
    else
        v.state = drumVoice(hit);
    return v;
}

TEST(BlockRendering, AChokedVoiceDrawsNothingPastItsEnd)
{
    // A hit choked as it starts (60 dB in 10 ms), and a new hit of the same sound beside it:
    // the new hit hears the same noise as when every sample is drawn in turn, so the choked
    // voice took no draws past its last sample.
    const float fastFade = std::exp(-6.9f / (0.01f * 48000.0f));
    for (const int sound : {0, 3, 4, 6})
    {
        auto choked = hitOf(sound);
        choked.releaseFactor = fastFade;
        const std::vector<Voice> voices{choked, hitOf(sound)};
        const int length = 48000;
        const auto reference = renderTogether(voices, length, true);
        const auto blocks = renderTogether(voices, length, false);
        EXPECT_EQ(endOfSoundIndex(reference[0]), endOfSoundIndex(blocks[0])) << sound;
        EXPECT_LT(endOfSoundIndex(reference[0]), 48 * 15) << sound;
        EXPECT_LT(largestDifference(reference[0], blocks[0]), 2e-6) << sound;
        EXPECT_LT(largestDifference(reference[1], blocks[1]), 2e-6) << sound;
    }
}

TEST(BlockRendering, ALandingSwellKeepsDrawingForTheVoicesAfterIt)
{
    // A Swell rising for half a second and landing while an Impact rings on: after the
    // landing's noise has died away it still takes a draw a sample, and the Impact's rumble
    // hears what it would sample by sample.
    for (const bool reverse : {false, true})
    {
        auto swell = hitOf(7);
        auto& rising = std::get<SwellVoice>(swell.state);
        rising.riseSamples = 24000;
        rising.reverse = reverse;
        const std::vector<Voice> voices{swell, hitOf(6)};
        const int length = 48000 * 2;
        const auto reference = renderTogether(voices, length, true);
        const auto blocks = renderTogether(voices, length, false);
        EXPECT_LT(largestDifference(reference[0], blocks[0]), 2e-6) << reverse;
        EXPECT_LT(largestDifference(reference[1], blocks[1]), 2e-6) << reverse;
        EXPECT_GT(endOfSoundIndex(reference[1]), 48000) << reverse;
    }
}

TEST(BlockRendering, ASwellWithoutItsHitStillDrawsForIt)
{
    // With Hit at 0 the landing is silent, but forwards its one sample still draws, and
    // reversed every sample under the fall draws for it: the Impact after it hears the same
    // noise as when each sample is drawn in turn, and the Swell ends where it would.
    for (const bool reverse : {false, true})
    {
        auto swell = hitOf(7);
        auto& rising = std::get<SwellVoice>(swell.state);
        rising.riseSamples = 24000;
        rising.reverse = reverse;
        rising.hitAmount = 0.0f;
        const std::vector<Voice> voices{swell, hitOf(6)};
        const int length = 48000;
        const auto reference = renderTogether(voices, length, true);
        const auto blocks = renderTogether(voices, length, false);
        EXPECT_LT(largestDifference(reference[0], blocks[0]), 2e-6) << reverse;
        EXPECT_EQ(endOfSoundIndex(reference[0]), endOfSoundIndex(blocks[0])) << reverse;
        EXPECT_LT(largestDifference(reference[1], blocks[1]), 2e-6) << reverse;
    }
}

TEST(BlockRendering, PhasorKernelsAgree)
{
    if (!partialKernelRuns(PartialKernel::avx))
        GTEST_SKIP() << "this processor has no AVX";
    // Every shape the renderers ask for, from a drum's phasors part-way through its ring.
    struct Case
    {
        int partials;
        int count;
    };
    const Case cases[] = {{2, 256}, {4, 128}, {6, 101}, {4, 7}, {2, 3}};
    auto drum = drumVoice({defaultSoundValues(0), 3.0f, 0.1f, 1.0f, 1.0f, 48000.0f, 120.0});
    startPhasors(drum.partials);
    for (const auto& c : cases)
    {
        std::vector<float> portable(static_cast<std::size_t>(c.count) + 3);
        auto avx = portable;
        phasorPartialSumsOn(PartialKernel::portable, drum.partials, c.partials, portable.data(),
                            c.count);
        phasorPartialSumsOn(PartialKernel::avx, drum.partials, c.partials, avx.data(), c.count);
        portable.resize(static_cast<std::size_t>(c.count));
        avx.resize(portable.size());
        EXPECT_LT(largestDifference(portable, avx), 1e-7) << c.partials;
        EXPECT_GT(largestDifference(portable, std::vector<float>(portable.size(), 0.0f)), 1e-3);
    }
}

} // namespace
} // namespace sorrelin::test
