#pragma once

#include <juce_core/juce_core.h>

namespace sorrelin
{

/** Documents/Pelloran/<product>/Exports, created with its parents on every call: for code that
    is about to write into it. When the Documents folder cannot be found or written, the same
    folders under the user's home. */
juce::File exportsFolder();

/** Where exportsFolder() is or would be, without making anything: for showing it. */
juce::File exportsFolderLocation();

/** The Exports folder under the first of the two base folders that can hold it, made. */
juce::File exportsFolderUnder(const juce::File& documents, const juce::File& home);

/** The same choice of base folder, without making anything. */
juce::File exportsFolderLocationUnder(const juce::File& documents, const juce::File& home);

/** "<preset name after its last slash> - <sound name>.wav", made a legal file name. */
juce::String exportFileName(const juce::String& presetName, const juce::String& soundName);

/** The export file of a sound inside a folder, whatever characters the preset name holds; an
    invalid File when the name cannot be placed there. */
juce::File exportFileIn(const juce::File& folder, const juce::String& presetName,
                        const juce::String& soundName);

} // namespace sorrelin
