#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace sorrelin
{

/** A float parameter that reads typed text with its own reader. Text that holds no value leaves
    the parameter where it is: a host's value field or the editor's box given "abc" keeps the
    sound, where the framework's float parameter would read 0 and jump there. */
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

private:
    float getValueForText(const juce::String& text) const override
    {
        const auto typed = reader(text);
        return convertTo0to1(typed.value_or(get())); // clamped to the range
    }

    const Reader reader;
};

} // namespace sorrelin
