/*
 * Checks how KitProcessor saves its state to a block of bytes and restores it. A block is a magic
 * number, a length, one line of XML and a closing zero byte; helpers build and unpack such blocks,
 * so tests can edit the XML or spoil the framing before restoring. The tests cover full round
 * trips, a stored older project, what happens to parts a block leaves out, which data stays out of
 * presets, and unusable blocks, which must leave the processor exactly as it was.
 */
#include "PersistenceFixture.h"

#include "processor/StateBlock.h"

namespace sorrelin::test
{
namespace
{

// Frames the bytes as the processor does: four bytes of magic, four of length, the text, then a
// zero that the length does not count. A text of 100 bytes gives a block of 109. Takes raw bytes
// so that a test can pass invalid UTF-8.
juce::MemoryBlock wrapBytes(const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(static_cast<int>(stateBlockMagic));
    out.writeInt(static_cast<int>(bytes.size()));
    out.write(bytes.data(), bytes.size());
    out.writeByte(0);
    // The stream may allocate more than it has written. Flushing trims the block to the written
    // size, which matters because the block is returned and its size is part of the format.
    out.flush();
    return block;
}

juce::MemoryBlock wrapText(const juce::String& xml)
{
    return wrapBytes(xml.toStdString());
}

// Undoes the framing: skips the 8 header bytes and leaves out the closing zero, hence 9 fewer than
// the block. The block must be at least 9 bytes long, and its magic and length are not checked
// here.
juce::String stateText(const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8,
                                  static_cast<int>(block.getSize()) - 9);
}

void restore(KitProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Moves every parameter, the name, the note map and Keys away from where a new instance starts.
void scramble(KitProcessor& p, juce::Random& random)
{
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost(random.nextFloat());
    p.presetLibrary.setCurrentName("Film/Battle/Epic Drums");
    // Gives sounds from -1 to 7, second values from 0 to 255 and third values from -128 to 127.
    // Braced initialisers are evaluated left to right, so a fixed seed always produces the same
    // map.
    for (int note = 0; note < 128; ++note)
        p.setNote(note, {random.nextInt(9) - 1, random.nextInt(256), random.nextInt(256) - 128});
    p.keysPad = 6;
    // The low key is set above the high one on purpose: a restore must return the pair as stored,
    // not swapped or sorted.
    p.keysLow = 90;
    p.keysHigh = 70;
    p.keysRoot = 77;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own while keeping the
// emptied product folder and ready processor.
class PluginStateTest : public PersistenceTest
{
};

TEST_F(PluginStateTest, SavedBlockIsTheWrappedStateTree)
{
    const auto block = saveState(processor);
    // Stops here if the block is too short, since the lines below read the header and the last
    // byte directly.
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(block.getData()), stateBlockMagic);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(static_cast<const char*>(block.getData()) + 4),
              block.getSize() - 9);
    EXPECT_EQ(static_cast<const char*>(block.getData())[block.getSize() - 1], '\0');

    const auto xml = juce::parseXML(stateText(block));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "VellmarkSorrelin");
    EXPECT_EQ(xml->getStringAttribute("presetName"), "Init");
    // One child element for each parameter plus a single NOTES element, which must be last. The
    // test that cuts the text off at NOTES relies on that order.
    EXPECT_EQ(xml->getNumChildElements(), static_cast<int>(processor.getParameters().size()) + 1);
    EXPECT_EQ(xml->getChildElement(xml->getNumChildElements() - 1)->getTagName(), "NOTES");
    EXPECT_FALSE(stateText(block).containsChar('\n'));
}

TEST_F(PluginStateTest, FreshInstanceRestoresEverything)
{
    juce::Random random(4242);
    scramble(processor, random);
    const auto saved = saveState(processor);

    KitProcessor fresh;
    restore(fresh, saved);

    for (auto* parameter : processor.getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter*>(parameter)->paramID;
        // Exact equality is intended: a value written as text must read back to the same float, or
        // a project would drift a little with each save.
        EXPECT_EQ(plainValue(fresh, id), plainValue(processor, id)) << id;
    }
    EXPECT_EQ(fresh.presetLibrary.getCurrentName(), "Film/Battle/Epic Drums");
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(fresh.lookupNote(note), processor.lookupNote(note)) << note;
    EXPECT_EQ(fresh.keysPad, 6);
    EXPECT_EQ(fresh.keysLow, 90);
    EXPECT_EQ(fresh.keysHigh, 70);
    EXPECT_EQ(fresh.keysRoot, 77);
    // What the host stores next is what it stored before, byte for byte.
    EXPECT_EQ(saveState(fresh), saved);
}

