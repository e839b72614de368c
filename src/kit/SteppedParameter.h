#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace sorrelin
{

/** A float parameter on a linear range that moves in steps of its interval and tells hosts how
    many there are; JUCE's float parameter reports itself as continuous whatever its interval. The
   VST3 wrapper passes the count on as the parameter's step count. JUCE's LV2 wrapper can only
    express steps as a list of named values, one per step, which would turn Tune or a percent
    control into a drop-down menu, so there the parameter stays continuous. Hosts see the same
    parameter otherwise: same id, range, texts and saved values. */
class SteppedParameter final : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

    bool isDiscrete() const override
    {
        return juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_LV2;
    }

    // Rounded, so that a range of 30 in steps of 0.1 counts 301 values however 0.1 rounds.
    int getNumSteps() const override
    {
        const auto& r = getNormalisableRange();
        return juce::roundToInt((r.end - r.start) / r.interval) + 1;
    }
};

} // namespace sorrelin
