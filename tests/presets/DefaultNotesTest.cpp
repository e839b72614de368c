/*
 * Checks that a note layout saved with saveNotesAsDefault becomes the starting layout of later
 * KitProcessor instances, and that bad files and failed saves do no harm. The layout travels from
 * the fixture's processor to the file at defaultNotesFile, and a new instance picks it up while it
 * is constructed, so the file has to be in place first. Two further tests feed saturatedInt and
 * usableParameterValue with tables of values, without a processor.
 */
#include "PersistenceFixture.h"

#include "presets/StateTree.h"

namespace sorrelin::test
{
namespace
{

class DefaultNotesTest : public PersistenceTest
{
protected:
    // Copies the whole map into an array, which compares by value, so one expectation covers all
    // 128 notes.
    std::array<NoteTarget, 128> mapOf(const KitProcessor& p)
    {
        std::array<NoteTarget, 128> map;
        for (int note = 0; note < 128; ++note)
            map[static_cast<std::size_t>(note)] = p.lookupNote(note);
        return map;
    }
};

TEST_F(DefaultNotesTest, SavedLayoutIsWhereNewInstancesStart)
{
    // Taken before the edits, to prove below that the new instance did not simply start from the
    // factory layout.
    const auto factoryMap = mapOf(processor);
    processor.clearSoundNotes(0);
    processor.setNote(37, {6, 0, -2});
    processor.keysPad = 7;
    processor.keysRoot = 50;
    ASSERT_TRUE(processor.saveNotesAsDefault());

    const auto text = processor.defaultNotesFile().loadFileAsString();
    // The file start is compared as text, so CRLF line ends, the blank line and keysPad as the
    // first attribute are all part of the format.
    EXPECT_TRUE(
        text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<NOTES keysPad=\"7\""));
    EXPECT_EQ(leftoverTemporaries(), 0);

    KitProcessor next;
    EXPECT_EQ(mapOf(next), mapOf(processor));
    EXPECT_NE(mapOf(next), factoryMap);
    EXPECT_EQ(next.keysPad, 7);
    EXPECT_EQ(next.keysRoot, 50);
    // keysLow was left alone above, so the round trip has to leave it at 60.
    EXPECT_EQ(next.keysLow, 60);
}

TEST_F(DefaultNotesTest, UnusableFilesLeaveTheFactoryMap)
{
    const auto factoryMap = mapOf(processor);
    const auto file = processor.defaultNotesFile();
    // 200000 opening tags with no closing ones. A reader that recursed once per level could
    // exhaust the stack, so this has to be refused early.
    std::string deep = "<NOTES>";
    for (int i = 0; i < 200000; ++i)
        deep += "<NOTE>";
    // The root must be spelled exactly NOTES: a NOTE root and a lower-case notes root both count
    // as unusable. The last text is UTF-16 with a byte order mark; its length of 18 is given
    // because it contains zero bytes.
    for (const std::string& text :
         {std::string("not xml"), std::string("<NOTE note=\"37\" pad=\"3\"/>"),
          std::string("<notes keysPad=\"3\"/>"), std::string("<NOTES keysPad=\"3\">"), deep,
          std::string("\xFF\xFE<\0N\0O\0T\0E\0S\0/\0>\0", 18)})
    {
        ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
        KitProcessor next;
        EXPECT_EQ(mapOf(next), factoryMap) << text.substr(0, 40);
        // Two of the texts carry keysPad="3", so a reader that applied attributes before refusing
        // the file would show up here.
        EXPECT_EQ(next.keysPad, -1) << text.substr(0, 40);
    }
}

TEST_F(DefaultNotesTest, FailedSaveKeepsTheOldFile)
{
    ASSERT_TRUE(processor.saveNotesAsDefault());
    const auto old = fileBytes(processor.defaultNotesFile());
    // Changes the layout so that a save which did get through would produce different bytes.
    processor.clearSoundNotes(1);
    {
        // Scoped so that the limit covers the failing save and not the reads that follow.
        const FileSizeLimit diskFull(256);
        EXPECT_FALSE(processor.saveNotesAsDefault());
    }
    EXPECT_EQ(fileBytes(processor.defaultNotesFile()), old);
    EXPECT_EQ(leftoverTemporaries(), 0);
}

TEST_F(DefaultNotesTest, ExtremeNumbersAreClampedOrWrappedNotOverflowed)
{
    const auto xml = juce::parseXML(R"(<NOTES keysPad="-2147483648" keysLow="99999999999999999999"
        keysHigh="-99999999999999999999" keysRoot="nan">
        <NOTE note="40" pad="3" variant="2147483647" semitones="2147483647"/>
        <NOTE note="41" pad="4" variant="-2147483648" semitones="-2147483648"/>
        <NOTE note="99999999999999999999" pad="1"/>
        </NOTES>)");
    ASSERT_NE(xml, nullptr);
    processor.notesFromTree(juce::ValueTree::fromXml(*xml));
    // The pad stops at -1 and the key numbers at 0 and 127, while "nan" reads as 0.
    EXPECT_EQ(processor.keysPad, -1);
    EXPECT_EQ(processor.keysLow, 127);
    EXPECT_EQ(processor.keysHigh, 0);
    EXPECT_EQ(processor.keysRoot, 0);
    // Only the low 8 bits of the variant and of semitones + 128 are kept.
    EXPECT_EQ(processor.lookupNote(40), (NoteTarget{3, 255, -1}));
    // For note 41, the low 8 bits of -2147483648 + 128 are 128, and 128 - 128 gives 0. For note
    // 40, 2147483647 + 128 keeps 127, which gives -1.
    EXPECT_EQ(processor.lookupNote(41), (NoteTarget{4, 0, 0}));
}

TEST(SaturatedInt, ReadsLikeTheFrameworkWithinRange)
{
    struct Case
    {
        juce::var value;
        int expected;
    };
    // Leading spaces and trailing letters are tolerated, so " -7x" reads as -7. Values one past
    // either end of int stick at that end, and text without digits, NaN and an empty var give 0.
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    const std::vector<Case> cases{
        {"42", 42},
        {" -7x", -7},
        {"abc", 0},
        {"2147483648", 2147483647},
        {"-2147483649", -2147483647 - 1},
        {12, 12},
        {juce::var(1e20), 2147483647},
        {juce::var(std::numeric_limits<double>::quiet_NaN()), 0},
        {true, 1},
        {juce::var(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saturatedInt(c.value), c.expected) << c.value.toString();
}

} // namespace
} // namespace sorrelin::test

namespace sorrelin::test
{
namespace
{

TEST(ParameterValueText, ReadsNumbersAndRefusesWhatIsNotFinite)
{
    struct Case
    {
        juce::var value;
        // An empty optional means refused, which differs from 0.0, the result for text that holds
        // no number.
        std::optional<double> expected;
    };
    // 1e39 is a finite double but lies beyond the largest float, about 3.4e38, so it is refused
    // along with NaN and infinity.
    const std::vector<Case> cases{
        {"58.25", 58.25},
        {"  -3", -3.0},
        {"+5", 5.0},
        {"12abc", 12.0},
        {"abc", 0.0},
        {"nan", std::nullopt},
        {"-inf", std::nullopt},
        {"1e39", std::nullopt},
        {"1e9996185300", std::nullopt},
        {juce::var(std::numeric_limits<double>::infinity()), std::nullopt},
        {juce::var(2.5), 2.5},
        {juce::var(juce::MemoryBlock(4)), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usableParameterValue(c.value), c.expected) << c.value.toString();
}

} // namespace
} // namespace sorrelin::test
