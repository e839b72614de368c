#pragma once

#include "presets/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <vector>

namespace sorrelin
{

/** The preset files on disk: a folder tree per user, the factory presets in its "Factory"
    folder, and the name of the current preset. Used from the message thread, except the
    current name, which host state calls may also read and replace from their own thread. */
class PresetLibrary
{
public:
    PresetLibrary(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                  juce::String productName, juce::String extension);

    /** The user's product folder (application data, then "Pelloran", then the product name),
        created with its "Presets" folder when missing. An invalid File when the system reports
        no usable application-data folder or the folders cannot be made. */
    juce::File productFolder() const;

    /** The preset folder, created when missing; an invalid File when it cannot be had. */
    juce::File presetFolder() const;

    /** True for a name that stays inside the preset folder: "/"-separated levels, none of them
        empty, "." or "..", and no backslash. Names come from typed text and host projects. */
    static bool isSafePresetName(const juce::String& name);

    /** The file of a preset name, or an invalid File when the name is refused. */
    juce::File presetFile(const juce::String& name) const;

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
    /** True for a preset of the factory table, which every start writes back when missing. */
    bool isFactoryPreset(const juce::String& name) const;

    juce::String getCurrentName() const;
    void setCurrentName(const juce::String& name);

    /** True when any parameter differs from the current preset as it was loaded or saved here
        (or, for a name a host restored, as its file or "Init" holds it). A preset whose file
        cannot be read counts as unedited: there is nothing to compare with. Message thread. */
    bool isEdited();

    /** The current name after resetToInit. */
    static constexpr const char* initPresetName = "Init";
    /** The name under which a factory preset of the table is loaded and shown. */
    static juce::String factoryPresetName(const juce::String& tableName);

private:
    /** A preset file's tree as loading applies it; invalid when it cannot be read. */
    juce::ValueTree readPresetTree(const juce::String& name) const;
    /** What the parameters hold after loading the name, normalised; empty when unreadable. */
    std::vector<float> valuesOfPreset(const juce::String& name) const;
    void takeCurrentValuesAsReference(const juce::String& name);
    /** The parameter tree with every parameter at its default value. */
    juce::ValueTree defaultStateTree() const;
    bool isCurrentFactoryFile(const juce::File& file, int version) const;

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    juce::String productName;
    juce::String extension;
    // Taken once: host restores replace the tree object itself from other threads.
    juce::Identifier stateType;

    mutable std::mutex nameLock; // the audio thread never touches the name
    juce::String currentName{"Init"};

    juce::StringArray factoryNames; // as "Factory/..." names

    // What the edited mark compares with; message thread only.
    juce::String referenceName;
    std::vector<float> referenceValues;
    bool hasReference = false;
};

} // namespace sorrelin
