/*
 * Copies the processor's parameter values and the current preset name into a SoundSetting and puts
 * such a copy back. Values are matched to parameters by position alone, so a setting fits only the
 * parameter list it was captured from. A separate comparison decides whether two values of one
 * parameter differ enough to matter.
 */
#include "presets/SoundSetting.h"

#include "presets/PresetLibrary.h"

#include <cmath>

namespace sorrelin
{

SoundSetting captureSetting(const juce::AudioProcessor& processor, const PresetLibrary& library)
{
    SoundSetting setting;
    const auto& parameters = processor.getParameters();
    setting.values.reserve(static_cast<std::size_t>(parameters.size()));
    for (const auto* parameter : parameters)
        setting.values.push_back(parameter->getValue());
    setting.presetName = library.getCurrentName();
    return setting;
}

void applySetting(juce::AudioProcessor& processor, PresetLibrary& library,
                  const SoundSetting& setting)
{
    const auto& parameters = processor.getParameters();
    if (setting.values.size() != static_cast<std::size_t>(parameters.size()))
        return;
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        const float value = setting.values[static_cast<std::size_t>(i)];
        // Equal values are skipped, so the host sees gestures only for parameters that really
        // move.
        if (parameter->getValue() == value)
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(value);
        parameter->endChangeGesture();
    }
    library.setCurrentName(setting.presetName);
}

bool differsAudibly(const juce::AudioProcessorParameter& parameter, float a, float b)
{
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(&parameter))
    {
        const auto& range = ranged->getNormalisableRange();
        // Both sides as the parameter would hold them, so a file's unsnapped value matches.
        const float x = range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, a));
        const float y = range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, b));
        // The tolerance grows with the range: a parameter running from 0 to 10 counts as changed
        // only beyond 0.001.
        return std::abs(x - y) > 1.0e-4f * (range.end - range.start);
    }
    return std::abs(a - b) > 1.0e-6f;
}

} // namespace sorrelin
