#include "presets/PresetLibrary.h"

namespace sorrelin
{

PresetLibrary::PresetLibrary(juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& s,
                             juce::String product, juce::String ext)
    : processor(p)
    , state(s)
    , productName(std::move(product))
    , extension(std::move(ext))
{
}

juce::File PresetLibrary::presetFolder() const
{
    return {};
}
juce::StringArray PresetLibrary::listPresets() const
{
    return {};
}
juce::StringArray PresetLibrary::listFolders() const
{
    return {};
}
bool PresetLibrary::loadPreset(const juce::String&)
{
    return false;
}
bool PresetLibrary::savePreset(const juce::String&)
{
    return false;
}
bool PresetLibrary::deletePreset(const juce::String&)
{
    return false;
}
void PresetLibrary::resetToInit() {}
void PresetLibrary::nextPreset() {}
void PresetLibrary::previousPreset() {}
void PresetLibrary::writeFactoryPresets(const std::vector<FactoryPreset>&, int) {}

juce::String PresetLibrary::getCurrentName() const
{
    const std::scoped_lock lock(nameLock);
    return currentName;
}

void PresetLibrary::setCurrentName(const juce::String& name)
{
    const std::scoped_lock lock(nameLock);
    currentName = name;
}

} // namespace sorrelin
