// The Exports folder is made by the first write into it, never by a host opening a project.
#include "editor/EditorFrameFixture.h"
#include "export/ExportActions.h"
#include "export/ExportFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

// One processor saves a project and a second one loads it, with its editor opened, ticked and
// closed again. The label has to name the folder through all of that while the folder stays
// absent, and only writeDragFile may bring it into being.
TEST(ExportsFolderOnDemand, AProjectLoadedWithItsWindowOpenMakesNoFolderUntilADrag)
{
    const auto documents = testHome().getChildFile("Documents");
    const auto expected = documents.getChildFile("Pelloran/Vellmark Sorrelin/Exports");
    // Clears what an earlier run or test may have left, since the checks below would otherwise
    // find an old folder.
    documents.getChildFile("Pelloran").deleteRecursively();
    ASSERT_TRUE(documents.createDirectory());

    juce::MemoryBlock project;
    {
        KitProcessor saved;
        saved.presetLibrary.setCurrentName("Trailer Taiko");
        saved.getStateInformation(project);
    }
    // What a host does with a project: a new instance, its state, audio, and the window.
    KitProcessor processor;
    processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    processor.prepareToPlay(48000.0, 512);
    {
        KitEditor editor(processor);
        editor.tick();
        EXPECT_EQ(editor.getExportsLabel().getText(), "Exports: " + expected.getFullPathName());
    }
    EXPECT_FALSE(documents.getChildFile("Pelloran").exists());
    // Asked before the next check, so a lookup that created the folder as a side effect would fail
    // there.
    EXPECT_EQ(exportsFolderLocation(), expected);
    EXPECT_FALSE(expected.exists()) << "asking where it is makes nothing";

    ExportActions actions(processor, {});
    const auto dragged = actions.writeDragFile(0);
    EXPECT_EQ(dragged.getParentDirectory(), expected);
    EXPECT_TRUE(dragged.existsAsFile());
    processor.releaseResources();
}

TEST(ExportsFolderOnDemand, TheLocationFollowsTheFolderThatWouldBeMade)
{
    const auto home = testHome().getChildFile("location-home");
    const auto documents = home.getChildFile("Documents");
    ASSERT_TRUE(documents.createDirectory());
    const auto inDocuments = documents.getChildFile("Pelloran/Vellmark Sorrelin/Exports");
    const auto inHome = home.getChildFile("Pelloran/Vellmark Sorrelin/Exports");
    const auto aFile = home.getChildFile("a-file");
    ASSERT_TRUE(aFile.replaceWithText("x"));

    const struct Case
    {
        const char* what;
        juce::File documents;
        juce::File expected;
    } cases[] = {
        {"Documents there", documents, inDocuments},
        {"Documents missing but its parent writable", home.getChildFile("NewDocs"),
         home.getChildFile("NewDocs/Pelloran/Vellmark Sorrelin/Exports")},
        {"no Documents folder known", juce::File(), inHome},
        {"Documents is a file", aFile, inHome},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(exportsFolderLocationUnder(c.documents, home), c.expected) << c.what;
        // The lookup comes first and the making second: the folder must still be missing after the
        // lookup, and the make must then return the very path that was predicted.
        EXPECT_FALSE(c.expected.exists()) << c.what;
        EXPECT_EQ(exportsFolderUnder(c.documents, home), c.expected) << c.what;
        EXPECT_TRUE(c.expected.isDirectory()) << c.what;
        // Two steps up from Exports is the Pelloran folder. It has to go after each case, because
        // the last two cases both expect inHome and the second of them would otherwise find it
        // already there.
        c.expected.getParentDirectory().getParentDirectory().deleteRecursively();
    }
}

} // namespace
} // namespace sorrelin::test
