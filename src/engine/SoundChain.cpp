#include "engine/SoundChain.h"

#include "engine/FastBlocks.h"
#include "engine/Kernels.h"
#include "engine/SoundChainKernel.h"

#include <cmath>

namespace sorrelin
{

namespace
{

constexpr float driveThreshold = 0.001f;
// Processing, advanceRestingChain and chainIsResting all compare with this, so they agree on
// whether the crusher is in the path.
constexpr float crushThreshold = 0.001f;
constexpr float distanceThreshold = 0.01f;
// applyCrush and advanceRestingChain must both step the fade by this stride, or the crush clock
// would land elsewhere after a silence.
constexpr int fadeStride = 16;

float crushCapture(float x, float steps)
{
    // With 2 steps, 0.3 becomes round(0.6) / 2 = 0.5, while 0.2 becomes 0.
    return std::round(steps * x) / steps;
}

void applyDrive(const Kernels& on, float* left, float* right, int n, float drive)
{
    const float k = 8.0f * drive + 1.0f;
    const float makeUp = 1.25f / std::sqrt(k);
    on.scaledTanhInPlace(left, n, k, makeUp);
    on.scaledTanhInPlace(right, n, k, makeUp);
}

/** The Crush Fade length in samples, and whether it is still running. */
struct CrushFade
{
    double samples = 0.0;
    bool running = false;
};

CrushFade crushFade(const SoundChainState& state, const SoundValues& values, float sampleRate)
{
    const double samples =
        static_cast<double>(values[ControlId::CrushFade]) * 0.001 * static_cast<double>(sampleRate);
    // Requiring at least one sample keeps fadedSettings from dividing by zero. A 50 ms fade at 48
    // kHz lasts 2400 samples.
    return {samples, samples >= 1.0 && samples > state.samplesSinceHit};
}

CrushSettings fadedSettings(const SoundChainState& state, const CrushFade& fade, int i, float crush)
{
    // Strength grows from nothing at the hit to the full setting: 600 samples into a 2400-sample
    // fade it is a quarter. The cap matters because running is decided once per sub-block, which
    // can outlast the fade.
    const double progress = std::min((i + state.samplesSinceHit) / fade.samples, 1.0);
    return crushSettings(static_cast<float>(progress) * crush);
}

/** The held values of one stretch at one setting: the crush clock captures a sample every
    hold samples, and every sample of the stretch learns the value held there. The held
    buffers have room for a register past the stretch. */
void holdCrushed(SoundChainState& state, const CrushSettings& settings, const float* left,
                 const float* right, float* heldLeft, float* heldRight, int n)
{
    for (int i = 0; i < n;)
    {
        // The counter holds the samples since the last capture. With a hold of 4 and a counter of
        // 0, three samples repeat the held value and the fourth is captured. The max covers a
        // counter already past the hold, as after a reset or when the hold shrinks.
        const int capture = std::min(n, i + std::max(0, settings.hold - state.crushCounter - 1));
        // Whole registers, past the run's end into the next run or the spare room after the
        // stretch.
        const simd::floats holdingLeft(state.heldLeft);
        const simd::floats holdingRight(state.heldRight);
        for (int k = i; k < capture; k += simd::floatLanes)
        {
            holdingLeft.store_unaligned(heldLeft + k);
            holdingRight.store_unaligned(heldRight + k);
        }
        // Counted even when the stretch ends before a capture, so a hold carries on across
        // stretches and sub-blocks.
        state.crushCounter += capture - i;
        i = capture;
        if (i == n)
            break;
        state.crushCounter = 0;
        state.heldLeft = crushCapture(left[i], settings.steps);
        state.heldRight = crushCapture(right[i], settings.steps);
        heldLeft[i] = state.heldLeft;
        heldRight[i] = state.heldRight;
        ++i;
    }
}

/** x + (held - x) * mix over a stretch, in place (a loop the compiler vectorises). */
void mixCrushed(float* __restrict x, const float* __restrict held, int n, float mix)
{
    for (int i = 0; i < n; ++i)
        x[i] += (held[i] - x[i]) * mix;
}

void applyCrush(SoundChainState& state, const CrushFade& fade, float* left, float* right, int n,
                float crush)
{
    // A stretch per setting: while the fade runs, the setting moves on every fadeStride samples.
    constexpr int stretch = 256;
    std::array<float, stretch + simd::floatLanes> heldLeft;
    std::array<float, stretch + simd::floatLanes> heldRight;
    const auto steady = crushSettings(crush);
    const int step = fade.running ? fadeStride : stretch;
    for (int i = 0; i < n; i += step)
    {
        // samplesSinceHit stays at the sub-block's start throughout this loop, so i alone moves
        // the fade on; the caller advances it afterwards.
        const auto settings = fade.running ? fadedSettings(state, fade, i, crush) : steady;
        const int m = std::min(step, n - i);
        holdCrushed(state, settings, left + i, right + i, heldLeft.data(), heldRight.data(), m);
        mixCrushed(left + i, heldLeft.data(), m, settings.mix);
        mixCrushed(right + i, heldRight.data(), m, settings.mix);
    }
}

/** The crush clock over n samples of silence, where every capture holds 0. */
int advanceCrushCounter(int counter, int n, int hold)
{
    if (counter + n < hold)
        return counter + n;
    // Samples up to and including the next capture; the remainder then wraps every hold samples.
    // With hold 11, counter 4 and n 64, the capture takes 7 samples and 57 % 11 leaves 2.
    const int untilCapture = std::max(1, hold - counter);
    return (n - untilCapture) % hold;
}

float distanceCutoff(float distance)
{
    // Falls three octaves over the range: 20 kHz at 0, about 7071 Hz at 0.5 and 2500 Hz at 1.
    return 20000.0f * std::pow(2.0f, -3.0f * distance);
}

void setDistanceFilters(SoundChainState& state, float distance, float sampleRate)
{
    // Worked out again only when the setting moves; the filters keep their states either way.
    if (distance == state.filtersDistance && sampleRate == state.filtersRate)
        return;
    auto& [left, right] = state.distanceFilters;
    setSvf(left, distanceCutoff(distance), sampleRate, 0.707f);
    right = {left.k, left.a1, left.a2, left.a3, right.ic1eq, right.ic2eq};
    state.filtersDistance = distance;
    state.filtersRate = sampleRate;
}

} // namespace

CrushSettings crushSettings(float strength)
{
    // At strength 0.5 this gives a hold of 11 samples, about 83 steps and a full mix, which is
    // reached from one third upwards.
    return {1 + static_cast<int>(40.0f * strength * strength),
            std::pow(2.0f, 15.0f - 14.0f * std::pow(strength, 0.7f)),
            std::min(3.0f * strength, 1.0f)};
}

void processSoundChains(const Kernels& on, ChainJob* jobs, int count, int n, float sampleRate)
{
    DistanceFilters distant;
    distant.n = n;
    for (int j = 0; j < count; ++j)
    {
        auto& job = jobs[j];
        const auto& values = *job.values;
        const float drive = values[ControlId::Drive];
        if (drive > driveThreshold)
            applyDrive(on, job.left, job.right, n, drive);
        const float crush = values[ControlId::Crush];
        if (crush > crushThreshold)
            applyCrush(*job.state, crushFade(*job.state, values, sampleRate), job.left, job.right,
                       n, crush);
        job.state->samplesSinceHit += n;

        const float distance = values[ControlId::Distance];
        if (distance > distanceThreshold && distant.count < DistanceFilters::capacity)
        {
            setDistanceFilters(*job.state, distance, sampleRate);
            auto& [filterLeft, filterRight] = job.state->distanceFilters;
            distant.add(filterLeft, job.left);
            distant.add(filterRight, job.right);
        }
    }
    if (distant.count == 0)
        return;
    on.distanceFilters(distant);
}

void advanceRestingChain(SoundChainState& state, const SoundValues& values, int n, float sampleRate)
{
    const float crush = values[ControlId::Crush];
    if (crush > crushThreshold)
    {
        // A stretch per setting, as applyCrush takes them.
        const auto fade = crushFade(state, values, sampleRate);
        const int step = fade.running ? fadeStride : n;
        for (int i = 0; i < n; i += step)
        {
            const auto settings =
                fade.running ? fadedSettings(state, fade, i, crush) : crushSettings(crush);
            state.crushCounter =
                advanceCrushCounter(state.crushCounter, std::min(step, n - i), settings.hold);
        }
    }
    state.samplesSinceHit += n;
}

bool chainIsResting(SoundChainState& state, const SoundValues& values)
{
    // Drive needs no check, as it keeps no memory and tanh of 0 is 0.
    const bool crushHoldsNothing = values[ControlId::Crush] <= crushThreshold ||
                                   (state.heldLeft == 0.0f && state.heldRight == 0.0f);
    if (!crushHoldsNothing)
        return false;
    if (values[ControlId::Distance] <= distanceThreshold)
        return true;
    auto& [filterLeft, filterRight] = state.distanceFilters;
    // Both filters are tested before combining the results, so a settled channel is cleared even
    // while the other still rings.
    const bool leftSettled = settleSvf(filterLeft);
    return settleSvf(filterRight) && leftSettled;
}

} // namespace sorrelin
