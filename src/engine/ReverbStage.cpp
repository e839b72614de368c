#include "engine/ReverbStage.h"

#include "engine/FastBlocks.h"

#include <algorithm>
#include <cmath>

namespace sorrelin
{
namespace
{

// juce::Reverb never decays to zero: its anti-denormal rounding leaves a limit cycle near
// -115 dB. Below -100 dB, under the level at which the engine reports silence, the tail is
// cleared instead, which also lets an idle reverb skip its delay lines.
constexpr float inaudibleTail = 1.0e-5f;
constexpr float dormancySeconds = 0.1f;   // longer than any of the reverb's delay lines
constexpr float smoothingSeconds = 0.02f; // longer than the reverb's own parameter glide

/** out += level * in over a buffer (a loop the compiler vectorises); returns the largest
    magnitude in `in`. */
float addScaledFindingPeak(float* __restrict out, const float* __restrict in, float level, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] += level * in[i];
    return fastmath::peakMagnitude(in, n);
}

bool sameParameters(const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b)
{
    return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel &&
           a.dryLevel == b.dryLevel && a.width == b.width && a.freezeMode == b.freezeMode;
}

} // namespace

ReverbStage::ReverbStage()
{
    prepare(48000.0f);
}

void ReverbStage::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    reverb.setSampleRate(static_cast<double>(sampleRate));
    openFactor = std::exp(-1.0f / (0.001f * sampleRate));
    closeFactor = std::exp(-1.0f / (0.03f * sampleRate));
    reset();
}

void ReverbStage::reset()
{
    reverb.reset();
    gain = 1.0f;
    peak = 0.0f;
    hold = 0;
    dormant = true;
    quietSamples = 0;
}

void ReverbStage::holdGate(float milliseconds)
{
    hold = std::max(hold, static_cast<int>(milliseconds * 0.001f * sampleRate));
}

void ReverbStage::applyParameters(float size)
{
    juce::Reverb::Parameters p;
    p.roomSize = roomSizeFor(size);
    p.damping = 0.45f;
    p.wetLevel = 0.33f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    if (sameParameters(p, applied))
        return;
    applied = p;
    reverb.setParameters(p);
    settleSamples = static_cast<int>(smoothingSeconds * sampleRate) + 1;
}

float ReverbStage::nextGateGain(bool gateOn)
{
    float target = 1.0f;
    if (gateOn && hold <= 0)
        target = 0.0f;
    else if (hold > 0)
        --hold;

    const float factor = target > gain ? openFactor : closeFactor;
    gain = (gain - target) * factor + target;
    return gain;
}

void ReverbStage::advanceGate(int numSamples, bool gateOn)
{
    // Fully open and held (or no gate at all), or fully closed: only the hold clock moves.
    if (gain == 1.0f && (!gateOn || hold >= numSamples))
    {
        hold = std::max(0, hold - numSamples);
        return;
    }
    if (gain == 0.0f && gateOn && hold <= 0)
        return;
    for (int i = 0; i < numSamples; ++i)
        nextGateGain(gateOn);
}

void ReverbStage::trackSilence(const float* wetLeft, const float* wetRight, int numSamples,
                               bool sendsSilent)
{
    if (!sendsSilent)
    {
        dormant = false;
        quietSamples = 0;
        return;
    }
    if (std::max(fastmath::peakMagnitude(wetLeft, numSamples),
                 fastmath::peakMagnitude(wetRight, numSamples)) >= inaudibleTail)
    {
        quietSamples = 0;
        return;
    }
    quietSamples += numSamples;
    if (quietSamples >= static_cast<int>(dormancySeconds * sampleRate))
    {
        reverb.reset();
        dormant = true;
    }
}

void ReverbStage::process(float* sendLeft, float* sendRight, int numSamples, float* outLeft,
                          float* outRight, float size, float gateMs, float returnLevel,
                          bool sendsSilent)
{
    applyParameters(size);
    const bool gateOn = gateMs >= 1.0f;

    if (sendsSilent && dormant && settleSamples <= 0)
    {
        // A cleared reverb fed silence returns exact silence.
        advanceGate(numSamples, gateOn);
        peak = 0.0f;
        return;
    }

    settleSamples -= numSamples;
    reverb.processStereo(sendLeft, sendRight, numSamples);
    trackSilence(sendLeft, sendRight, numSamples, sendsSilent);

    float loudest = 0.0f;
    if (gain == 1.0f && (!gateOn || hold >= numSamples))
    {
        // The gate stays fully open over the whole block. Scaling by a fixed level keeps the
        // order of magnitudes, so the loudest return is the level times the loudest send.
        hold = std::max(0, hold - numSamples);
        const float loudestLeft = addScaledFindingPeak(outLeft, sendLeft, returnLevel, numSamples);
        const float loudestRight =
            addScaledFindingPeak(outRight, sendRight, returnLevel, numSamples);
        peak = std::abs(returnLevel) * std::max(loudestLeft, loudestRight);
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = nextGateGain(gateOn);
        const float l = g * returnLevel * sendLeft[i];
        const float r = g * returnLevel * sendRight[i];
        outLeft[i] += l;
        outRight[i] += r;
        loudest = std::max(loudest, std::max(std::abs(l), std::abs(r)));
    }
    peak = loudest;
}

} // namespace sorrelin
