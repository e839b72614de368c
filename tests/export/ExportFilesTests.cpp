/*
 * Checks the file name built from a preset and a sound, and the folder that exports go to. The
 * folder tests touch the real file system, but under the test home, and check that asking for the
 * folder also creates it.
 */
#include "export/ExportFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

TEST(ExportFileName, TakesThePresetNameAfterItsLastFolder)
{
    struct Case
    {
        const char* preset;
        const char* sound;
        const char* expected;
    };
    // Only the text after the last slash is kept, and characters such as ?, quotes, colons and
    // angle brackets are dropped rather than replaced.
    const Case cases[] = {
        {"Init", "O-daiko", "Init - O-daiko.wav"},
        {"Factory/Epic Ensemble", "Ensemble", "Epic Ensemble - Ensemble.wav"},
        {"Film/Battle/Epic Drums", "Shime", "Epic Drums - Shime.wav"},
        {"What? \"Loud\": <1>", "Kachi", "What Loud 1 - Kachi.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportFileName(c.preset, c.sound), c.expected) << c.preset;
}

TEST(ExportFileName, LongNamesAreShortenedKeepingTheExtension)
{
    // The preset name alone is 200 characters, well over the limit of 128.
    const auto name = exportFileName(juce::String::repeatedString("Taiko", 40), "Swell");
    EXPECT_LE(name.length(), 128);
    EXPECT_TRUE(name.endsWith(".wav"));
}

TEST(ExportsFolder, LivesInDocumentsAndIsCreated)
{
    const auto folder = exportsFolder();
    EXPECT_EQ(folder, testHome().getChildFile("Documents/Pelloran/Vellmark Sorrelin/Exports"));
    EXPECT_TRUE(folder.isDirectory());
}

TEST(ExportsFolder, FallsBackToTheHomeFolderWithoutUsableDocuments)
{
    const auto home = testHome().getChildFile("fallback-home");
    const auto expected = home.getChildFile("Pelloran/Vellmark Sorrelin/Exports");
    EXPECT_EQ(exportsFolderUnder(juce::File(), home), expected);

    const auto documentsIsAFile = testHome().getChildFile("not-a-folder");
    // An ordinary file cannot hold subfolders, so the home folder must be used.
    ASSERT_TRUE(documentsIsAFile.replaceWithText("x"));
    EXPECT_EQ(exportsFolderUnder(documentsIsAFile, home), expected);
    EXPECT_TRUE(expected.isDirectory());
}

} // namespace
} // namespace sorrelin::test
