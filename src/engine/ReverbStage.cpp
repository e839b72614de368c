#include "engine/ReverbStage.h"

#include <cmath>

namespace sorrelin
{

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
}

void ReverbStage::holdGate(float milliseconds)
{
    hold = std::max(hold, static_cast<int>(milliseconds * 0.001f * sampleRate));
}

void ReverbStage::process(float* sendLeft, float* sendRight, int numSamples, float* outLeft,
                          float* outRight, float size, float gateMs, float returnLevel)
{
    juce::Reverb::Parameters p;
    p.roomSize = 0.3f + 0.68f * size;
    p.damping = 0.45f;
    p.wetLevel = 0.33f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    reverb.setParameters(p);
    reverb.processStereo(sendLeft, sendRight, numSamples);

    const bool gateOn = gateMs >= 1.0f;
    float loudest = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        float target = 1.0f;
        if (gateOn && hold <= 0)
            target = 0.0f;
        else if (hold > 0)
            --hold;

        const float factor = target > gain ? openFactor : closeFactor;
        gain = (gain - target) * factor + target;

        const float l = gain * returnLevel * sendLeft[i];
        const float r = gain * returnLevel * sendRight[i];
        outLeft[i] += l;
        outRight[i] += r;
        loudest = std::max(loudest, std::max(std::abs(l), std::abs(r)));
    }
    peak = loudest;
}

} // namespace sorrelin
