/*
 * Checks the per-sound effect chain from two sides. The first tests play notes through a whole
 * engine in a harness and measure the rendered sound buffers, mostly by comparing renders that
 * differ in one setting. The later ones call the chain kernels directly on seeded noise or a sine
 * and compare the result with a plain sample-by-sample model. The chain edits audio in place and
 * carries its state from call to call, so those tests copy the input or the state before the first
 * call. Many comparisons are bit-exact, so the models must keep the same order of arithmetic and
 * the same block lengths as the chain.
 */
#include "engine/SoundChain.h"
#include "EngineHarness.h"
#include "PerSampleVoices.h"
#include "engine/FastBlocks.h"
#include "engine/Kernels.h"
#include "engine/ParameterSources.h"
#include "engine/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <set>
#include <tuple>

namespace sorrelin::test
{
namespace
{

// Sound numbers, used both to address the engine and to index the per-sound output buffers.
constexpr int odaiko = 0, impact = 6, swell = 7;

// At Crush 100 the curve gives hold = 1 + trunc(40 * 1) = 41 and steps = 2^(15 - 14) = 2, hence
// the grid of halves and the 41-sample clock.
TEST(SoundChain, FullCrushSnapsToHalvesAndHoldsFortyOneSamples)
{
    EngineHarness h;
    h.isolate(odaiko);
    h.set(odaiko, ControlId::Level, 6.0f);
    h.set(odaiko, ControlId::Crush, 100.0f);
    h.apply();
    h.noteOn(odaiko);
    h.render(ms(500));
    const auto& x = h.out.soundLeft[odaiko];

    // x + (held - x) * 1 is the held value up to one rounding step.
    auto step = [](float v) { return std::round(v * 2.0f) / 2.0f; };
    std::set<float> values;
    // Stays at -1 until the first change, which has no earlier one to measure from.
    int lastChange = -1;
    for (int i = 1; i < static_cast<int>(x.size()); ++i)
    {
        const float v = x[static_cast<std::size_t>(i)];
        EXPECT_NEAR(v, step(v), 1e-6f) << i;
        values.insert(step(v));
        if (step(v) != step(x[static_cast<std::size_t>(i - 1)]))
        {
            if (lastChange >= 0)
            {
                // Two captures in a row can round to the same half and show no change, so the gap
                // is a multiple of 41 and not always 41 itself.
                EXPECT_EQ((i - lastChange) % 41, 0) << i;
            }
            lastChange = i;
        }
    }
    // A silent or constant output would pass the checks above, so the sound has to visit several
    // steps.
    EXPECT_GE(values.size(), 3u);
}

/** Level of (crushed - clean) relative to the clean signal, over a window. */
struct CrushFadeRender
{
    std::vector<float> clean, crushed;

