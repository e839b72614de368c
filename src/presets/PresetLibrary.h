#pragma once

#include "presets/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

namespace sorrelin
{

/** The preset files on disk: a folder tree per user, the factory presets in its "Factory"
    folder, and the name of the current preset. Used from the message thread. */
class PresetLibrary
{
public:
    PresetLibrary(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                  juce::String productName, juce::String extension);

    /** The preset folder, created when missing. */
    juce::File presetFolder() const;

    juce::StringArray listPresets() const;
    juce::StringArray listFolders() const;

    bool loadPreset(const juce::String& name);
    /** True when the file was written; the current name changes only then. */
    bool savePreset(const juce::String& name);
    bool deletePreset(const juce::String& name);
    void resetToInit();
    void nextPreset();
    void previousPreset();
    void writeFactoryPresets(const std::vector<FactoryPreset>& table, int version);

    juce::String getCurrentName() const;
    void setCurrentName(const juce::String& name);

private:
    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    juce::String productName;
    juce::String extension;

    mutable std::mutex nameLock; // the audio thread never touches the name
    juce::String currentName{"Init"};
};

} // namespace sorrelin
