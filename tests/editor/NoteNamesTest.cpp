/*
 * Checks how MIDI note numbers become text: single names in two octave numberings, lists cut at a
 * maximum, and the short line that sums up a pad's notes. Most cases are tables of plain values
 * passed to free functions. The last test takes its notes from a real KitProcessor, which ties the
 * text to the layout a new processor starts with.
 */
#include "editor/NoteNames.h"
#include "editor/Pad.h"
#include "processor/KitProcessor.h"

#include <gtest/gtest.h>

namespace sorrelin
{
namespace
{

// The escaped bytes are the UTF-8 form of a middle dot, and CharPointer_UTF8 is needed because a
// plain char string given to juce::String should be ASCII.
const juce::String dot(juce::CharPointer_UTF8("   \xc2\xb7   FL "));

TEST(NoteNames, SharpNamesInBothOctaveNumberings)
{
    struct Case
    {
        int note;
        const char* name;
        const char* flName;
    };
    // The octave is the note divided by 12, less 2 in the first numbering: 60 / 12 = 5 gives C3
    // and C5. The highest note, 127, is 10 octaves and 7 semitones, so G8 and G10. The numbers
    // just outside 0 to 127 give empty names.
    const Case cases[] = {
        {60, "C3", "C5"},   {36, "C1", "C3"},   {0, "C-2", "C0"}, {1, "C#-2", "C#0"},
        {127, "G8", "G10"}, {70, "A#3", "A#5"}, {-1, "", ""},     {128, "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(noteName(c.note), c.name) << c.note;
        EXPECT_EQ(flNoteName(c.note), c.flName) << c.note;
    }
    EXPECT_EQ(noteWithFlName(36), "C1" + dot + "C3");
}

TEST(NoteNames, ListsStopAtTheirMaximumAndCountTheRest)
{
    const std::vector<int> eight{36, 37, 38, 39, 40, 41, 42, 43};
    EXPECT_EQ(noteListText(eight, 6), "C1, C#1, D1, D#1, E1, F1 and 2 more");
    EXPECT_EQ(noteListText(eight, 8), "C1, C#1, D1, D#1, E1, F1, F#1, G1");
    EXPECT_EQ(noteListText({60}, 24), "C3");
    EXPECT_EQ(noteListText({}, 24), "(no notes)");
}

TEST(PadNotesText, PrimaryNoteCountAndKeysRange)
{
    struct Case
    {
        std::vector<int> notes;
        int defaultNote;
        bool keys;
        int from, to;
        juce::String expected;
    };
    // The number after the plus counts the notes besides the one named, so two notes give +1 and a
    // single note gives no suffix. With keys on, the range replaces the notes altogether.
    const Case cases[] = {
        {{36, 48}, 48, false, 0, 0, "C2" + dot + "C4   +1"},
        {{36, 48}, 40, false, 0, 0, "C1" + dot + "C3   +1"}, // default not assigned: lowest
        {{43}, 43, false, 0, 0, "G1" + dot + "G3"},
        {{}, 43, false, 0, 0, "No notes"},
        {{36}, 36, true, 84, 60, "Keys C3 - C5"}, // rising order whatever the settings' order
        {{36}, 36, true, 60, 84, "Keys C3 - C5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(padNotesText(c.notes, c.defaultNote, c.keys, c.from, c.to), c.expected);
}

TEST(PadNotesText, DefaultLayoutShowsODaikoAtC1)
{
    KitProcessor processor;
    const auto notes = processor.notesForSound(0);
    const auto text = padNotesText(notes, 36, false, 60, 84);
    EXPECT_TRUE(text.startsWith("C1" + dot + "C3")) << text;
    // The count is taken from the processor's own list, so adding notes to the default layout does
    // not break this line as long as note 36 stays in it.
    EXPECT_EQ(text, "C1" + dot + "C3   +" + juce::String(static_cast<int>(notes.size()) - 1));
}

} // namespace
} // namespace sorrelin