    // Returns the rms of the difference divided by the rms of the clean signal. Both vectors must
    // be equally long, and the clean sound must still be audible in the window, since its rms is
    // the divisor.
    double crushShare(double fromMs, double toMs) const
    {
        std::vector<float> error(crushed.size());
        for (std::size_t i = 0; i < error.size(); ++i)
            error[i] = crushed[i] - clean[i];
        return rmsIn(error, ms(fromMs), ms(toMs)) / rmsIn(clean, ms(fromMs), ms(toMs));
    }
};

// Renders the same hit twice on new engines, with Crush as the only difference, so that
// subtracting the two leaves just what the crusher added.
CrushFadeRender renderCrushFade(float fadeMs, bool roll)
{
    auto render = [&](float crush)
    {
        EngineHarness h;
        h.isolate(odaiko);
        h.set(odaiko, ControlId::Crush, crush);
        h.set(odaiko, ControlId::CrushFade, fadeMs);
        h.set(odaiko, ControlId::Roll, roll ? 2.0f : 0.0f); // 1/16: a stroke every 125 ms
        h.apply();
        h.noteOn(odaiko);
        h.render(ms(900), 128);
        return h.out.soundLeft[odaiko];
    };
    // Crush 30 means hold = 1 + trunc(3.6) = 4 and mix = 0.9 at full strength. The order matters:
    // clean first, crushed second.
    return {render(0.0f), render(30.0f)};
}

// The render with a fade time of 0 is the yardstick: dividing by its share in the same window
// cancels the changing level of the hit. If a stroke restarted the fade, the window from 630 ms
// would begin only 5 ms into it, at 1 % of the strength, and the ratio would be far from 1.
TEST(SoundChain, CrushFadeGrowsOverItsTimeAndRollStrokesDoNotRestartIt)
{
    for (const bool roll : {false, true})
    {
        const auto faded = renderCrushFade(500.0f, roll);
        const auto full = renderCrushFade(0.0f, roll);
        // Straight after the note-on the crush is inaudible; it grows to full by 500 ms.
        EXPECT_LT(faded.crushShare(0, 20), 0.01 * full.crushShare(0, 20));
        // Halfway through the fade the strength is about 0.15, which gives hold 1 and mix 0.45
        // against hold 4 and mix 0.9 at full strength. The check after this one makes sure that
        // the fade has started at all.
        EXPECT_LT(faded.crushShare(240, 260), 0.5 * full.crushShare(240, 260));
        EXPECT_GT(faded.crushShare(240, 260), 0.0);
        // Just after the strokes at 625 and 750 ms the crush is still at full strength.
        EXPECT_NEAR(faded.crushShare(630, 700) / full.crushShare(630, 700), 1.0, 0.06) << roll;
        EXPECT_NEAR(faded.crushShare(755, 850) / full.crushShare(755, 850), 1.0, 0.06) << roll;
    }
}

/** The response of the trapezoidal state-variable low-pass, exactly. */
double svfLowPassGain(double f, double cutoff, double sampleRate, double q)
{
    // The tangents account for the frequency warping of the trapezoidal rule, so f has to stay
    // below half the sample rate. At f = cutoff w is 1 and the gain equals q: 0.707, or about 3 dB
    // down.
    const double w = std::tan(M_PI * f / sampleRate) / std::tan(M_PI * cutoff / sampleRate);
    return 1.0 / std::sqrt((1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q));
}

// Correlates one stretch of audio with a single frequency. The sum is not normalised and its phase
// counts from the start of the stretch, so only ratios of magnitudes over equal stretches mean
// anything. The rate is fixed at 48 kHz.
std::complex<double> dftAt(const std::vector<float>& x, int from, int to, double f)
{
    std::complex<double> sum;
    const int n = to - from;
    for (int i = 0; i < n; ++i)
    {
        // A Hann window fades both ends of the stretch, which keeps strong neighbouring
        // frequencies from leaking into the one measured.
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n);
        sum += window * x[static_cast<std::size_t>(from + i)] *
               std::polar(1.0, -2.0 * M_PI * f * i / 48000.0);
    }
    return sum;
}

// Dividing the spectrum of the distant render by that of the dry one cancels the source, provided
// both engines play the same samples. What remains is the filter, whose cutoff at full Distance is
// 20 kHz / 2^3 = 2500 Hz.
TEST(SoundChain, FullDistanceIsATwoAndAHalfKilohertzLowPass)
{
    auto render = [](float distance)
    {
        EngineHarness h;
        h.isolate(swell);
        h.set(swell, ControlId::Tone, 100.0f);
        h.set(swell, ControlId::Length, 0.0f);
        h.set(swell, ControlId::Distance, distance);
        h.apply();
        h.noteOn(swell);
        h.render(24000);
        return h.out.soundLeft[swell];
    };
    const auto dry = render(0.0f);
    const auto far = render(100.0f);
    for (const double f : {300.0, 1000.0, 2500.0, 5000.0, 9000.0})
    {
        // The stretch starts 250 ms in, well after the filter's own onset. At 5000 Hz, for
        // instance, the expected gain is about -12.8 dB.
        const double measured =
            std::abs(dftAt(far, 12000, 24000, f)) / std::abs(dftAt(dry, 12000, 24000, f));
        EXPECT_NEAR(toDecibels(measured), toDecibels(svfLowPassGain(f, 2500.0, 48000.0, 0.707)),
                    0.5)
            << f;
    }
}

TEST(SoundChain, DriveSaturatesLoudHitsAndLeavesSilenceAlone)
{
    EngineHarness h;
    h.isolate(impact);
    h.set(impact, ControlId::Drive, 100.0f);
    h.set(impact, ControlId::Level, 6.0f);
    h.apply();
    h.noteOn(impact);
    h.render(ms(300));
    // Full drive: k = 9, so the chain's output never exceeds 1.25 / 3.
    EXPECT_LE(peakIn(h.out.soundLeft[impact], 0, h.out.size()), 1.25f / 3.0f + 1e-6f);
    // The lower bound shows that the hit really reaches saturation: 0.4 is 96 % of the ceiling of
    // 0.4167.
    EXPECT_GT(peakIn(h.out.soundLeft[impact], 0, h.out.size()), 0.4f);
}

TEST(SoundChain, SplitsBlocksIntoSubBlocksOfAtMost256Samples)
{
    // Crush Fade steps its strength on a 16-sample grid inside each sub-block, so output
    // depends on where sub-blocks start: one 1000-sample call must match 256+256+256+232.
    auto render = [](std::initializer_list<int> blocks)
    {
        EngineHarness h;
        h.isolate(odaiko);
        h.set(odaiko, ControlId::Crush, 60.0f);
        // A fade of 300 ms outlasts the 1000 samples, so the strength is still moving at each
        // sub-block boundary compared here.
        h.set(odaiko, ControlId::CrushFade, 300.0f);
        h.apply();
        h.noteOn(odaiko);
        for (const int n : blocks)
            h.render(n, n);
        return h.out.soundLeft[odaiko];
    };
    const auto whole = render({1000});
    EXPECT_EQ(whole, render({256, 256, 256, 232}));
    // Two calls of 500 start sub-blocks at 0, 256, 500 and 756 instead of 0, 256, 512 and 768.
    // Since 500 is not a multiple of 16 the strength steps shift, which proves that the equality
    // above can fail.
    EXPECT_NE(whole, render({500, 500}));
}

// Two engines get the same notes; one renders into buffers already holding 0.25. Exact equality
// holds only if each finished sample is added to the output in one step, because several partial
// additions could round differently.
TEST(SoundChain, RenderAddsIntoTheOutputsWithoutClearingThem)
{
    EngineHarness a;
    EngineHarness b;
    for (auto* h : {&a, &b})
    {
        h->noteOn(0);
        h->noteOn(6);
    }
    for (auto& s : b.out.soundLeft)
        s.assign(1024, 0.25f);
    for (auto& s : b.out.soundRight)
        s.assign(1024, 0.25f);
    b.out.reverbLeft.assign(1024, 0.25f);
    b.out.reverbRight.assign(1024, 0.25f);
    a.render(1024);
    // Render b over the pre-filled buffers in place.
    EngineOutputs o;
    // The outputs are raw pointers into the vectors, so these must already hold 1024 samples and
    // must not be resized before the render is done.
    for (std::size_t s = 0; s < static_cast<std::size_t>(numSounds); ++s)
    {
        o.left[s] = b.out.soundLeft[s].data();
        o.right[s] = b.out.soundRight[s].data();
    }
    o.reverbLeft = b.out.reverbLeft.data();
    o.reverbRight = b.out.reverbRight.data();
    b.engine.render(o, 1024);
    for (std::size_t i = 0; i < 1024; ++i)
    {
        ASSERT_EQ(b.out.soundLeft[0][i], a.out.soundLeft[0][i] + 0.25f);
        ASSERT_EQ(b.out.reverbRight[i], a.out.reverbRight[i] + 0.25f);
    }
}

} // namespace
} // namespace sorrelin::test