// A project as the build of 2 January 2027 (36193b5) saved it, with every parameter away from its
// default: a later build must restore it as it was, or users lose their settings.
TEST_F(PluginStateTest, AProjectSavedByAnEarlierBuildRestoresAsItWasSaved)
{
    juce::MemoryBlock saved;
    ASSERT_TRUE(
        juce::File(SORRELIN_TEST_DATA "/project-saved-2027-01-02.bin").loadFileAsData(saved));
    KitProcessor fresh;
    restore(fresh, saved);

    // A parameter that lost its saved value (a renamed or dropped id) is back at its default.
    for (auto* parameter : fresh.getParameters())
    {
        const auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        // Measured on the 0 to 1 scale. A parameter whose id is no longer found sits at its
        // default with a difference of 0, while the stored project keeps each one further away
        // than 0.005.
        EXPECT_GT(std::abs(p->getValue() - p->getDefaultValue()), 0.005f) << p->paramID;
    }
    struct Expected
    {
        const char* id;
        const char* text;
    };
    const Expected expected[] = {
        {"odaikoTune", "38 Hz"},     {"odaikoStick", "38 %"},   {"odaikoCrushFade", "3.57 s"},
        {"nagadoPan", "R69"},        {"okedoBody", "305 ms"},   {"okedoLevel", "-18.6 dB"},
        {"shimeRoll", "1/8"},        {"shimeLivTone", "Off"},   {"kachiDecay", "10 ms"},
        {"kachiMute", "On"},         {"ensemblePlayers", "1"},  {"impactDrop", "12.0 st"},
        {"impactDropTime", "21 ms"}, {"swellLength", "2 bars"}, {"swellReverse", "On"},
        {"reverbGate", "468 ms"},    {"velocity", "38 %"},      {"output", "-13.0 dB"},
        {"reverbOwnOut", "On"},
    };
    // Comparing shown texts also ties down what a stored choice index means. If the list of
    // lengths were reordered, swellLength could restore the same index and still no longer read "2
    // bars".
    for (const auto& e : expected)
        EXPECT_EQ(fresh.parameters.getParameter(e.id)->getCurrentValueAsText(), e.text) << e.id;

    EXPECT_EQ(fresh.presetLibrary.getCurrentName(), "Film/Battle/Epic Drums");
    EXPECT_EQ(fresh.lookupNote(36), (NoteTarget{2, 100, 0}));
    EXPECT_EQ(fresh.lookupNote(60), (NoteTarget{7, 127, -5}));
    EXPECT_EQ(fresh.keysPad, 6);
    EXPECT_EQ(fresh.keysLow, 48);
    EXPECT_EQ(fresh.keysHigh, 72);
    EXPECT_EQ(fresh.keysRoot, 60);
    EXPECT_FLOAT_EQ(fresh.getEditorScale(), 1.5f);
    // This seed is larger than 4294967295, so it survives only if it is saved and read as a 64-bit
    // number.
    EXPECT_EQ(fresh.takeSeed(), 1798885099296);
    EXPECT_TRUE(fresh.sameTakes());
}

TEST_F(PluginStateTest, BlockWithoutNotesKeepsTheCurrentMap)
{
    setPlain(processor, "odaikoTune", 45.0f);
    auto text = stateText(saveState(processor));
    // NOTES is the last child, so cutting there loses only the notes; the closing tag is put back
    // to keep the XML well formed.
    text = text.upToFirstOccurrenceOf("<NOTES", false, false) + "</VellmarkSorrelin>";

    KitProcessor other;
    // The note and Keys are set before the restore, so finding them afterwards shows that they
    // were kept.
    other.setNote(37, {4, 0, 3});
    other.keysPad = 2;
    restore(other, wrapText(text));
    EXPECT_EQ(plainValue(other, "odaikoTune"), 45.0f);
    EXPECT_EQ(other.lookupNote(37), (NoteTarget{4, 0, 3}));
    EXPECT_EQ(other.keysPad, 2);
}

TEST_F(PluginStateTest, RootTagIsMatchedIgnoringCase)
{
    setPlain(processor, "reverbSize", 12.0f);
    const auto text =
        stateText(saveState(processor)).replace("VellmarkSorrelin", "VELLMARKsorrelin");

    KitProcessor other;
    restore(other, wrapText(text));
    EXPECT_EQ(plainValue(other, "reverbSize"), 12.0f);
    const auto resaved = juce::parseXML(stateText(saveState(other)));
    ASSERT_NE(resaved, nullptr);
    EXPECT_EQ(resaved->getTagName(), "VellmarkSorrelin");
}

