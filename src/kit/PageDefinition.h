/*
 * Plain data for a page of controls, nested as rows of sections, sections of controls and, for a
 * slider with targets, a list of further parameters.
 */
#pragma once

#include "kit/ParameterIds.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sorrelin
{

enum class ControlKind : std::int32_t
{
    Slider = 0,
    Choice = 1,
    Toggle = 2,
    SliderWithTargets = 3
};

struct ControlTarget
{
    ParamId paramId = nullptr;
    juce::String label;
};

struct ControlDefinition
{
    ControlKind kind = ControlKind::Slider;
    ParamId paramId = nullptr;
    juce::String label;
    juce::String tooltip;
    // Used with SliderWithTargets; buildSoundPage() leaves it empty for a sound's own controls.
    std::vector<ControlTarget> targets;
};

struct PageSection
{
    juce::String title;
    std::vector<ControlDefinition> controls;
};

struct PageDefinition
{
    std::vector<std::vector<PageSection>> rows;
};

} // namespace sorrelin