namespace sorrelin::test
{
namespace
{

TEST(SoundChain, DistanceAlsoRaisesTheReverbSend)
{
    // At Distance 1 % the filter is still off, so only the send changes: (1 + 0.01) x Space.
    auto wet = [](float distancePercent)
    {
        EngineHarness h;
        h.isolate(0);
        h.set(0, ControlId::Space, 50.0f);
        h.set(0, ControlId::Distance, distancePercent);
        h.apply();
        h.noteOn(0);
        h.render(48000);
        return rmsIn(h.out.reverbLeft, 0, 48000);
    };
    // Space is the same in both renders and cancels in the ratio, leaving 1.01 / 1.00.
    EXPECT_NEAR(wet(1.0f) / wet(0.0f), 1.01, 1e-4);
}

} // namespace
} // namespace sorrelin::test

namespace sorrelin::test
{
namespace
{

/** A sound's settings with its chain as given, in engine units (fractions, ms). */
/** One sound's chain over a sub-block, on the engine's kernel table. */
void processSoundChain(SoundChainState& state, const SoundValues& values, float* left, float* right,
                       int n, float sampleRate)
{
    // The job only points at the state, the settings and the audio. The caller keeps them alive,
    // gets the result in the same buffers and passes the same state again for the next block.
    ChainJob job{&state, &values, left, right};
    processSoundChains(kernels(), &job, 1, n, sampleRate);
}

// Drive, Crush and Distance are fractions here, so 0.6 matches the 60 that the harness tests set.
// The remaining controls keep the sound's defaults.
SoundValues chainOf(float drive, float crush, float crushFadeMs, float distance)
{
    auto v = defaultSoundValues(odaiko);
    v[ControlId::Drive] = drive;
    v[ControlId::Crush] = crush;
    v[ControlId::CrushFade] = crushFadeMs;
    v[ControlId::Distance] = distance;
    return v;
}

// The same seed gives the same samples, which makes the tests repeatable; different seeds for left
// and right let a mix-up of channels show.
std::vector<float> noise(std::size_t length, std::int64_t seed, float level)
{
    RandomGenerator random(seed);
    std::vector<float> x(length);
    for (auto& v : x)
        v = level * random.white();
    return x;
}

TEST(SoundChain, CrushFollowsItsClockSampleBySample)
{
    // The crusher as described: every sample moves the clock on, every hold-th captures the
    // input, and the held value is mixed in; while the fade runs, the strength moves on every
    // 16 samples of a sub-block.
    const float sampleRate = 48000.0f;
    // Blocks of 1 restart the 16-sample grid at every sample, and blocks of 37 cut it off after
    // steps at 0, 16 and 32. 256 is the longest sub-block the engine passes on.
    for (const int block : {1, 37, 128, 256})
    {
        const auto values = chainOf(0.0f, 0.6f, 20.0f, 0.0f);
        const std::size_t length = 3000;
        auto left = noise(length, 5, 0.8f);
        auto right = noise(length, 6, 0.8f);
        auto expectedLeft = left;
        auto expectedRight = right;

        SoundChainState state;
        state.reset();
        // Starts the fade at the first sample. The oracle is copied afterwards, so it begins with
        // the same clock and held values as the chain.
        state.samplesSinceHit = 0.0;
        SoundChainState oracle = state;
        // 20 ms are 960 samples, so the 3000 samples cover the fade as well as the steady crush
        // after it.
        const double fadeSamples = 20.0 * 0.001 * sampleRate;
        for (std::size_t at = 0; at < length; at += static_cast<std::size_t>(block))
        {
            const int n = std::min(block, static_cast<int>(length - at));
            processSoundChain(state, values, left.data() + at, right.data() + at, n, sampleRate);

            // Decided once per sub-block from its first sample. A fade that ends inside a
            // sub-block therefore stays on the 16-sample grid to the end of it, with the progress
            // capped at 1.
            const bool fading = fadeSamples > oracle.samplesSinceHit;
            auto settings = crushSettings(0.6f);
            for (int i = 0; i < n; ++i)
            {
                if (fading && i % 16 == 0)
                {
                    // In a sub-block that starts 256 samples after the hit, i = 32 gives 288 / 960
                    // = 0.3 and a strength of 0.3 * 0.6 = 0.18.
                    const double progress =
                        std::min((i + oracle.samplesSinceHit) / fadeSamples, 1.0);
                    settings = crushSettings(static_cast<float>(progress) * 0.6f);
                }
                float& l = expectedLeft[at + static_cast<std::size_t>(i)];
                float& r = expectedRight[at + static_cast<std::size_t>(i)];
                // The hold length grows during the fade while the count runs on, so the count is
                // tested against the current length at each sample.
                if (++oracle.crushCounter >= settings.hold)
                {
                    oracle.crushCounter = 0;
                    oracle.heldLeft = std::round(settings.steps * l) / settings.steps;
                    oracle.heldRight = std::round(settings.steps * r) / settings.steps;
                }
                l += (oracle.heldLeft - l) * settings.mix;
                r += (oracle.heldRight - r) * settings.mix;
            }
            // Moves on only after the whole sub-block, because the progress above adds i to the
            // time at its start.
            oracle.samplesSinceHit += n;
        }
        EXPECT_EQ(left, expectedLeft) << "blocks of " << block;
        EXPECT_EQ(right, expectedRight) << "blocks of " << block;
    }
}

TEST(SoundChain, CrushHoldsAndQuantisesAsItsCurveSays)
{
    // Worked by hand from hold = 1 + trunc(40 c^2), steps = 2^(15 - 14 c^0.7), mix = min(3 c, 1).
    struct Case
    {
        float crush;
        int hold;
        double steps;
        float mix;
    };
    // For 0.5: 40 * 0.25 = 10 gives hold 11, 2^(15 - 14 * 0.6156) gives about 83.4 steps, and 3 *
    // 0.5 is capped at mix 1.
    const Case cases[] = {
        {0.25f, 3, 828.864, 0.75f}, {0.5f, 11, 83.4008, 1.0f}, {0.8f, 26, 8.13743, 1.0f}};
    for (const auto& c : cases)
    {
        // Steep enough that a sample held one step too long or short lands in another step.
        const std::size_t length = 2000;
        std::vector<float> left(length), right(length);
        for (std::size_t i = 0; i < length; ++i)
            left[i] = right[i] = 0.9f * std::sin(0.0314159f * static_cast<float>(i));
        // The chain overwrites its buffers, and the checks below need the clean input.
        const auto input = left;
        SoundChainState state;
        state.reset();
        processSoundChain(state, chainOf(0.0f, c.crush, 0.0f, 0.0f), left.data(), right.data(),
                          static_cast<int>(length), 48000.0f);

        for (std::size_t i = 0; i < length; ++i)
        {
            // What was held, taken back out of the mix with the clean input.
            const double held = (left[i] - (1.0 - c.mix) * input[i]) / c.mix;
            // The first sample after a reset is captured, then every hold-th: with hold 11, sample
            // 25 still carries sample 22.
            const std::size_t captured = i - i % static_cast<std::size_t>(c.hold);
            const double onGrid = held * c.steps;
            ASSERT_NEAR(onGrid, std::round(onGrid), 2.0e-3) << c.crush << " at " << i;
            // Rounding to the nearest step moves a value by half a step at most, which is about
            // 0.061 at 8.137 steps.
            ASSERT_LE(std::abs(held - input[captured]), 0.5 / c.steps + 1.0e-5)
                << c.crush << " at " << i;
        }
    }
}

// Runs identical jobs through the 128-bit kernels and the widest ones this processor has, and
// demands identical bits. Without wider registers both sides would be the same code, so the test
// is skipped.
TEST(SoundChain, BothRegisterWidthsSoundTheSame)
{
    if (widestInstructionSet() < InstructionSet::avx)
        GTEST_SKIP() << "this processor runs the chain on 128-bit registers only";
    const float sampleRate = 48000.0f;
    // From one distant sound to all of them, so that some lanes go unused.
    for (const int sounds : {1, 3, 5, 8})
    {
        for (const int block : {37, 128, 256})
        {
            std::array<SoundValues, numSounds> values{};
            std::array<SoundChainState, numSounds> narrow{};
            std::array<SoundChainState, numSounds> wide{};
            std::vector<std::vector<float>> narrowAudio, wideAudio;
            for (int s = 0; s < sounds; ++s)
            {
                const auto k = static_cast<std::size_t>(s);
                // Neighbouring sounds get different settings: Drive cycles through 0 to 0.6, Crush
                // is on for even sounds only and Distance rises from 0.1. A lane that picked up
                // its neighbour's settings would then change the result.
                values[k] = chainOf(0.2f * static_cast<float>(s % 4), s % 2 == 0 ? 0.3f : 0.0f,
                                    10.0f, 0.1f + 0.1f * static_cast<float>(s));
                narrow[k].reset();
                narrow[k].samplesSinceHit = 0.0;
                wide[k] = narrow[k];
                // Each sound owns two consecutive buffers, left at 2k and right at 2k + 1, with
                // the right one louder.
                for (int c = 0; c < 2; ++c)
                    narrowAudio.push_back(noise(4 * 256, 10 * s + c, 0.05f + 0.3f * c));
            }
            wideAudio = narrowAudio;
            // Only whole blocks are run. With 37 that is 27 blocks or 999 samples, and the last 25
            // stay as they were on both sides.
            for (int at = 0; at + block <= 4 * 256; at += block)
            {
                for (auto [states, audio, set] :
                     {std::tuple{&narrow, &narrowAudio, InstructionSet::sse2},
                      std::tuple{&wide, &wideAudio, widestInstructionSet()}})
                {
                    std::array<ChainJob, numSounds> jobs{};
                    for (int s = 0; s < sounds; ++s)
                    {
                        const auto k = static_cast<std::size_t>(s);
                        jobs[k] = {&(*states)[k], &values[k], (*audio)[2 * k].data() + at,
                                   (*audio)[2 * k + 1].data() + at};
                    }
                    processSoundChains(kernelsOf(set), jobs.data(), sounds, block, sampleRate);
                }
            }
            EXPECT_EQ(narrowAudio, wideAudio) << sounds << " sounds in blocks of " << block;
        }
    }
}

} // namespace
} // namespace sorrelin::test

