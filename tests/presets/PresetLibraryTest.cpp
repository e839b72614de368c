/*
 * Exercises PresetLibrary on real files: listing, saving, loading, deleting, stepping through the
 * list and rewriting factory presets. The fixture empties the product folder and then constructs
 * processor, which writes the factory files, so each test begins with those eight presets and the
 * name "Init". Preset names are paths relative to the preset folder, without the extension, and
 * the current name is the state that stepping starts from. Many tests place files directly and
 * then look at what the library makes of them.
 */
#include "PersistenceFixture.h"

namespace sorrelin::test
{
namespace
{

class PresetLibraryTest : public PersistenceTest
{
protected:
    PresetLibrary& library() { return processor.presetLibrary; }

    // Bypasses the library, so a test can place files that savePreset would refuse, including ones
    // outside the preset folder. Parent folders are made as needed, and empty text stands for the
    // smallest loadable preset, a bare root element.
    void writeFile(const juce::String& relativePath, const juce::String& text = {})
    {
        const auto file = presetsFolder().getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text.isEmpty() ? "<VellmarkSorrelin/>" : text);
    }

    // Needed where a test expects an exact list, as the fixture's processor has already written
    // the factory files. Constructing another KitProcessor would bring them back.
    void removeFactoryFolder() { presetsFolder().getChildFile("Factory").deleteRecursively(); }
};

// In the order listPresets returns them, which the stepping tests rely on when they use indexes 0,
// 6 and 7.
const juce::StringArray factoryNames{"Factory/Crushed War Drums", "Factory/Dark Impacts",
                                     "Factory/Epic Ensemble",     "Factory/Gated Hits",
                                     "Factory/Intimate Taiko",    "Factory/Roll Builder",
                                     "Factory/Sorrelin Default",  "Factory/Trailer Taiko"};

TEST_F(PresetLibraryTest, FoldersLandInTheUsersApplicationData)
{
    const auto appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    EXPECT_EQ(library().presetFolder(), appData.getChildFile("Pelloran/Vellmark Sorrelin/Presets"));
    // The fixture deletes the product folder before each test, so these paths have to lie in the
    // test home and not in the user's real data.
    EXPECT_TRUE(library().presetFolder().isAChildOf(testHome()));
    EXPECT_EQ(processor.defaultNotesFile(),
              appData.getChildFile("Pelloran/Vellmark Sorrelin/DefaultNotes.xml"));
}

TEST_F(PresetLibraryTest, ConstructionWritesTheEightFactoryPresets)
{
    EXPECT_EQ(library().listPresets(), factoryNames);
    EXPECT_EQ(library().listFolders(), juce::StringArray{"Factory"});
    // Writing the factory files does not select one of them.
    EXPECT_EQ(library().getCurrentName(), "Init");
}

TEST_F(PresetLibraryTest, EmptyFolderListsNothingAndSteppingDoesNothing)
{
    removeFactoryFolder();
    EXPECT_TRUE(library().listPresets().isEmpty());
    // With an empty list there is no entry to step to, so both directions must leave the name
    // alone.
    library().nextPreset();
    library().previousPreset();
    EXPECT_EQ(library().getCurrentName(), "Init");
}

TEST_F(PresetLibraryTest, ListingIgnoresCaseAndFlattensFolders)
{
    removeFactoryFolder();
    writeFile("b.vlsor");
    writeFile("A.vlsor");
    writeFile("Factory/c.vlsor");
    writeFile("Old.Preset.vlsor");
    writeFile("a/z.vlsor");
    writeFile("notes.txt");
    writeFile("Other.VLSOR");
    // Sorting ignores case across folders, which puts a/z between A and b. The extension is
    // matched with case, so Other.VLSOR is left out, and just the last extension is removed, which
    // keeps the dot in Old.Preset.
    EXPECT_EQ(library().listPresets(),
              (juce::StringArray{"A", "a/z", "b", "Factory/c", "Old.Preset"}));
    EXPECT_EQ(library().listFolders(), (juce::StringArray{"a", "Factory"}));
}

TEST_F(PresetLibraryTest, SavingMakesNestedFolders)
{
    setPlain(processor, "odaikoTune", 45.0f);
    ASSERT_TRUE(library().savePreset("Film/Battle/Epic Drums"));
    EXPECT_EQ(library().getCurrentName(), "Film/Battle/Epic Drums");
    EXPECT_TRUE(presetsFolder().getChildFile("Film/Battle/Epic Drums.vlsor").existsAsFile());
    EXPECT_TRUE(library().listPresets().contains("Film/Battle/Epic Drums"));
    // A nested folder is listed by its path below the preset folder.
    EXPECT_TRUE(library().listFolders().contains("Film/Battle"));

    // Moved away from the saved value, so that 45 can come back only through the load.
    setPlain(processor, "odaikoTune", 80.0f);
    ASSERT_TRUE(library().loadPreset("Film/Battle/Epic Drums"));
    EXPECT_EQ(plainValue(processor, "odaikoTune"), 45.0f);
}

TEST_F(PresetLibraryTest, SavedFileUsesTheDefaultXmlTextFormat)
{
    ASSERT_TRUE(library().savePreset("Format"));
    const auto text = presetsFolder().getChildFile("Format.vlsor").loadFileAsString();
    // The root has no attributes here: saving adds neither a preset name nor a factory version to
    // a state that had none.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                "<VellmarkSorrelin>\r\n"));
    EXPECT_EQ(text.indexOfChar('\n'), text.indexOfChar('\r') + 1);
    EXPECT_EQ(leftoverTemporaries(), 0);
}

TEST_F(PresetLibraryTest, NamesLeavingThePresetFolderAreRefused)
{
    // Both files exist, so loading or deleting them under the names below must fail because of the
    // name and not because nothing is there.
    writeFile("../Outside.vlsor");
    writeFile("Inside.vlsor");
    // Covers the empty name, dot segments at the start and in the middle, absolute paths, empty
    // segments and backslashes. "./Inside" is refused although it would lead to a file inside the
    // folder.
    for (const auto* name : {"", "..", "../Outside", "a/../../Outside", "/tmp/Abs", "a//b", "a/",
                             "./Inside", "Film/./x", "a\\..\\Outside", "/"})
    {
        EXPECT_FALSE(library().savePreset(name)) << name;
        EXPECT_FALSE(library().loadPreset(name)) << name;
        EXPECT_FALSE(library().deletePreset(name)) << name;
        EXPECT_EQ(library().getCurrentName(), "Init") << name;
    }
    // Shows that none of the refused deletes reached the file outside.
    EXPECT_TRUE(productFolder().getChildFile("Outside.vlsor").existsAsFile());
    EXPECT_FALSE(juce::File("/tmp/Abs.vlsor").exists());

    // Names a host project restores go through the same check when loaded.
    library().setCurrentName("../Outside");
    // The restored name is not in the list, so stepping begins at the first entry, just as it does
    // from "Init".
    library().nextPreset();
    EXPECT_EQ(library().getCurrentName(), library().listPresets()[0]);

    EXPECT_TRUE(library().savePreset("~home/x"));
    // getChildFile would read "~home" as the home folder; the preset lands inside.
    EXPECT_TRUE(juce::File(presetsFolder().getFullPathName() + "/~home/x.vlsor").existsAsFile());
}

TEST_F(PresetLibraryTest, FailedSaveKeepsTheOldFileAndTheName)
{
    ASSERT_TRUE(library().savePreset("Keep"));
    const auto file = presetsFolder().getChildFile("Keep.vlsor");
    const auto original = fileBytes(file);
    // The first save made "Keep" the current name. Going back to "Init" lets the check below see
    // whether the failed save sets it again.
    library().resetToInit();
    // Gives the second save different content, so unchanged bytes mean that the old file really
    // was kept.
    setPlain(processor, "odaikoTune", 45.0f);
    {
        // Limits just the failing save; the block ends before the file is read back.
        const FileSizeLimit diskFull(512);
        EXPECT_FALSE(library().savePreset("Keep"));
    }
    EXPECT_EQ(fileBytes(file), original);
    EXPECT_EQ(library().getCurrentName(), "Init");
    EXPECT_EQ(leftoverTemporaries(), 0);
}

TEST_F(PresetLibraryTest, LoadingRefusesForeignAndBrokenFiles)
{
    setPlain(processor, "odaikoTune", 45.0f);
    // Well-formed but with another root, so the parameter inside must not be applied.
    writeFile("Foreign.vlsor", "<OtherSynth><PARAM id=\"odaikoTune\" value=\"80\"/></OtherSynth>");
    // The root is not closed, and the value in front of the missing end must not be applied
    // either.
    writeFile("Broken.vlsor", "<VellmarkSorrelin><PARAM id=\"odaikoTune\" value=\"80\"/>");
    // Creates a directory named Folder.vlsor, so the path exists but is not a file.
    writeFile("Folder.vlsor/inner.vlsor");
    for (const auto* name : {"Foreign", "Broken", "Folder", "Missing"})
    {
        EXPECT_FALSE(library().loadPreset(name)) << name;
        EXPECT_EQ(plainValue(processor, "odaikoTune"), 45.0f) << name;
        EXPECT_EQ(library().getCurrentName(), "Init") << name;
    }
}

TEST_F(PresetLibraryTest, LoadingIgnoresCaseOfTheRootAndKeepsValuesThatAreNotFinite)
{
    setPlain(processor, "odaikoTune", 45.0f);
    setPlain(processor, "nagadoTune", 100.0f);
    // Three rules in one file: the root tag matches in any case, values that are not finite leave
    // the current value alone, and NOTES is ignored. The good value comes after the bad ones to
    // show that they do not stop the load.
    writeFile("Odd.vlsor", "<vellmarksorrelin>"
                           "<PARAM id=\"odaikoTune\" value=\"nan\"/>"
                           "<PARAM id=\"nagadoTune\" value=\"inf\"/>"
                           "<PARAM id=\"okedoDrive\" value=\"12\"/>"
                           "<NOTES keysPad=\"3\"/>"
                           "</vellmarksorrelin>");
    ASSERT_TRUE(library().loadPreset("Odd"));
    EXPECT_EQ(plainValue(processor, "odaikoTune"), 45.0f);
    EXPECT_EQ(plainValue(processor, "nagadoTune"), 100.0f);
    EXPECT_EQ(plainValue(processor, "okedoDrive"), 12.0f);
    // Still at its starting value: a preset does not touch the note layout or Keys.
    EXPECT_EQ(processor.keysPad, -1);
    const auto tree = processor.parameters.copyState();
    // The tree keeps its usual type name whatever case the file used, so later saves are spelled
    // as normal.
    EXPECT_EQ(tree.getType().toString(), "VellmarkSorrelin");
    EXPECT_FALSE(tree.getChildWithName("NOTES").isValid());
}

TEST_F(PresetLibraryTest, StepsFromInitAndWrapsAround)
{
    library().nextPreset();
    EXPECT_EQ(library().getCurrentName(), factoryNames[0]);
    // Going back from index 0 wraps to 7, and the next step forward wraps to 0 again.
    library().previousPreset();
    EXPECT_EQ(library().getCurrentName(), factoryNames[7]);
    library().nextPreset();
    EXPECT_EQ(library().getCurrentName(), factoryNames[0]);

    library().resetToInit();
    // "Init" is not in the list: stepping back from it enters at the end, stepping forward at the
    // start.
    library().previousPreset();
    EXPECT_EQ(library().getCurrentName(), factoryNames[7]);
    library().previousPreset();
    EXPECT_EQ(library().getCurrentName(), factoryNames[6]);
}

TEST_F(PresetLibraryTest, ResetToInitRestoresEveryDefault)
{
    juce::Random random(7);
    // Random values come first and a preset on top, so the reset has to clear what both left
    // behind.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(random.nextFloat());
    ASSERT_TRUE(library().loadPreset("Factory/Trailer Taiko"));
    library().resetToInit();
    // Both sides are normalised from 0 to 1, so no conversion can hide a difference.
    for (auto* parameter : processor.getParameters())
        EXPECT_EQ(parameter->getValue(), parameter->getDefaultValue()) << parameter->getName(40);
    EXPECT_EQ(library().getCurrentName(), "Init");
}

TEST_F(PresetLibraryTest, DeletedFactoryPresetReturnsWithTheNextInstance)
{
    EXPECT_TRUE(library().deletePreset("Factory/Gated Hits"));
    EXPECT_FALSE(library().listPresets().contains("Factory/Gated Hits"));
    // The file is already gone, and deleting a missing preset reports false.
    EXPECT_FALSE(library().deletePreset("Factory/Gated Hits"));
    // Constructing an instance writes missing factory files. The first library then lists the
    // preset again without being told, so its list must not be stale.
    KitProcessor next;
    EXPECT_TRUE(library().listPresets().contains("Factory/Gated Hits"));
}

TEST_F(PresetLibraryTest, FactoryFilesAreRewrittenOnlyWhenOlder)
{
    const auto factory = presetsFolder().getChildFile("Factory");
    // Read before the file is replaced below, as the reference for what a rewrite has to produce.
    const auto fresh = fileBytes(factory.getChildFile("Gated Hits.vlsor"));
    // The planted parameter value makes these files differ from the real presets, so a rewrite can
    // be told from a file left alone.
    auto withVersion = [](int version)
    {
        return "<VellmarkSorrelin factoryVersion=\"" + juce::String(version) +
               "\"><PARAM id=\"odaikoTune\" value=\"99\"/></VellmarkSorrelin>";
    };
    // The table's version is 3: the file with 2 is older and gets replaced, while those with 3 and
    // 4 stay even though their content differs. A file that cannot be parsed has no version to
    // trust and is replaced too.
    factory.getChildFile("Gated Hits.vlsor").replaceWithText(withVersion(2));
    factory.getChildFile("Dark Impacts.vlsor").replaceWithText(withVersion(3));
    factory.getChildFile("Roll Builder.vlsor").replaceWithText(withVersion(4));
    factory.getChildFile("Epic Ensemble.vlsor").replaceWithText("not xml");
    const auto keptThree = fileBytes(factory.getChildFile("Dark Impacts.vlsor"));
    const auto keptFour = fileBytes(factory.getChildFile("Roll Builder.vlsor"));

    KitProcessor next;
    EXPECT_EQ(fileBytes(factory.getChildFile("Gated Hits.vlsor")), fresh);
    EXPECT_EQ(fileBytes(factory.getChildFile("Dark Impacts.vlsor")), keptThree);
    EXPECT_EQ(fileBytes(factory.getChildFile("Roll Builder.vlsor")), keptFour);
    const auto rewritten = juce::parseXML(factory.getChildFile("Epic Ensemble.vlsor"));
    ASSERT_NE(rewritten, nullptr);
    EXPECT_EQ(rewritten->getIntAttribute("factoryVersion"), 3);
}

TEST_F(PresetLibraryTest, FailedFactoryRewriteKeepsTheOldFile)
{
    const auto file = presetsFolder().getChildFile("Factory/Gated Hits.vlsor");
    // Version 2 makes this file due for rewriting; with the current version it would be skipped
    // and the failure never tried.
    file.replaceWithText("<VellmarkSorrelin factoryVersion=\"2\"/>");
    const auto old = fileBytes(file);
    {
        const FileSizeLimit diskFull(512);
        // Called directly rather than by constructing a processor, so that just the preset writing
        // runs under the limit.
        library().writeFactoryPresets(processor.descriptor->factoryPresets,
                                      processor.descriptor->factoryVersion);
    }
    // The old version 2 file must survive whole, neither cut short nor removed.
    EXPECT_EQ(fileBytes(file), old);
    EXPECT_EQ(leftoverTemporaries(), 0);
}

} // namespace
} // namespace sorrelin::test
