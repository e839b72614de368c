#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace sorrelin
{

/** A float parameter that reads typed text with its own reader, and moves in steps of its
    range's interval.

    Text that holds no value leaves the parameter where it is: a host's value field or the
    editor's box given "abc" keeps the sound, where the framework's float parameter would read 0
    and jump there.

    The framework's float parameter reports itself as continuous whatever its interval; on a
    linear range this one tells hosts how many steps there are, and the VST3 wrapper passes the
    count on as the parameter's step count. A host spaces a VST3 parameter's steps evenly over
    its normalised range, which on a skewed range (Tune, decays) would skip some of the plug-in's
    values and repeat others: those stay continuous to hosts, and the plug-in snaps what it gets
    to its steps. JUCE's LV2 wrapper can only express steps as a list of named values, one per
    step, which would turn a percent control into a drop-down menu, so there every float stays
    continuous. Hosts see the same parameter otherwise: same id, range, texts and saved values. */
class TypedFloatParameter final : public juce::AudioParameterFloat
{
public:
    using Reader = std::function<std::optional<float>(const juce::String&)>;

    TypedFloatParameter(const juce::ParameterID& id, const juce::String& parameterName,
                        juce::NormalisableRange<float> valueRange, float defaultValue,
                        const juce::AudioParameterFloatAttributes& attributes, Reader textReader)
        : juce::AudioParameterFloat(id, parameterName, valueRange, defaultValue, attributes)
        , reader(std::move(textReader))
    {
    }

    bool isDiscrete() const override { return tellsItsSteps(); }

    // Rounded, so that a range of 30 in steps of 0.1 counts 301 values however 0.1 rounds.
    int getNumSteps() const override
    {
        const auto& r = getNormalisableRange();
        return tellsItsSteps() ? juce::roundToInt((r.end - r.start) / r.interval) + 1
                               : juce::AudioProcessor::getDefaultNumParameterSteps();
    }

private:
    bool tellsItsSteps() const
    {
        return getNormalisableRange().skew == 1.0f &&
               juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_LV2;
    }

    float getValueForText(const juce::String& text) const override
    {
        const auto typed = reader(text);
        return convertTo0to1(typed.value_or(get())); // clamped to the range
    }

    const Reader reader;
};

} // namespace sorrelin
