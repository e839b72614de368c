/*
 * Turns MIDI note numbers into text for labels and tooltips. Both naming styles share one helper
 * and differ only in the octave given to note 0.
 */
#include "editor/NoteNames.h"

#include <array>

namespace sorrelin
{
namespace
{

juce::String nameWithOctaveFrom(int n, int lowestOctave)
{
    static constexpr std::array<const char*, 12> pitchNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                            "F#", "G",  "G#", "A",  "A#", "B"};
    if (n < 0 || n > 127)
        return {};
    // Note 60 is pitch 0 in group 5, so it reads C3 counting from -2 and C5 counting from 0.
    return juce::String(pitchNames[static_cast<std::size_t>(n % 12)]) +
           juce::String(n / 12 + lowestOctave);
}

} // namespace

juce::String noteName(int n)
{
    return nameWithOctaveFrom(n, -2);
}

juce::String flNoteName(int n)
{
    return nameWithOctaveFrom(n, 0);
}

juce::String noteWithFlName(int n)
{
    return noteName(n) + juce::String(juce::CharPointer_UTF8("   \xc2\xb7   FL ")) + flNoteName(n);
}

juce::String noteListText(const std::vector<int>& notes, int max)
{
    if (notes.empty())
        return "(no notes)";
    const auto count = static_cast<int>(notes.size());
    // Keeps the loop within the list even for a negative max. Five notes with a max of 2 give two
    // names and "and 3 more".
    const auto shown = juce::jlimit(0, count, max);
    juce::StringArray names;
    for (int i = 0; i < shown; ++i)
        names.add(noteName(notes[static_cast<std::size_t>(i)]));
    auto text = names.joinIntoString(", ");
    if (count > shown)
        text << " and " << (count - shown) << " more";
    return text;
}

} // namespace sorrelin
