#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace sorrelin
{

/** The tree of a default note file, or an invalid tree when the file is missing, unreadable or
    not XML this product reads. Whether the root is "NOTES" is left to notesFromTree. */
juce::ValueTree readNotesFile(const juce::File& file);

/** Writes a NOTES tree as the default note file, replacing any old one safely. */
bool writeNotesFile(const juce::File& file, const juce::ValueTree& notes);

} // namespace sorrelin
