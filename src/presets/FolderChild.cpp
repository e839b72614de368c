/*
 * Joins folder and path as plain text, then hands the file back only if it still lies below the
 * folder, whatever levels the path held.
 */
#include "presets/FolderChild.h"

namespace sorrelin
{

juce::File fileInsideFolder(const juce::File& folder, const juce::String& relativePath)
{
    if (folder == juce::File() || relativePath.isEmpty())
        return {};
    const juce::File file(folder.getFullPathName() + juce::File::getSeparatorString() +
                          relativePath.replaceCharacter('/', juce::File::getSeparatorChar()));
    return file.isAChildOf(folder) ? file : juce::File();
}

} // namespace sorrelin
