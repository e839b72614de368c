/*
 * Edits, saves and restores the note map, kept as one packed atomic word per MIDI note beside the
 * Keys sound and its range. Single edits replace one word, while notesFromTree replaces the whole
 * map from a tree of the form notesToTree writes. Changes to the map or the Keys settings bump
 * notesVersion after the new values are stored, so a reader that sees the new version also finds
 * them.
 */
#include "processor/KitProcessor.h"

#include "presets/StateTree.h"

namespace sorrelin
{
namespace
{

const juce::Identifier notesType{"NOTES"};
const juce::Identifier noteType{"NOTE"};
const juce::Identifier keysPadId{"keysPad"}, keysLowId{"keysLow"}, keysHighId{"keysHigh"},
    keysRootId{"keysRoot"};
const juce::Identifier noteId{"note"}, padId{"pad"}, variantId{"variant"}, semitonesId{"semitones"};

// Files and host projects can hold any text here; it is read without overflow.
int intProperty(const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
{
    return tree.hasProperty(name) ? saturatedInt(tree.getProperty(name)) : fallback;
}

int clampedNote(int note)
{
    return juce::jlimit(0, 127, note);
}

} // namespace

void KitProcessor::setNote(int note, const NoteTarget& target)
{
    // As unsigned, a negative note becomes a huge number, so one comparison rejects both ends.
    if (static_cast<unsigned>(note) > 127u)
        return;
    const bool valid =
        target.sound >= 0 && target.sound < static_cast<int>(descriptor->pads.size());
    // A sound outside the kit clears the note instead of leaving it as it was. Sound 2, variant 1
    // and -3 semitones pack to 3, 1 and 125 in the three low bytes, or 0x7D0103.
    noteMap[static_cast<std::size_t>(note)].exchange(valid ? packNoteEntry(target) : 0u);
    ++notesVersion;
}

void KitProcessor::clearSoundNotes(int sound)
{
    for (int note = 0; note < 128; ++note)
        if (lookupNote(note).sound == sound)
            noteMap[static_cast<std::size_t>(note)].exchange(0u);
    ++notesVersion;
}

std::vector<int> KitProcessor::notesForSound(int sound) const
{
    std::vector<int> notes;
    // Empty notes report sound -1, so without the check on sound a call with -1 would list them.
    for (int note = 0; note < 128; ++note)
        if (sound >= 0 && lookupNote(note).sound == sound)
            notes.push_back(note);
    return notes;
}

juce::ValueTree KitProcessor::notesToTree() const
{
    juce::ValueTree tree(notesType);
    tree.setProperty(keysPadId, keysPad.load(), nullptr);
    tree.setProperty(keysLowId, keysLow.load(), nullptr);
    tree.setProperty(keysHighId, keysHigh.load(), nullptr);
    tree.setProperty(keysRootId, keysRoot.load(), nullptr);
    for (int note = 0; note < 128; ++note)
    {
        const auto target = lookupNote(note);
        if (target.sound < 0)
            continue;
        juce::ValueTree child(noteType);
        child.setProperty(noteId, note, nullptr);
        child.setProperty(padId, target.sound, nullptr);
        child.setProperty(variantId, target.variant, nullptr);
        child.setProperty(semitonesId, target.semitones, nullptr);
        tree.appendChild(child, nullptr);
    }
    return tree;
}

void KitProcessor::notesFromTree(const juce::ValueTree& tree)
{
    if (!tree.hasType(notesType))
        return;

    const int lastSound = lastSoundIndex();
    // Notes the tree doesn't name stay 0 and end up cleared; entries out of range are skipped, and
    // a note named twice keeps its last valid entry.
    std::array<std::uint32_t, 128> entries{};
    for (const auto& child : tree)
    {
        if (!child.hasType(noteType))
            continue;
        const int note = intProperty(child, noteId, -1);
        const int pad = intProperty(child, padId, -1);
        if (note < 0 || note > 127 || pad < 0 || pad > lastSound)
            continue;
        entries[static_cast<std::size_t>(note)] = packNoteEntry(
            {pad, intProperty(child, variantId, 0), intProperty(child, semitonesId, 0)});
    }
    // Words are swapped one by one, so a concurrent reader can meet old and new notes together,
    // but never half an entry.
    for (std::size_t note = 0; note < entries.size(); ++note)
        noteMap[note].exchange(entries[note]);

    keysPad.exchange(clampedSoundOrNone(intProperty(tree, keysPadId, -1)));
    keysLow.exchange(clampedNote(intProperty(tree, keysLowId, 60)));
    keysHigh.exchange(clampedNote(intProperty(tree, keysHighId, 84)));
    keysRoot.exchange(clampedNote(intProperty(tree, keysRootId, 60)));
    ++notesVersion;
}

int KitProcessor::lastSoundIndex() const
{
    return static_cast<int>(descriptor->pads.size()) - 1;
}

int KitProcessor::clampedSoundOrNone(int sound) const
{
    // With 8 sounds, 12 becomes 7 and -5 becomes -1; an empty kit has last index -1, so the result
    // is then -1.
    return juce::jlimit(-1, lastSoundIndex(), sound);
}

void KitProcessor::setLearnTarget(int sound)
{
    learnPad.exchange(clampedSoundOrNone(sound));
}

void KitProcessor::setKeysSound(int sound)
{
    keysPad.exchange(clampedSoundOrNone(sound));
    ++notesVersion;
}

void KitProcessor::setKeysFrom(int note)
{
    keysLow.exchange(clampedNote(note));
    ++notesVersion;
}

void KitProcessor::setKeysTo(int note)
{
    keysHigh.exchange(clampedNote(note));
    ++notesVersion;
}

void KitProcessor::setKeysRoot(int note)
{
    keysRoot.exchange(clampedNote(note));
    ++notesVersion;
}

} // namespace sorrelin
