#include "engine/SoundChain.h"

#include "engine/FastBlocks.h"

#include <cmath>

namespace sorrelin
{
namespace
{

constexpr float driveThreshold = 0.001f;
constexpr float crushThreshold = 0.001f;
constexpr float distanceThreshold = 0.01f;
constexpr int fadeStride = 16;

float crushCapture(float x, float steps)
{
    return std::round(steps * x) / steps;
}

void applyDrive(float* __restrict left, float* __restrict right, int n, float drive)
{
    const float k = 8.0f * drive + 1.0f;
    const float makeUp = 1.25f / std::sqrt(k);
    for (auto* channel : {left, right})
    {
        for (int i = 0; i < n; ++i)
            channel[i] *= k;
        fastmath::tanhInPlace(channel, n);
        for (int i = 0; i < n; ++i)
            channel[i] *= makeUp;
    }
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
    return {samples, samples >= 1.0 && samples > state.samplesSinceHit};
}

CrushSettings fadedSettings(const SoundChainState& state, const CrushFade& fade, int i, float crush)
{
    const double progress = std::min((i + state.samplesSinceHit) / fade.samples, 1.0);
    return crushSettings(static_cast<float>(progress) * crush);
}

void applyCrush(SoundChainState& state, const CrushFade& fade, float* __restrict left,
                float* __restrict right, int n, float crush)
{
    auto settings = crushSettings(crush);
    for (int i = 0; i < n; ++i)
    {
        if (fade.running && i % fadeStride == 0)
            settings = fadedSettings(state, fade, i, crush);
        if (++state.crushCounter >= settings.hold)
        {
            state.crushCounter = 0;
            state.heldLeft = crushCapture(left[i], settings.steps);
            state.heldRight = crushCapture(right[i], settings.steps);
        }
        left[i] += (state.heldLeft - left[i]) * settings.mix;
        right[i] += (state.heldRight - right[i]) * settings.mix;
    }
}

/** The crush clock over n samples of silence, where every capture holds 0. */
int advanceCrushCounter(int counter, int n, int hold)
{
    if (counter + n < hold)
        return counter + n;
    const int untilCapture = std::max(1, hold - counter);
    return (n - untilCapture) % hold;
}

float distanceCutoff(float distance)
{
    return 20000.0f * std::pow(2.0f, -3.0f * distance);
}

void setDistanceFilters(SoundChainState& state, float distance, float sampleRate)
{
    for (auto& f : state.distanceFilters)
        setSvf(f, distanceCutoff(distance), sampleRate, 0.707f);
}

/** Two sounds' distance filters, four independent filters stepped together. */
void runDistancePair(ChainJob& a, ChainJob& b, int n)
{
    auto& [al, ar] = a.state->distanceFilters;
    auto& [bl, br] = b.state->distanceFilters;
    float* __restrict aLeft = a.left;
    float* __restrict aRight = a.right;
    float* __restrict bLeft = b.left;
    float* __restrict bRight = b.right;
    for (int i = 0; i < n; ++i)
    {
        aLeft[i] = stepSvf(al, aLeft[i]).lowPass;
        aRight[i] = stepSvf(ar, aRight[i]).lowPass;
        bLeft[i] = stepSvf(bl, bLeft[i]).lowPass;
        bRight[i] = stepSvf(br, bRight[i]).lowPass;
    }
}

void applyDistance(SoundChainState& state, float* __restrict left, float* __restrict right, int n,
                   float distance, float sampleRate)
{
    const float cutoff = distanceCutoff(distance);
    auto& [filterLeft, filterRight] = state.distanceFilters;
    setSvf(filterLeft, cutoff, sampleRate, 0.707f);
    setSvf(filterRight, cutoff, sampleRate, 0.707f);
    for (int i = 0; i < n; ++i)
    {
        left[i] = stepSvf(filterLeft, left[i]).lowPass;
        right[i] = stepSvf(filterRight, right[i]).lowPass;
    }
}

} // namespace

void SoundChainState::reset()
{
    for (auto& f : distanceFilters)
    {
        f.ic1eq = 0.0f;
        f.ic2eq = 0.0f;
    }
    crushCounter = 1048576;
    heldLeft = 0.0f;
    heldRight = 0.0f;
    samplesSinceHit = 1.0e9;
}

CrushSettings crushSettings(float strength)
{
    return {1 + static_cast<int>(40.0f * strength * strength),
            std::pow(2.0f, 15.0f - 14.0f * std::pow(strength, 0.7f)),
            std::min(3.0f * strength, 1.0f)};
}

void processSoundChain(SoundChainState& state, const SoundValues& values, float* left, float* right,
                       int n, float sampleRate)
{
    ChainJob job{&state, &values, left, right};
    processSoundChains(&job, 1, n, sampleRate);
}

void processSoundChains(ChainJob* jobs, int count, int n, float sampleRate)
{
    ChainJob* distant[numSounds] = {};
    int distantCount = 0;
    for (int j = 0; j < count; ++j)
    {
        auto& job = jobs[j];
        const auto& values = *job.values;
        const float drive = values[ControlId::Drive];
        if (drive > driveThreshold)
            applyDrive(job.left, job.right, n, drive);
        const float crush = values[ControlId::Crush];
        if (crush > crushThreshold)
            applyCrush(*job.state, crushFade(*job.state, values, sampleRate), job.left, job.right,
                       n, crush);
        job.state->samplesSinceHit += n;

        const float distance = values[ControlId::Distance];
        if (distance > distanceThreshold && distantCount < numSounds)
        {
            setDistanceFilters(*job.state, distance, sampleRate);
            distant[distantCount++] = &job;
        }
    }
    int d = 0;
    for (; d + 1 < distantCount; d += 2)
        runDistancePair(*distant[d], *distant[d + 1], n);
    if (d < distantCount)
    {
        auto& job = *distant[d];
        applyDistance(*job.state, job.left, job.right, n, (*job.values)[ControlId::Distance],
                      sampleRate);
    }
}

void advanceRestingChain(SoundChainState& state, const SoundValues& values, int n, float sampleRate)
{
    const float crush = values[ControlId::Crush];
    if (crush > crushThreshold)
    {
        const auto fade = crushFade(state, values, sampleRate);
        if (!fade.running)
        {
            state.crushCounter =
                advanceCrushCounter(state.crushCounter, n, crushSettings(crush).hold);
        }
        else
        {
            for (int i = 0; i < n; i += fadeStride)
                state.crushCounter =
                    advanceCrushCounter(state.crushCounter, std::min(fadeStride, n - i),
                                        fadedSettings(state, fade, i, crush).hold);
        }
    }
    state.samplesSinceHit += n;
}

bool chainIsResting(SoundChainState& state, const SoundValues& values)
{
    const bool crushHoldsNothing = values[ControlId::Crush] <= crushThreshold ||
                                   (state.heldLeft == 0.0f && state.heldRight == 0.0f);
    if (!crushHoldsNothing)
        return false;
    if (values[ControlId::Distance] <= distanceThreshold)
        return true;
    auto& [filterLeft, filterRight] = state.distanceFilters;
    const bool leftSettled = settleSvf(filterLeft);
    return settleSvf(filterRight) && leftSettled;
}

} // namespace sorrelin