namespace sorrelin::test
{
namespace
{

TEST(SoundChain, DriveThenDistanceFollowTheirSampleBySampleSteps)
{
    // Drive shapes each sub-block as a whole (its series where the whole block stays small
    // enough), then Distance low-passes it at 20 kHz / 2^(3 Distance), one textbook step a
    // sample.
    const float sampleRate = 48000.0f;
    const float drive = 0.5f;
    const float distance = 0.4f;
    for (const float level : {0.002f, 0.8f})
    {
        for (const int block : {37, 128})
        {
            // These settings give k = 5, an output scale of 1.25 / sqrt(5) = 0.559 and a cutoff of
            // 20 kHz / 2^1.2, about 8706 Hz. Crush is 0, so it takes no part.
            const auto values = chainOf(drive, 0.0f, 0.0f, distance);
            const std::size_t length = 2000;
            auto left = noise(length, 7, level);
            auto right = noise(length, 8, level);
            auto expectedLeft = left;
            auto expectedRight = right;

            SoundChainState state;
            state.reset();
            // One filter per channel, set up once outside the block loop so that its memory runs
            // on across blocks as the chain's does.
            std::array<SvfCoefficients, 2> filters{};
            for (auto& f : filters)
                setSvf(f, 20000.0f * std::pow(2.0f, -3.0f * distance), sampleRate, 0.707f);
            const float k = 8.0f * drive + 1.0f;
            for (std::size_t at = 0; at < length; at += static_cast<std::size_t>(block))
            {
                const int n = std::min(block, static_cast<int>(length - at));
                processSoundChain(state, values, left.data() + at, right.data() + at, n,
                                  sampleRate);
                for (std::size_t c = 0; c < 2; ++c)
                {
                    float* x = (c == 0 ? expectedLeft : expectedRight).data() + at;
                    // Must get the same n as the chain, since the choice between the series and
                    // the full curve depends on the whole block.
                    fastmath::scaledTanhInPlace(x, n, k, 1.25f / std::sqrt(k));
                    for (int i = 0; i < n; ++i)
                        x[i] = oracle::stepSvf(filters[c], x[i]).lowPass;
                }
            }
            EXPECT_EQ(left, expectedLeft) << "level " << level << ", blocks of " << block;
            EXPECT_EQ(right, expectedRight) << "level " << level << ", blocks of " << block;
        }
    }
}

} // namespace
} // namespace sorrelin::test
