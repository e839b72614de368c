/*
 * Maps the host's program indexes to presets: 0 is Init, and index i is entry i - 1 of the kit's
 * factory table. The current program is looked up from the library's current name on each call, so
 * a preset chosen elsewhere shows up here too.
 */
#include "processor/FactoryPrograms.h"

namespace sorrelin
{

FactoryPrograms::FactoryPrograms(PresetLibrary& presetLibrary, const KitDescriptor& kit)
    : library(presetLibrary)
    , descriptor(kit)
{
}

int FactoryPrograms::count() const
{
    return 1 + static_cast<int>(descriptor.factoryPresets.size());
}

juce::String FactoryPrograms::name(int index) const
{
    if (index == 0)
        return PresetLibrary::initPresetName;
    if (index < 0 || index >= count())
        return {};
    return descriptor.factoryPresets[static_cast<std::size_t>(index - 1)].name;
}

juce::String FactoryPrograms::presetName(int index) const
{
    return index == 0 ? name(0) : PresetLibrary::factoryPresetName(name(index));
}

int FactoryPrograms::current() const
{
    const auto currentName = library.getCurrentName();
    for (int i = 1; i < count(); ++i)
        if (presetName(i) == currentName)
            return i;
    return 0;
}

bool FactoryPrograms::load(int index)
{
    if (index < 0 || index >= count())
        return false;
    if (index == 0)
    {
        library.resetToInit();
        return true;
    }
    if (library.loadPreset(presetName(index)))
        return true;
    // The user may have deleted or spoiled the file since the processor wrote it.
    library.writeFactoryPresets(descriptor.factoryPresets, descriptor.factoryVersion);
    // This second attempt decides the result: a preset that still cannot be loaded after the
    // rewrite gives false.
    return library.loadPreset(presetName(index));
}

} // namespace sorrelin
