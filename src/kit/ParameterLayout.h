#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace sorrelin
{

inline constexpr int numParameters = 172;

/** The 172 host parameters in host order: each sound's own controls, its fourteen shared
    controls, then the globals. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace sorrelin
