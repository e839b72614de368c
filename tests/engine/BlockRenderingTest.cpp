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
            setupKachiVoice(v, hit);
        else
            setupDrumVoice(v, hit);

        const int length = 48000 * 3;
        const RandomGenerator random(777);
        const auto reference = renderReference(v, length, random, drumSample);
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
        setupImpactVoice(v, {values, 3.0f, -0.1f, 0.9f, 1.0f, 44100.0f, 120.0}, setupRandom);

        const int length = 44100 * 4;
        const RandomGenerator random(99);
        const auto reference = renderReference(v, length, random, impactSample);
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
    const Case cases[] = {{false, 1.0f, 0.0f}, {true, 1.0f, 0.0f}, {false, 0.99995f, 1.0f}};
    for (const auto& c : cases)
    {
        auto values = defaultSoundValues(7);
        values[ControlId::Reverse] = c.reverse ? 1.0f : 0.0f;
        values[ControlId::Length] = c.lengthChoice;
        auto v = freshVoice(3);
        v.releaseFactor = c.releaseFactor;
        setupSwellVoice(v, {values, 2.0f, 0.1f, 1.0f, 1.0f, 48000.0f, 140.0});

        const int length = 48000 * 4;
        const RandomGenerator random(31);
        const auto reference = renderReference(v, length, random,
                                               [](Voice& voice, int t, RandomGenerator& r)
                                               { return swellSample(voice, t, 48000.0f, r); });
        const auto blocks =
            renderInBlocks(v, length, random,
                           [](Voice& voice, float* l, float* r, int n, RandomGenerator& g)
                           { renderSwellVoice(voice, l, r, n, 48000.0f, g); });
        EXPECT_LT(largestDifference(reference, blocks), 2e-6) << c.reverse;
        EXPECT_EQ(endOfSoundIndex(reference), endOfSoundIndex(blocks)) << c.reverse;
        EXPECT_GT(endOfSoundIndex(reference), 48000) << c.reverse;
    }
}

TEST(BlockRendering, PhasorKernelsAgree)
{
    if (!partialKernelRuns(PartialKernel::avx))
        GTEST_SKIP() << "this processor has no AVX";
    // Every shape the renderers ask for, from a drum's phasors part-way through its ring.
    struct Case
    {
        std::size_t first;
        int partials;
        int count;
    };
    const Case cases[] = {{0, 2, 256}, {0, 4, 128}, {0, 6, 101}, {1, 4, 7}, {0, 2, 3}};
    auto v = freshVoice(0);
    setupDrumVoice(v, {defaultSoundValues(0), 3.0f, 0.1f, 1.0f, 1.0f, 48000.0f, 120.0});
    startPhasors(v);
    for (const auto& c : cases)
    {
        std::vector<float> portable(static_cast<std::size_t>(c.count) + 3);
        auto avx = portable;
        phasorPartialSumsOn(PartialKernel::portable, v, c.first, c.partials, portable.data(),
                            c.count);
        phasorPartialSumsOn(PartialKernel::avx, v, c.first, c.partials, avx.data(), c.count);
        portable.resize(static_cast<std::size_t>(c.count));
        avx.resize(portable.size());
        EXPECT_LT(largestDifference(portable, avx), 1e-7) << c.partials << " from " << c.first;
        EXPECT_GT(largestDifference(portable, std::vector<float>(portable.size(), 0.0f)), 1e-3);
    }
}

} // namespace
} // namespace sorrelin::test
