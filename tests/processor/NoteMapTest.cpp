/*
 * Checks how a MIDI note becomes a sound, a variant and a transposition. A note is first tried
 * against the Keys range, if a Keys sound is set, and otherwise looked up in the note table. The
 * tests change that table by direct edits, by learning from played notes and by loading a tree,
 * then read it with lookupNote or look at what the engine was told to play. The fixture gives each
 * test a new processor, so no mapping carries over.
 */
#include "processor/ProcessorFixture.h"

namespace sorrelin::test
{
namespace
{

using Call = RecordingEngine::Call;

class NoteMapTest : public ProcessorFixture
{
};

TEST(NoteEntry, PacksAndUnpacks)
{
    const NoteTarget cases[] = {{0, 0, 0}, {7, 255, 127}, {3, 1, -128}, {5, 0, -3}};
    for (const auto& t : cases)
        EXPECT_EQ(unpackNoteEntry(packNoteEntry(t)), t);
    // No sound packs to 0 whatever the variant and semitones, so a zero entry reads as unassigned.
    EXPECT_EQ(packNoteEntry({-1, 4, 4}), 0u);
    EXPECT_EQ(unpackNoteEntry(0), (NoteTarget{-1, 0, 0}));
    // From the low byte up: sound + 1 = 3, variant 1, semitones + 128 = 0x80. The added 1 keeps
    // sound 0 apart from no sound.
    EXPECT_EQ(packNoteEntry({2, 1, 0}), 0x00800103u);
}

struct ResolveCase
{
    int keysPad, keysLow, keysHigh, keysRoot;
    int note;
    NoteTarget expected;
};

TEST_F(NoteMapTest, ResolvesThroughKeysThenTheTable)
{
    // With keysPad at -1 or 9, neither of them a sound, the table answers alone. A range given as
    // 84 to 60 counts as 60 to 84 with both ends included: 84 gives 84 - 60 = 24 semitones, while
    // 85 falls through to the table and finds nothing. The one-note range at 40 with root 52 gives
    // 40 - 52 = -12.
    const ResolveCase cases[] = {
        {-1, 60, 84, 60, 36, {0, 0, 0}},   {-1, 60, 84, 60, 30, {0, 0, 6}},
        {-1, 60, 84, 60, 72, {1, 0, 12}},  {-1, 60, 84, 60, 37, {-1, 0, 0}},
        {-1, 60, 84, 60, 48, {7, 0, 0}},   {-1, 60, 84, 60, 24, {0, 0, 0}},
        {6, 84, 60, 60, 60, {6, 0, 0}},    {6, 84, 60, 60, 84, {6, 0, 24}},
        {6, 84, 60, 60, 72, {6, 0, 12}},   {6, 84, 60, 60, 59, {-1, 0, 0}},
        {6, 84, 60, 60, 36, {0, 0, 0}},    {6, 84, 60, 60, 85, {-1, 0, 0}},
        {2, 40, 40, 52, 40, {2, 0, -12}},  {9, 0, 127, 60, 36, {0, 0, 0}},
        {-1, 60, 84, 60, 128, {-1, 0, 0}}, {-1, 60, 84, 60, -1, {-1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        processor.keysPad = c.keysPad;
        processor.keysLow = c.keysLow;
        processor.keysHigh = c.keysHigh;
        processor.keysRoot = c.keysRoot;
        EXPECT_EQ(processor.resolveNote(c.note), c.expected)
            << "note " << c.note << " keys " << c.keysPad;
    }
}

TEST_F(NoteMapTest, PlayedNotesReachTheEngineWithTheirTransposition)
{
    // Channels 1 and 16 play alike, and note 37 has no entry, so three note-ons make two engine
    // calls.
    auto midi = notes({{juce::MidiMessage::noteOn(1, 30, (juce::uint8)127), 0},
                       {juce::MidiMessage::noteOn(16, 72, (juce::uint8)64), 10},
                       {juce::MidiMessage::noteOn(1, 37, (juce::uint8)100), 20}});
    process(midi);
    const auto ons = engine->callsOf(Call::NoteOn);
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_EQ(ons[0].sound, 0);
    EXPECT_FLOAT_EQ(ons[0].semitones, 6.0f);
    EXPECT_FLOAT_EQ(ons[0].velocity, 1.0f);
    EXPECT_TRUE(ons[0].living);
    EXPECT_EQ(ons[1].sound, 1);
    EXPECT_FLOAT_EQ(ons[1].semitones, 12.0f);
    EXPECT_FLOAT_EQ(ons[1].velocity, 64.0f / 127.0f);
    EXPECT_EQ(processor.triggerCount(0), 1u);
    EXPECT_EQ(processor.triggerCount(1), 1u);
}

TEST_F(NoteMapTest, LearningAssignsEachPlayedNoteUntilSwitchedOff)
{
    processor.learnPad = 3;
    const int versionBefore = processor.notesVersion;

    auto midi = notes({{juce::MidiMessage::noteOn(1, 38, (juce::uint8)90), 0},
                       {juce::MidiMessage(0x90, 50, 0), 5}, // note-on with velocity 0
                       {juce::MidiMessage::noteOn(1, 100, (juce::uint8)90), 8}});
    process(midi);

    // Note 38 belongs to sound 1 by default; learning replaces that entry before the note is
    // played, as the engine calls below show sound 3.
    EXPECT_EQ(processor.lookupNote(38), (NoteTarget{3, 0, 0}));
    EXPECT_EQ(processor.lookupNote(100), (NoteTarget{3, 0, 0}));
    EXPECT_EQ(processor.lookupNote(50).sound, -1);
    // Two, not three: a note-on with velocity 0 counts as a note-off and teaches nothing.
    EXPECT_EQ(processor.notesVersion, versionBefore + 2);
    const auto ons = engine->callsOf(Call::NoteOn);
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_EQ(ons[0].sound, 3);
    EXPECT_EQ(ons[1].sound, 3);

    processor.learnPad = -1;
    process(midi);
    EXPECT_EQ(processor.notesVersion, versionBefore + 2);
}

TEST_F(NoteMapTest, LearningInsideTheKeysRangeStoresButKeysStillPlays)
{
    processor.keysPad = 6;
    processor.learnPad = 2;
    auto midi = notes({{juce::MidiMessage::noteOn(1, 70, (juce::uint8)90), 0}});
    process(midi);
    EXPECT_EQ(processor.lookupNote(70), (NoteTarget{2, 0, 0}));
    const auto ons = engine->callsOf(Call::NoteOn);
    ASSERT_EQ(ons.size(), 1u);
    EXPECT_EQ(ons[0].sound, 6);
    // 70 lies in the default range 60 to 84 with root 60, so Keys plays it at 70 - 60 = 10
    // semitones and hides the learned entry.
    EXPECT_FLOAT_EQ(ons[0].semitones, 10.0f);
}

TEST_F(NoteMapTest, EditingOperations)
{
    processor.setNote(37, {4, 2, -5});
    EXPECT_EQ(processor.lookupNote(37), (NoteTarget{4, 2, -5}));
    // 8 is past the last sound, so the note is left unassigned; the Keys and learn setters clamp
    // such a value to 7 instead.
    processor.setNote(37, {8, 0, 0});
    EXPECT_EQ(processor.lookupNote(37).sound, -1);
    processor.setNote(200, {1, 0, 0});
    processor.setNote(-1, {1, 0, 0});

    processor.clearSoundNotes(0);
    EXPECT_TRUE(processor.notesForSound(0).empty());
    EXPECT_EQ(processor.notesForSound(1).size(), 26u);
    EXPECT_EQ(processor.lookupNote(38).sound, 1);

    processor.resetNotes();
    const auto odaiko = processor.notesForSound(0);
    ASSERT_EQ(odaiko.size(), 13u);
    EXPECT_EQ(odaiko.front(), 24);
    EXPECT_EQ(odaiko.back(), 36);
}

TEST_F(NoteMapTest, PopupWritesStoreClampedValuesAndBumpTheVersionForKeysOnly)
{
    using Setter = void (KitProcessor::*)(int);
    struct Case
    {
        const char* what;
        Setter set;
        std::atomic<int> KitProcessor::*member;
        int value, stored;
        bool bumpsVersion;
    };
    const Case cases[] = {
        {"learn 5", &KitProcessor::setLearnTarget, &KitProcessor::learnPad, 5, 5, false},
        {"learn none", &KitProcessor::setLearnTarget, &KitProcessor::learnPad, -1, -1, false},
        {"learn 8", &KitProcessor::setLearnTarget, &KitProcessor::learnPad, 8, 7, false},
        {"learn -4", &KitProcessor::setLearnTarget, &KitProcessor::learnPad, -4, -1, false},
        {"keys 6", &KitProcessor::setKeysSound, &KitProcessor::keysPad, 6, 6, true},
        {"keys off", &KitProcessor::setKeysSound, &KitProcessor::keysPad, -1, -1, true},
        {"keys 12", &KitProcessor::setKeysSound, &KitProcessor::keysPad, 12, 7, true},
        {"from 40", &KitProcessor::setKeysFrom, &KitProcessor::keysLow, 40, 40, true},
        {"from -1", &KitProcessor::setKeysFrom, &KitProcessor::keysLow, -1, 0, true},
        {"to 90", &KitProcessor::setKeysTo, &KitProcessor::keysHigh, 90, 90, true},
        {"to 128", &KitProcessor::setKeysTo, &KitProcessor::keysHigh, 128, 127, true},
        {"root 55", &KitProcessor::setKeysRoot, &KitProcessor::keysRoot, 55, 55, true},
        {"root 300", &KitProcessor::setKeysRoot, &KitProcessor::keysRoot, 300, 127, true},
    };
    // The version is read afresh for each row, so a step of exactly 1 or 0 belongs to that setter
    // alone. Values carry over from row to row, and the check after the loop depends on the last
    // ones.
    for (const auto& c : cases)
    {
        const int version = processor.notesVersion.load();
        (processor.*c.set)(c.value);
        EXPECT_EQ((processor.*c.member).load(), c.stored) << c.what;
        EXPECT_EQ(processor.notesVersion.load(), version + (c.bumpsVersion ? 1 : 0)) << c.what;
    }

    // What they wrote is what the audio thread plays: Keys 6 from 0 to 127 around root 127.
    processor.setKeysSound(6);
    EXPECT_EQ(processor.resolveNote(100), (NoteTarget{6, 0, -27}));
}

TEST_F(NoteMapTest, NotesTreeRoundTripsAndClamps)
{
    const auto tree = processor.notesToTree();
    EXPECT_EQ(tree.getType().toString(), "NOTES");
    ASSERT_EQ(tree.getNumChildren(), 45);
    int previous = -1;
    for (const auto& child : tree)
    {
        EXPECT_GT(static_cast<int>(child["note"]), previous);
        previous = child["note"];
    }

    // keysHigh is absent and falls back to 84. Of the rows, only the two for note 10 take effect:
    // a pad of 8, a missing pad, note 130 and the OTHER element yield no entry.
    auto xml = juce::parseXML(R"(<NOTES keysPad="12" keysLow="-4" keysRoot="200">
        <NOTE note="10" pad="2" variant="1" semitones="-3"/>
        <NOTE note="11" pad="8"/>
        <NOTE note="12"/>
        <NOTE note="130" pad="1"/>
        <OTHER note="13" pad="1"/>
        <NOTE note="10" pad="5" semitones="300"/>
        </NOTES>)");
    ASSERT_NE(xml, nullptr);
    processor.notesFromTree(juce::ValueTree::fromXml(*xml));
    EXPECT_EQ(processor.keysPad, 7);
    EXPECT_EQ(processor.keysLow, 0);
    EXPECT_EQ(processor.keysHigh, 84);
    EXPECT_EQ(processor.keysRoot, 127);
    // The later row for note 10 replaces the earlier one whole, so the variant is 0 again. Its 300
    // semitones wrap to a byte and are not clamped: 300 + 128 = 428, minus 256 is 172, minus 128
    // is 44.
    EXPECT_EQ(processor.lookupNote(10), (NoteTarget{5, 0, 300 + 128 - 256 - 128}));
    EXPECT_EQ(processor.lookupNote(11).sound, -1);
    EXPECT_EQ(processor.lookupNote(12).sound, -1);
    EXPECT_EQ(processor.lookupNote(13).sound, -1);
    // Loading replaces the whole table, so the default entry for note 36 is gone.
    EXPECT_EQ(processor.lookupNote(36).sound, -1);

    // A tree of another type is ignored, so keysPad keeps the 7 from the load before.
    processor.notesFromTree(juce::ValueTree("NOTE"));
    EXPECT_EQ(processor.keysPad, 7);

    auto single = juce::parseXML(R"(<NOTES><NOTE note="10" pad="2" semitones="-3"/></NOTES>)");
    processor.notesFromTree(juce::ValueTree::fromXml(*single));
    EXPECT_EQ(processor.lookupNote(10), (NoteTarget{2, 0, -3}));
    // An absent keysPad goes back to -1 instead of keeping the earlier 7.
    EXPECT_EQ(processor.keysPad, -1);
}

} // namespace
} // namespace sorrelin::test
