#pragma once

#include <juce_core/juce_core.h>

namespace sorrelin
{

/** Documents/Pelloran/<product>/Exports, created with its parents on every call. When the
    Documents folder cannot be found or written, the same folders under the user's home. */
juce::File exportsFolder();

/** The Exports folder under the first of the two base folders that can hold it. */
juce::File exportsFolderUnder(const juce::File& documents, const juce::File& home);

/** "<preset name after its last slash> - <sound name>.wav", made a legal file name. */
juce::String exportFileName(const juce::String& presetName, const juce::String& soundName);

} // namespace sorrelin
