#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace sorrelin
{

/** A switch that reports exactly 0 or 1. JUCE's bool parameter keeps whatever normalised value a
    host writes (0.76 from an automation ramp across it, say) and hands it back while acting on it
    as "on"; a state restore then skips the switch, since its on/off state did not change, and the
    host keeps seeing 0.76. This one reports the state it acts on. Hosts see the same parameter:
    same id, steps, flags and texts, and the state stores 0 or 1 as before. */
class SwitchParameter final : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    // The framework's setter cannot be reached from here, so the stored value is read through
    // the state it stands for; everything else reads it through this or through get().
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};

} // namespace sorrelin
