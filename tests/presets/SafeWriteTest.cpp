/*
 * Checks that replaceFileSafely either puts the whole new contents in place or returns false and
 * leaves what was there. The fixture makes a folder for each test and deletes it afterwards, and
 * counting the files in it reveals a temporary left beside the target.
 */
#include "PersistenceFixture.h"

#include "presets/SafeFileWriter.h"

namespace sorrelin::test
{
namespace
{

class SafeWriteTest : public ::testing::Test
{
protected:
    SafeWriteTest() { folder.createDirectory(); }
    ~SafeWriteTest() override { folder.deleteRecursively(); }

    static bool write(const juce::File& file, const std::string& bytes)
    {
        return replaceFileSafely(file, bytes.data(), bytes.size());
    }
    int filesInFolder() const
    {
        return static_cast<int>(folder.findChildFiles(juce::File::findFiles, false, "*").size());
    }

    juce::File folder = testHome().getChildFile("safe-write");
};

TEST_F(SafeWriteTest, CreatesAndReplacesWholeFiles)
{
    const auto file = folder.getChildFile("a.vlsor");
    ASSERT_TRUE(write(file, std::string(5000, 'x')));
    // Five bytes over 5000: a write in place without truncation would leave the tail of x's
    // behind.
    ASSERT_TRUE(write(file, "short"));
    EXPECT_EQ(file.loadFileAsString(), "short");
    EXPECT_EQ(filesInFolder(), 1);
}

TEST_F(SafeWriteTest, FailureLeavesTheOldFileAndNoTemporary)
{
    const auto file = folder.getChildFile("a.vlsor");
    ASSERT_TRUE(write(file, "old contents"));
    {
        // The limit lasts only for this inner block: 1000 bytes cannot fit under 100, and the
        // checks below run with it lifted.
        const FileSizeLimit diskFull(100);
        EXPECT_FALSE(write(file, std::string(1000, 'n')));
    }
    EXPECT_EQ(file.loadFileAsString(), "old contents");
    EXPECT_EQ(filesInFolder(), 1);
}

TEST_F(SafeWriteTest, RefusesFoldersAndMissingParents)
{
    EXPECT_FALSE(write(folder, "x"));
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_FALSE(write(folder.getChildFile("missing/a.vlsor"), "x"));
    EXPECT_FALSE(folder.getChildFile("missing").exists());
    EXPECT_FALSE(write(juce::File(), "x"));
}

} // namespace
} // namespace sorrelin::test