TEST_F(PluginStateTest, MissingPresetNameMeansInit)
{
    // Another name is set first; otherwise "Init" could simply be what the processor started with.
    processor.presetLibrary.setCurrentName("Trailer");
    restore(processor, wrapText("<VellmarkSorrelin/>"));
    EXPECT_EQ(processor.presetLibrary.getCurrentName(), "Init");
}

TEST_F(PluginStateTest, RestoredTreeHoldsNoNotesSoPresetsCarryNone)
{
    processor.presetLibrary.setCurrentName("Mine");
    const auto saved = saveState(processor);
    KitProcessor other;
    restore(other, saved);
    EXPECT_FALSE(other.parameters.copyState().getChildWithName("NOTES").isValid());

    ASSERT_TRUE(other.presetLibrary.savePreset("After Restore"));
    const auto xml = juce::parseXML(presetsFolder().getChildFile("After Restore.vlsor"));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getChildByName("NOTES"), nullptr);
    // The preset file carries the name restored from the project, "Mine", and not the name it is
    // being saved under.
    EXPECT_EQ(xml->getStringAttribute("presetName"), "Mine");
}

// The window's size goes with the project as a root attribute; a project saved before there was
// one, or by an instance whose window never opened, leaves the size as it is. It never lingers in
// the parameter tree, so presets do not carry it.
TEST_F(PluginStateTest, TheWindowsSizeTravelsWithTheProjectOnly)
{
    EXPECT_FALSE(juce::parseXML(stateText(saveState(processor)))->hasAttribute("editorScale"));
    processor.setEditorScale(1.5f);
    const auto saved = saveState(processor);
    EXPECT_EQ(juce::parseXML(stateText(saved))->getDoubleAttribute("editorScale"), 1.5);

    KitProcessor other;
    // 0 means that no size has been set yet, which is also why the first save above has no
    // editorScale attribute.
    EXPECT_EQ(other.getEditorScale(), 0.0f);
    restore(other, saved);
    EXPECT_EQ(other.getEditorScale(), 1.5f);
    EXPECT_FALSE(other.parameters.copyState().hasProperty("editorScale"));
    EXPECT_EQ(saveState(other), saved);

    // An older project: no size, so the one the instance has stays.
    const auto older = stateText(saved).replace(" editorScale=\"1.5\"", "");
    // Makes sure the replacement found the attribute. If its spelling changed, the text would stay
    // the same and the check below would no longer test an older project.
    ASSERT_NE(older, stateText(saved));
    other.setEditorScale(0.75f);
    restore(other, wrapText(older));
    EXPECT_EQ(other.getEditorScale(), 0.75f);
    for (const auto* bad : {"nan", "-2", "abc"})
    {
        restore(other, wrapText(stateText(saved).replace("\"1.5\"", juce::String(bad).quoted())));
        EXPECT_EQ(other.getEditorScale(), 0.75f) << bad;
    }
}

TEST_F(PluginStateTest, NonFiniteValuesGiveTheDefault)
{
    // 1e39 and -1e300 are finite as doubles but beyond the float limit of about 3.4e38, so they
    // turn infinite when narrowed and must be treated like "inf".
    for (const auto* bad : {"nan", "-nan", "inf", "-inf", "Infinity", "1e39", "-1e300"})
    {
        // Set away from the default of 58, so ending at the default can only come from the
        // restore. nagadoDrive goes from 20 to 30 to show that one bad value does not stop its
        // neighbours from being read.
        setPlain(processor, "odaikoTune", 80.0f);
        setPlain(processor, "nagadoDrive", 20.0f);
        setPlain(processor, "okedoDrive", 15.0f);
        restore(processor, wrapText(juce::String("<VellmarkSorrelin>"
                                                 "<PARAM id=\"odaikoTune\" value=\"") +
                                    bad +
                                    "\"/><PARAM id=\"nagadoDrive\" value=\"30\"/>"
                                    "</VellmarkSorrelin>"));
        const auto* tune = processor.parameters.getParameter("odaikoTune");
        EXPECT_EQ(plainValue(processor, "odaikoTune"),
                  tune->convertFrom0to1(tune->getDefaultValue()))
            << bad;
        EXPECT_EQ(plainValue(processor, "nagadoDrive"), 30.0f) << bad;
        // A parameter the block does not name keeps its value.
        EXPECT_EQ(plainValue(processor, "okedoDrive"), 15.0f) << bad;
    }
}

