#include "PerSampleVoices.h"
#include "engine/Boom.h"
#include "engine/DrumModel.h"
#include "engine/ImpactModel.h"
#include "engine/Kernels.h"
#include "engine/ParameterSources.h"
#include "engine/SwellKernels.h"
#include "engine/SwellModel.h"
#include "engine/SwellRiseKernel.h"
#include "simd/FastMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace sorrelin::test
{
namespace
{

/** n samples of a Swell voice on its own, with its delay, release and pan, a chunk at a time
    through the lanes the engine runs its Swell voices in. */
void renderSwellVoice(Voice& v, float* left, float* right, int n, float sampleRate,
                      RandomGenerator& random)
{
    SwellLanes lanes;
    for (int i = 0; i < n && v.active;)
    {
        i += lanes.add(v, left + i, right + i, n - i, sampleRate, random);
        lanes.flush();
    }
}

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
std::vector<float> renderInBlocks(Voice v, int length, RandomGenerator random, Render&& render,
                                  int blockSize = 256)
{
    std::vector<float> left(static_cast<std::size_t>(length), 0.0f);
    std::vector<float> right(left.size(), 0.0f);
    for (int at = 0; at < length && v.active; at += blockSize)
        render(v, left.data() + at, right.data() + at, std::min(blockSize, length - at), random);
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
    // Short bodies end within the render, on the sample the routine ends on, in blocks of any
    // length and under a release.
    struct Case
    {
        float drop;
        float bodyMs; // 0: the sound's own
        float releaseFactor;
        int blockSize;
    };
    const Case cases[] = {{0.0f, 0.0f, 1.0f, 256},     {24.0f, 0.0f, 1.0f, 256},
                          {48.0f, 0.0f, 1.0f, 256},    {24.0f, 300.0f, 1.0f, 256},
                          {0.0f, 300.0f, 1.0f, 37},    {24.0f, 250.0f, 1.0f, 100},
                          {24.0f, 300.0f, 0.9999f, 64}};
    for (const auto& c : cases)
    {
        auto values = defaultSoundValues(6);
        values[ControlId::Drop] = c.drop;
        if (c.bodyMs > 0.0f)
            values[ControlId::Body] = c.bodyMs;
        auto v = freshVoice(2);
        v.releaseFactor = c.releaseFactor;
        RandomGenerator setupRandom(5);
        v.state = impactVoice({values, 3.0f, -0.1f, 0.9f, 1.0f, 44100.0f, 120.0}, setupRandom);

        const int length = 44100 * 4;
        const RandomGenerator random(99);
        const auto reference = renderReference(v, length, random, oracle::impactSample);
        const auto blocks = renderInBlocks(v, length, random, renderImpactVoice, c.blockSize);
        EXPECT_LT(largestDifference(reference, blocks), 2e-6) << c.drop << " " << c.bodyMs;
        EXPECT_EQ(endOfSoundIndex(reference), endOfSoundIndex(blocks)) << c.drop << " " << c.bodyMs;
        if (c.bodyMs > 0.0f)
        {
            EXPECT_LT(endOfSoundIndex(reference), length) << c.drop << " " << c.bodyMs;
        }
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

TEST(BlockRendering, SwellVoicesSideBySideMakeWhatEachMakesAlone)
{
    // More Swell voices than go side by side at once, forwards and reversed, starting at
    // different samples of their retunes, one without its tone, one released, some landing:
    // rendered together, each block's draws in turn and then all their rises at once, every
    // voice makes, bit for bit, what it makes rendered alone in turn.
    std::vector<Voice> voices;
    for (int j = 0; j < 11; ++j)
    {
        auto v = hitOf(7);
        auto& swell = std::get<SwellVoice>(v.state);
        swell.reverse = j % 3 == 1;
        swell.riseSamples = 2000 + 1500 * j;
        swell.riserAmount = j == 4 ? 0.0f : swell.riserAmount;
        v.delay = 37 * j;
        v.releaseFactor = j == 6 ? 0.9995f : 1.0f;
        voices.push_back(v);
    }
    constexpr int block = 128;
    constexpr int length = 188 * block;
    auto render = [&](bool together)
    {
        auto playing = voices;
        RandomGenerator random(99);
        auto lanes = std::make_unique<SwellLanes>();
        std::vector<std::vector<float>> out(2 * playing.size(), std::vector<float>(length, 0.0f));
        for (int at = 0; at < length; at += block)
        {
            for (std::size_t j = 0; j < playing.size(); ++j)
            {
                auto& v = playing[j];
                float* left = out[2 * j].data() + at;
                float* right = out[2 * j + 1].data() + at;
                if (!v.active)
                    continue;
                if (together)
                    lanes->add(v, left, right, block, 48000.0f, random);
                else
                    renderSwellVoice(v, left, right, block, 48000.0f, random);
            }
            lanes->flush();
        }
        return out;
    };
    const auto alone = render(false);
    const auto together = render(true);
    for (std::size_t j = 0; j < voices.size(); ++j)
    {
        EXPECT_EQ(together[2 * j], alone[2 * j]) << j;
        EXPECT_EQ(together[2 * j + 1], alone[2 * j + 1]) << j;
        EXPECT_GT(endOfSoundIndex(alone[2 * j]), 0) << j;
    }
}

/** The wide instruction sets this processor runs, whatever the engine was told to use. */
std::vector<InstructionSet> wideSetsHere()
{
    std::vector<InstructionSet> sets;
    for (const auto set : {InstructionSet::avx, InstructionSet::avx2, InstructionSet::avx512})
        if (set <= widestInstructionSet())
            sets.push_back(set);
    return sets;
}

TEST(BlockRendering, PhasorKernelsAgree)
{
    if (widestInstructionSet() < InstructionSet::avx)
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
        kernelsOf(InstructionSet::sse2)
            .phasorPartialSums(drum.partials, c.partials, portable.data(), c.count);
        kernelsOf(InstructionSet::avx)
            .phasorPartialSums(drum.partials, c.partials, avx.data(), c.count);
        for (const auto set : wideSetsHere())
        {
            // The builds for the wider sets compute the same instructions.
            auto evex = portable;
            kernelsOf(set).phasorPartialSums(drum.partials, c.partials, evex.data(), c.count);
            for (std::size_t k = 0; k < static_cast<std::size_t>(c.count); ++k)
                ASSERT_EQ(avx[k], evex[k]) << c.partials << " " << k << " " << nameOf(set);
        }
        portable.resize(static_cast<std::size_t>(c.count));
        avx.resize(portable.size());
        EXPECT_LT(largestDifference(portable, avx), 1e-7) << c.partials;
        EXPECT_GT(largestDifference(portable, std::vector<float>(portable.size(), 0.0f)), 1e-3);
    }
}

TEST(BlockRendering, DroppingKernelsAgreeExactly)
{
    if (widestInstructionSet() < InstructionSet::avx)
        GTEST_SKIP() << "this processor has no AVX";
    // A loose drum's six partials through the first blocks of its pitch drop, in runs of every
    // length from none to a block and a few, two of its partials already trimmed: each kernel
    // makes the same sums and leaves the same phases and levels, bit for bit.
    auto values = defaultSoundValues(0);
    values[ControlId::Skin] = 0.1f;
    auto drum = drumVoice({values, 5.0f, 0.2f, 1.0f, 1.0f, 48000.0f, 120.0});
    drum.partials.audible = 4;
    auto portable = drum.partials;
    auto avx = drum.partials;
    const auto wider = wideSetsHere();
    std::vector<Partials> evexes(wider.size(), drum.partials);
    int t = 0;
    for (const int n : {0, 1, 2, 3, 4, 5, 7, 8, 13, 64, 127, 256, 3, 255})
    {
        std::vector<float> factors(static_cast<std::size_t>(n));
        for (auto& f : factors)
        {
            const float remaining = 1.0f - static_cast<float>(t++) / drum.dropSamples;
            f = std::exp2(remaining * remaining * drum.dropSemitones / 12.0f);
        }
        std::vector<float> fromPortable(factors.size() + 3, 1.0f);
        std::vector<float> fromAvx(fromPortable.size(), 2.0f);
        kernelsOf(InstructionSet::sse2)
            .droppingPartialSums(portable, factors.data(), fromPortable.data(), n);
        kernelsOf(InstructionSet::avx).droppingPartialSums(avx, factors.data(), fromAvx.data(), n);
        for (std::size_t k = 0; k < factors.size(); ++k)
            ASSERT_EQ(fromPortable[k], fromAvx[k]) << n << " " << k;
        for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
        {
            ASSERT_EQ(portable.phase[j], avx.phase[j]) << n << " " << j;
            ASSERT_EQ(portable.level[j], avx.level[j]) << n << " " << j;
        }
        // The builds for the wider sets compute the same instructions.
        for (std::size_t w = 0; w < wider.size(); ++w)
        {
            auto& evex = evexes[w];
            auto fromEvex = fromAvx;
            kernelsOf(wider[w]).droppingPartialSums(evex, factors.data(), fromEvex.data(), n);
            for (std::size_t k = 0; k < factors.size(); ++k)
                ASSERT_EQ(fromAvx[k], fromEvex[k]) << n << " " << k << " " << nameOf(wider[w]);
            for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
            {
                ASSERT_EQ(avx.phase[j], evex.phase[j]) << n << " " << j;
                ASSERT_EQ(avx.level[j], evex.level[j]) << n << " " << j;
            }
        }
    }
    EXPECT_GT(largestDifference(std::vector<float>(portable.level.begin(), portable.level.end()),
                                std::vector<float>(maxPartials, 1.0f)),
              0.01);
}

TEST(BlockRendering, WideShapingAddsWhatEachSampleWould)
{
    // Loud sums through the rational tanh, quiet ones through its series: each sample of the
    // whole fours asked for lands in the buffers as the scalar function puts it there, past the
    // widest registers too, and the sample after them is left alone.
    for (const bool small : {false, true})
    {
        const int n = 37;
        std::vector<float> sums(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            sums[static_cast<std::size_t>(i)] =
                (small ? 0.2f : 3.0f) * std::sin(0.7f * static_cast<float>(i));
        const ShapingGains gains{1.2f, 0.4f, 0.8f, 0.6f};
        std::vector<float> left(sums.size(), 0.25f);
        auto right = left;
        const int took = 36;
        kernels().shapedAdd(sums.data(), took, gains, small, left.data(), right.data());
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            const float x = sums[k] * gains.in;
            const float y = gains.gain * (small ? fastmath::tanhSmall(x) : fastmath::tanh(x));
            EXPECT_EQ(left[k], i < took ? 0.25f + y * gains.left : 0.25f) << i;
            EXPECT_EQ(right[k], i < took ? 0.25f + y * gains.right : 0.25f) << i;
        }
    }
}

TEST(BlockRendering, FallingLevelsEndWhereTheirFallSampleBySampleEnds)
{
    // Levels that reach silence exactly, pass it, or never get there, and a NaN: stepped four
    // lanes at a time, they go through the very levels of a fall sample by sample, and each
    // rule ends them where its own comparison does, which differ at silentLevel and at NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float level, factor;
    };
    for (const Case c : {Case{silentLevel, 1.0f}, Case{2.0f * silentLevel, 0.5f}, Case{0.01f, 0.9f},
                         Case{1.0f, 1.0f}, Case{nan, 0.9f}})
    {
        std::vector<float> fall(64);
        float level = c.level;
        int underSilence = 64;
        int notAbove = 64;
        for (int i = 0; i < 64; ++i)
        {
            fall[static_cast<std::size_t>(i)] = level;
            level *= c.factor;
            if (level < silentLevel && underSilence == 64)
                underSilence = i + 1;
            if (!(level > silentLevel) && notAbove == 64)
                notAbove = i + 1;
        }
        const FallingLevel<EndsUnderSilence> under{c.level, c.factor};
        const FallingLevel<SoundsAboveSilence> above{c.level, c.factor};
        EXPECT_EQ(under.samplesThroughEnd(64), underSilence) << c.level;
        EXPECT_EQ(above.samplesThroughEnd(64), notAbove) << c.level;
        EXPECT_EQ(under.sounds(), !(c.level < silentLevel)) << c.level;
        EXPECT_EQ(above.sounds(), c.level > silentLevel) << c.level;

        auto lanes = above.lanes<simd::floats>();
        for (std::size_t k = 0; k < fall.size(); k += 4)
        {
            std::array<float, 4> stepped{};
            lanes.next().store_unaligned(stepped.data());
            for (std::size_t j = 0; j < 4; ++j)
                EXPECT_EQ(std::bit_cast<std::uint32_t>(stepped[j]),
                          std::bit_cast<std::uint32_t>(fall[k + j]))
                    << c.level << " " << k + j;
        }
    }
}

TEST(BlockRendering, PairedBurstFiltersMakeWhatTheirOwnFiltersMake)
{
    // The kernel table's run of both (on wide registers, both filters in one) against the
    // 128-bit form of the same template. A stick that dies away within the run and one that
    // outlasts it, from ringing filters, over runs that end on and off a step of four: every
    // sample, state and level, the levels kept beside, and the generator where they leave it.
    for (const float stickDecay : {0.95f, 0.9999f})
        for (const int n : {256, 83, 3})
        {
            NoiseBurst stick{0.8f, 1.0f, stickDecay, {}};
            NoiseBurst rumble{0.5f, 0.7f, 0.9995f, {}};
            setSvf(stick.filter, 3000.0f, 48000.0f, 1.5f);
            setSvf(rumble.filter, 120.0f, 48000.0f, 0.8f);
            stick.filter.ic1eq = 0.01f;
            rumble.filter.ic2eq = -0.02f;
            const auto size = static_cast<std::size_t>(n);

            RandomGenerator ownRandom(99);
            std::vector<float> ownStick(size, 0.0f), ownRumble(size, 0.0f), ownKept(size, 0.0f);
            NoiseBurst ownStickAfter = stick, ownRumbleAfter = rumble;
            BoomLevels ownBeside{{1.0f, 0.999f}, {0.5f, 0.99f}, ownKept.data()};
            int ownMade = 0;
            {
                BurstAndRumble bursts(stick, rumble);
                DrawnAhead draws(ownRandom, 2 * n);
                ownMade = bursts.bothRun<simd::Arch, TableBuild>(draws, n, ownStick.data(),
                                                                 ownRumble.data(), ownBeside);
                bursts.storeInto(ownStickAfter, ownRumbleAfter);
            }

            RandomGenerator pairedRandom(99);
            std::vector<float> pairedStick(size, 0.0f), pairedRumble(size, 0.0f);
            std::vector<float> pairedKept(size, 0.0f);
            NoiseBurst pairedStickAfter = stick, pairedRumbleAfter = rumble;
            BoomLevels beside{{1.0f, 0.999f}, {0.5f, 0.99f}, pairedKept.data()};
            int pairedMade = 0;
            {
                BurstAndRumble bursts(stick, rumble);
                DrawnAhead draws(pairedRandom, 2 * n);
                pairedMade =
                    bursts.bothInto(draws, n, pairedStick.data(), pairedRumble.data(), beside);
                bursts.storeInto(pairedStickAfter, pairedRumbleAfter);
            }

            EXPECT_EQ(pairedMade, ownMade) << n;
            EXPECT_EQ(beside.boom.level, ownBeside.boom.level) << n;
            EXPECT_EQ(beside.other.level, ownBeside.other.level) << n;
            for (std::size_t i = 0; i < size; ++i)
            {
                EXPECT_EQ(pairedStick[i], ownStick[i]) << n << " " << i;
                EXPECT_EQ(pairedRumble[i], ownRumble[i]) << n << " " << i;
                EXPECT_EQ(pairedKept[i], ownKept[i]) << n << " " << i;
            }
            EXPECT_EQ(pairedStickAfter.level, ownStickAfter.level);
            EXPECT_EQ(pairedRumbleAfter.level, ownRumbleAfter.level);
            EXPECT_EQ(pairedStickAfter.filter.ic1eq, ownStickAfter.filter.ic1eq);
            EXPECT_EQ(pairedStickAfter.filter.ic2eq, ownStickAfter.filter.ic2eq);
            EXPECT_EQ(pairedRumbleAfter.filter.ic1eq, ownRumbleAfter.filter.ic1eq);
            EXPECT_EQ(pairedRumbleAfter.filter.ic2eq, ownRumbleAfter.filter.ic2eq);
            EXPECT_EQ(pairedRandom.next(), ownRandom.next());
        }
}

TEST(BlockRendering, WidePitchFactorsAreWhatEachSampleMakes)
{
    // A drop from an odd voice time, in runs of fours that end inside a wide register: every
    // factor the kernel makes is the one its sample's time makes alone, in its place, and the
    // samples past the run are left alone.
    const PitchDrop drop{1234.5f, 6.0f};
    const int t0 = 5;
    for (const int took : {4, 36, 68})
    {
        const int n = took + 4;
        std::vector<float> factors(static_cast<std::size_t>(n), -1.0f);
        kernels().dropPitchFactors(drop, t0, factors.data(), took);
        for (int k = 0; k < n; ++k)
        {
            const float remaining = 1.0f - static_cast<float>(t0 + k) / drop.samples;
            const float exponent = remaining * remaining * drop.semitones / 12.0f;
            EXPECT_EQ(factors[static_cast<std::size_t>(k)],
                      k < took ? fastmath::exp2f(exponent) : -1.0f)
                << n << " " << k;
        }
    }
}

TEST(BlockRendering, HeldBoomMovesOnAsItsPhasorAndEnvelopeWould)
{
    // A boom ringing alone for steps that are not whole eights: each sample's sum, and where its
    // phasor and envelope stand after them, as the phasor's own run, which turns by its pitch each
    // sample, and a sample-by-sample fall give them; and, when it may end, the sample that takes it
    // under silence is its last.
    Boom start;
    start.phase = 0.3;
    start.glideEnd = 42.0f / 48000.0f;
    start.decay = 0.9f;
    startBoomPhasor(start);
    for (const float level : {1.0f, 0.002f})
    {
        start.level = level;
        Boom wide = start;
        Boom narrow = start;
        const int n = 45;
        std::vector<float> shaped(n, -1.0f);
        bool finished = false;
        const int made = kernels().heldBoom(wide, true, n, shaped.data(), finished);

        std::vector<float> sines(n);
        kernels().boomSines(narrow.phasor, n, sines.data());
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(sines[static_cast<std::size_t>(k)],
                        std::sin(2.0 * std::numbers::pi *
                                 (start.phase + (k + 1) * static_cast<double>(start.glideEnd))),
                        1e-6)
                << k;
        float envelope = narrow.level;
        int expected = n;
        for (int k = 0; k < n; ++k)
        {
            const auto at = static_cast<std::size_t>(k);
            EXPECT_EQ(shaped[at], swell::landingSum(sines[at], envelope, 0.0f)) << k;
            envelope *= narrow.decay;
            if (envelope < silentLevel)
            {
                expected = k + 1;
                break;
            }
        }
        EXPECT_EQ(made, expected);
        EXPECT_EQ(finished, expected < n);
        EXPECT_EQ(wide.level, envelope);
        if (!finished)
        {
            EXPECT_EQ(wide.phasor.sine, narrow.phasor.sine);
            EXPECT_EQ(wide.phasor.cosine, narrow.phasor.cosine);
        }
    }
}

TEST(BlockRendering, SwellKernelsWorkWhatEachSampleWould)
{
    // A rise from an odd voice time, forwards and falling, its tone's steps, and its outputs
    // with the tone at phases on both sides of the fold, for a count that is no whole number of
    // registers: each sample as the scalar function gives it, in its place.
    const int n = 37;
    const int t0 = 1001;
    for (const bool falling : {false, true})
    {
        const swell::RiseShape shape{3000.0f, 2.5f, falling};
        std::vector<float> x(static_cast<std::size_t>(n), -1.0f);
        kernels().riseShapes(shape, t0, n, x.data());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(x[static_cast<std::size_t>(i)],
                      swell::riseShapeAt(shape, static_cast<float>(t0 + i)))
                << i;
    }
    std::vector<float> shapes(static_cast<std::size_t>(n));
    std::vector<double> phases(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        shapes[static_cast<std::size_t>(i)] = static_cast<float>(i) / static_cast<float>(n);
        phases[static_cast<std::size_t>(i)] = std::fmod(0.137 * i, 1.0);
    }
    std::vector<float> steps(shapes.size(), -1.0f);
    SwellVoice riser;
    riser.riserStartHz = 220.0f;
    riser.riserEndHz = 880.0f;
    swell::riserSteps<simd::Arch>(riser, shapes.data(), n, 48000.0f, steps.data());
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(steps[k], swell::riserStepAt(220.0f, 48000.0f, shapes[k])) << i;
    }

    // The outputs from the bands' (lower, upper) pairs, with and without the tone.
    std::vector<float> bands(2 * shapes.size());
    for (std::size_t k = 0; k < bands.size(); ++k)
        bands[k] = std::sin(1.3f * static_cast<float>(k));
    for (const bool withTone : {false, true})
    {
        std::vector<float> left(shapes.size(), -1.0f);
        auto right = left;
        swell::riseMixOn<simd::Arch>(bands.data(), shapes.data(),
                                     withTone ? phases.data() : nullptr, 0.3f, n, left.data(),
                                     right.data());
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            const float folded = static_cast<float>(fastmath::foldedCycles(phases[k]));
            const float tone = withTone ? swell::riserToneAt(folded, shapes[k], 0.3f) : 0.0f;
            float l = -1.0f;
            float r = -1.0f;
            swell::riseMixAt(bands[2 * k], bands[2 * k + 1], shapes[k], tone, l, r);
            EXPECT_EQ(left[k], l) << i;
            EXPECT_EQ(right[k], r) << i;
        }
    }

    // The bands' retunes: each one's lower and upper coefficients side by side, as the 128-bit
    // lanes give them, for seven and the one past them that makes up the last register.
    const int retunes = 7;
    std::vector<float> a1(2 * retunes + 2, -1.0f);
    auto a2 = a1;
    auto a3 = a1;
    swell::bandRetunesOver<simd::Arch>(shapes.data(), retunes, 5.0f, 48000.0f, a1.data(), a2.data(),
                                       a3.data());
    for (int r = 0; r <= retunes; ++r)
    {
        const float shape = shapes[static_cast<std::size_t>(r)];
        const simd::floats cutoffs =
            limitedCutoff(swell::bandCutoffs(simd::floats(shape), 5.0f), 48000.0f);
        const auto lanes = svfLanesOfTangent(fastmath::tanOfAngle(svfAngle(cutoffs, 48000.0f)),
                                             simd::floats(1.0f / swell::bandQ));
        for (std::size_t band = 0; band < 2; ++band)
        {
            const auto k = static_cast<std::size_t>(2 * r) + band;
            EXPECT_EQ(a1[k], lanes.a1.get(band)) << r;
            EXPECT_EQ(a2[k], lanes.a2.get(band)) << r;
            EXPECT_EQ(a3[k], lanes.a3.get(band)) << r;
        }
    }
}

} // namespace
} // namespace sorrelin::test
