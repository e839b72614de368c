#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace sorrelin
{

/** "C3" for note 60: the sharp name and the octave counted from -2; empty outside 0-127. */
juce::String noteName(int n);

/** The same name with the octave FL Studio shows, so note 60 reads "C5". */
juce::String flNoteName(int n);

/** Both names side by side, "C1   ·   FL C3" for note 36, for users of either numbering. */
juce::String noteWithFlName(int n);

/** The names of the first `max` notes joined by ", ", then " and N more"; "(no notes)" when
    there are none. */
juce::String noteListText(const std::vector<int>& notes, int max);

} // namespace sorrelin