TEST_F(PluginStateTest, MalformedBlocksChangeNothing)
{
    juce::Random random(99);
    scramble(processor, random);
    const auto before = saveState(processor);

    // A complete, different state to build the broken blocks from.
    KitProcessor donor;
    setPlain(donor, "odaikoTune", 40.0f);
    donor.presetLibrary.setCurrentName("Donor");
    const auto good = stateText(saveState(donor));
    const auto goodBlock = wrapText(good);

    // Unlike wrapBytes, takes the magic and length as given, so they can disagree with the text,
    // and adds no closing zero.
    auto withHeader = [](std::uint32_t magic, std::int32_t length, const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out(block, false);
        out.writeInt(static_cast<int>(magic));
        out.writeInt(length);
        out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.flush();
        return block;
    };
    const auto goodLength = static_cast<std::int32_t>(good.getNumBytesAsUTF8());
    // 100000 elements opened and never closed; a parser that calls itself for each level could run
    // out of stack before it noticed the missing ends.
    std::string deep = "<VellmarkSorrelin>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // Well formed and made of valid entries, so only its size of over 1100000 bytes speaks against
    // it. If it were read, odaikoTune would become 41.
    std::string huge = "<VellmarkSorrelin>";
    while (huge.size() < 1100000)
        huge += "<PARAM id=\"odaikoTune\" value=\"41\"/>";
    huge += "</VellmarkSorrelin>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // The length rows differ in what they leave to read. Zero and negative lengths are refused
    // even with good text behind them; in the other two, 40 characters are missing from the end,
    // either from the data or through the length, so the XML is incomplete. In the UTF-8 row, C3
    // opens a two-byte character that 28 cannot finish.
    const std::vector<Case> cases{
        {"empty", {}},
        {"eight bytes", juce::MemoryBlock(goodBlock.getData(), 8)},
        {"header and nothing else", withHeader(stateBlockMagic, 0, {})},
        {"wrong magic", withHeader(0x21324357u, goodLength, good)},
        {"length 0", withHeader(stateBlockMagic, 0, good)},
        {"negative length", withHeader(stateBlockMagic, -5, good)},
        {"length past the cut data",
         withHeader(stateBlockMagic, goodLength, good.dropLastCharacters(40))},
        {"length cuts the text", withHeader(stateBlockMagic, goodLength - 40, good)},
        {"not XML", wrapText("this is not xml at all")},
        {"truncated XML", wrapText(good.substring(0, good.length() / 2))},
        {"foreign root", wrapText(good.replace("VellmarkSorrelin", "OtherSynth"))},
        {"text inside", wrapText("<VellmarkSorrelin presetName=\"X\">hello</VellmarkSorrelin>")},
        {"doctype entities", wrapText("<!DOCTYPE VellmarkSorrelin [<!ENTITY a \"aaaa\">]>"
                                      "<VellmarkSorrelin presetName=\"&a;\"/>")},
        {"unknown entity", wrapText("<VellmarkSorrelin presetName=\"&nope;\"/>")},
        {"mismatched close", wrapText("<VellmarkSorrelin><NOTES></NOTE></VellmarkSorrelin>")},
        {"deeply nested", wrapBytes(deep)},
        {"huge", wrapBytes(huge)},
        {"invalid UTF-8", wrapBytes("<VellmarkSorrelin presetName=\"\xC3\x28\"/>")},
        {"garbage", juce::MemoryBlock(std::vector<char>(64, '\xFF').data(), 64)},
    };
    for (const auto& c : cases)
    {
        restore(processor, c.block);
        // Each block goes to the same processor and is compared with the same snapshot, so if one
        // case changes the state, later ones fail too: the first name reported is the one to look
        // at.
        EXPECT_EQ(saveState(processor), before) << c.what;
    }
}

TEST_F(PluginStateTest, LengthBeyondTheDataReadsWhatIsThere)
{
    KitProcessor donor;
    setPlain(donor, "odaikoTune", 40.0f);
    auto block = saveState(donor);
    // The length is the second 32-bit word of the block and is stored little-endian on every
    // platform. It now claims 2147483647 bytes, but the XML itself is complete, so it must be read
    // to the end of the data, unlike the cut text in the test above.
    static_cast<std::uint32_t*>(block.getData())[1] = juce::ByteOrder::swapIfBigEndian(0x7FFFFFFFu);
    restore(processor, block);
    EXPECT_EQ(plainValue(processor, "odaikoTune"), 40.0f);
}

} // namespace
} // namespace sorrelin::test
