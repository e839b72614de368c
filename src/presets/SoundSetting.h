#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace sorrelin
{

class PresetLibrary;

/** Everything the instrument sounds like at one moment: every parameter's normalised value, in
    the processor's order, and the name of the preset it came from. The note map is not part of
    it: a song's MIDI is laid out against the notes, whatever the sound. */
struct SoundSetting
{
    std::vector<float> values;
    juce::String presetName;

    bool operator==(const SoundSetting&) const = default;
};

SoundSetting captureSetting(const juce::AudioProcessor& processor, const PresetLibrary& library);

/** Moves every parameter that differs to the setting's value, each as one complete gesture so a
    host records it, and takes the setting's preset name. A setting of another shape (none) is
    ignored. */
void applySetting(juce::AudioProcessor& processor, PresetLibrary& library,
                  const SoundSetting& setting);

/** True when the two values of one parameter are further apart than its display shows. */
bool differsAudibly(const juce::AudioProcessorParameter& parameter, float a, float b);

} // namespace sorrelin
