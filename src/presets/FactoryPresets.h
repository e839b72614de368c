#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace sorrelin
{

/** One parameter value in the parameter's own units (choice index for choices). */
struct PresetValue
{
    juce::String parameterId;
    float value = 0.0f;
};

/** A factory preset: every parameter at its default except the listed ones. */
struct FactoryPreset
{
    juce::String name;
    std::vector<PresetValue> values;
};

std::vector<FactoryPreset> buildFactoryPresets();

} // namespace sorrelin
