/*
 * Reads and writes a value tree as one XML file; a default-constructed File, which stands for no
 * path, makes reading return an invalid tree and writing return false.
 */
#include "processor/NotesFile.h"

#include "presets/GuardedXml.h"
#include "presets/SafeFileWriter.h"

namespace sorrelin
{

juce::ValueTree readNotesFile(const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return {};
    const auto xml = parseGuardedXmlFile(file);
    return xml == nullptr ? juce::ValueTree() : juce::ValueTree::fromXml(*xml);
}

bool writeNotesFile(const juce::File& file, const juce::ValueTree& notes)
{
    if (file == juce::File())
        return false;
    const auto xml = notes.createXml();
    return xml != nullptr && writeXmlFileSafely(file, *xml);
}

} // namespace sorrelin
