#pragma once

#include "kit/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace sorrelin
{

/** The tree's parameter with this id, or null when there is none (a control shown for a
    parameter that does not exist stays unbound instead of failing). */
inline juce::RangedAudioParameter* findParameter(juce::AudioProcessorValueTreeState& parameters,
                                                 ParamId id)
{
    return id == nullptr ? nullptr : parameters.getParameter(id);
}

} // namespace sorrelin
