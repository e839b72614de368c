// The export actions, their file chooser and the drag tile, driven as the editor drives them.
#include "export/ExportActions.h"
#include "editor/Palette.h"
#include "export/DragTile.h"
#include "export/ExportFiles.h"
#include "export/ExportTestHelpers.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

// The expected file name "Init - O-daiko.wav" and the chooser title "Export O-daiko as WAV" both
// belong to the sound at index 0, so the index and those texts must change together.
constexpr int odaiko = 0;

struct Status
{
    juce::String text;
    bool failed = false;
};

/** Every status an action reported, in order. */
struct StatusLog
{
    // The returned callback keeps a pointer to this log, so the log must stay in place and outlive
    // whatever holds the callback.
    ExportStatus callback()
    {
        return [this](const juce::String& text, bool failed) { entries.push_back({text, failed}); };
    }
    std::vector<Status> entries;
};

// Choosers open, close and answer through queued messages, and no message loop runs by itself in a
// test. A check made before this call would see the state from before those messages were
// delivered.
void letAsyncThingsHappen()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
}

/** The file choosers JUCE itself draws that are on the desktop now. */
std::vector<juce::FileChooserDialogBox*> openChooserBoxes()
{
    // The pointers do not own the boxes: a box can be deleted as soon as messages run again, so a
    // test that looks at one later holds it in a SafePointer.
    std::vector<juce::FileChooserDialogBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*>(desktop.getComponent(i)))
            boxes.push_back(box);
    return boxes;
}

class ExportActionsTest : public ::testing::Test
{
protected:
    KitProcessor processor;
    StatusLog log;
    // Declared after processor and log because members are destroyed in reverse order: the actions
    // go first, while the log their callback writes to still exists.
    ExportActions actions{processor, log.callback()};
    juce::File folder = scratchFolder("export-actions");
};

TEST_F(ExportActionsTest, EachOutcomeReportsItsTextAndWhetherItFailed)
{
    const auto blocker = folder.getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("a file where a folder should be"));
    const auto kitFolder = folder.getChildFile("kit");
    ASSERT_TRUE(kitFolder.createDirectory());
    const auto dragged = exportsFolder().getChildFile("Init - O-daiko.wav");
    // Another sound than the first drag's: it may not replace that file, so it takes the next.
    const auto draggedAgain = exportsFolder().getChildFile("Init - O-daiko 2.wav");
    const auto path = [](const juce::File& f) { return f.getFullPathName(); };

    struct Case
    {
        const char* what;
        std::function<bool()> actAsExpected; // what the action returns is what it reported
        juce::String text;
        bool failed;
        bool limitFileSize = false;
    };
    const Case cases[] = {
        {"sound", [&] { return actions.exportSoundTo(odaiko, folder.getChildFile("hit")); },
         "Saved " + path(folder.getChildFile("hit.wav")), false},
        {"sound under a file",
         [&] { return !actions.exportSoundTo(odaiko, blocker.getChildFile("hit.wav")); },
         "Couldn't write " + path(blocker.getChildFile("hit.wav")), true},
        {"kit", [&] { return actions.exportKitTo(kitFolder); },
         "Saved the kit (8 WAVs) to " + path(kitFolder), false},
        {"kit into a folder that cannot be written",
         [&] { return !actions.exportKitTo(kitFolder); },
         "Only 0 of 8 WAVs could be written to " + path(kitFolder), true, true},
        {"drag", [&] { return actions.writeDragFile(odaiko) == dragged; },
         "Dragging " + path(dragged), false},
        {"drag that cannot be written",
         [&]
         {
             setParameter(processor, "output", -6.0f);
             return actions.writeDragFile(odaiko) == juce::File();
         },
         "Couldn't write " + path(draggedAgain), true, true},
    };
    for (const auto& c : cases)
    {
        log.entries.clear();
        {
            std::optional<FileSizeLimit> limit;
            if (c.limitFileSize)
                limit.emplace(1000);
            EXPECT_TRUE(c.actAsExpected()) << c.what;
        }
        ASSERT_EQ(log.entries.size(), 1u) << c.what;
        EXPECT_EQ(log.entries[0].text, c.text) << c.what;
        EXPECT_EQ(log.entries[0].failed, c.failed) << c.what;
    }
    EXPECT_EQ(kitFolder.getNumberOfChildFiles(juce::File::findFiles), 8);
    EXPECT_EQ(readWav(dragged).audio.getNumChannels(), 2) << "the failed drag kept the old file";

    log.entries.clear();
    EXPECT_FALSE(actions.exportKitTo(blocker)) << "a kit destination must be a folder";
    EXPECT_TRUE(log.entries.empty());
}

// Moves of 5 pixels or less are clicks; past that the tile writes the file once per gesture,
// and further moves while the external drag runs are ignored.
TEST_F(ExportActionsTest, DragTileWritesTheFileOnlyOncePastFivePixels)
{
    int provided = 0;
    KitEditor::DragTile tile(
        [&]
        {
            ++provided;
            return actions.writeDragFile(odaiko);
        });
    tile.setBounds(100, 100, 220, 76);
    tile.addToDesktop(0); // the desktop's drag and drop needs a window to start from
    tile.setVisible(true);
    letAsyncThingsHappen();
    const auto file = exportsFolder().getChildFile("Init - O-daiko.wav");
    // An earlier test or run may have left this file in the exports folder. Without deleting it,
    // finding the file later would not prove that this drag wrote it.
    file.deleteFile();

    const juce::Point<float> down{20.0f, 20.0f};
    // Hands the tile a drag event directly, without moving the real pointer. The press position is
    // always down, so each offset is a distance from the press and successive calls do not add up.
    auto dragTo = [&](juce::Point<float> offset)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(),
                                     down + offset, juce::ModifierKeys::leftButtonModifier,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f,
                                     0.0f, &tile, &tile, now, down, now, 1, true);
        tile.mouseDrag(event);
    };

    for (const auto offset : {juce::Point<float>{5.0f, 0.0f}, {3.0f, 4.0f}, {3.6f, 3.6f}})
    {
        dragTo(offset); // 5 pixels, 5 pixels, 5.09 pixels rounded to 5
        EXPECT_EQ(provided, 0) << offset.toString();
    }
    EXPECT_FALSE(file.exists());

    // The distance is 4 times the square root of 2, about 5.66. It rounds to 6 and is the first
    // move above the limit of 5, so the provider runs once.
    dragTo({4.0f, 4.0f}); // 5.66 pixels, rounded to 6
    EXPECT_EQ(provided, 1);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_TRUE(tile.isDragging());
    dragTo({40.0f, 0.0f});
    EXPECT_EQ(provided, 1) << "a move during the drag writes nothing more";

    // The release is also handed over directly, since the tile got its moves that way and no real
    // button is down. It is what ends the gesture for isDragging().
    tile.mouseUp(juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), down, juce::ModifierKeys(),
        juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &tile, &tile,
        juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, true));
    EXPECT_FALSE(tile.isDragging());
    tile.removeFromDesktop(); // ends the desktop's drag with the window
    letAsyncThingsHappen();
}

TEST_F(ExportActionsTest, DragTileDrawsADashedFrameInTheSoundsColour)
{
    // Nothing is dragged here, so the provider only has to exist and can return an empty file.
    KitEditor::DragTile tile([] { return juce::File(); });
    tile.setSound("Swell", juce::Colour(0xff4fc3f7));
    tile.setBounds(0, 0, 220, 76);
    // At scale 1 a pixel of the image is a pixel of the component, so the positions below can be
    // read as tile coordinates.
    const auto image = tile.createComponentSnapshot(tile.getLocalBounds(), true, 1.0f);
    auto folderForPictures = juce::File(SORRELIN_EDITOR_ARTEFACTS);
    folderForPictures.createDirectory();
    juce::FileOutputStream png(folderForPictures.getChildFile("drag-tile.png"));
    // A FileOutputStream opened on an existing file starts at its end. Without going back to 0 and
    // truncating, a second run would append its picture after the old one.
    png.setPosition(0);
    png.truncate();
    juce::PNGImageFormat().writeImageToStream(image, png);

    // The fill: the accent at 8 % inside the frame, away from the text.
    const auto inside = image.getPixelAt(10, 38);
    // 0.08 * 255 is 20.4, so with the tolerance of 2 an alpha from 19 to 22 passes.
    EXPECT_NEAR(inside.getAlpha(), 0.08 * 255, 2.0);
    EXPECT_GT(inside.getBlue(), inside.getRed());
    // The frame along the top edge: dashes of the accent with gaps between them.
    int dashes = 0;
    bool lit = false;
    // Counts the places where the row changes from unlit to lit, so a dash several pixels wide
    // counts once. A dash already under way at x = 10 counts too, because lit starts as false.
    for (int x = 10; x < 210; ++x)
    {
        // The threshold of 100 lies far above the fill's alpha of about 20, so fill showing
        // between two dashes still counts as a gap.
        const bool now = image.getPixelAt(x, 1).getAlpha() > 100;
        dashes += now && !lit ? 1 : 0;
        lit = now;
    }
    // One dash is expected per 9 pixels over the 200 scanned. The integer division gives 22, and
    // the tolerance accepts 20 to 24, as a dash may be cut at either end.
    EXPECT_NEAR(dashes, 200 / 9, 2);
    // The label in the text colour somewhere in the upper half.
    bool labelled = false;
    // The comparison is exact, so only a pixel wholly covered by a letter matches, not the blended
    // edges. The search therefore covers an area instead of one fixed point.
    for (int y = 20; y < 41 && !labelled; ++y)
        for (int x = 60; x < 160 && !labelled; ++x)
            labelled = image.getPixelAt(x, y).getARGB() == Palette::text;
    EXPECT_TRUE(labelled);
}

class ExportChooser : public ExportActionsTest
{
protected:
    void SetUp() override
    {
        // A desktop chooser (zenity, kdialog) runs in another process, out of the test's reach.
        actions.setDesktopChooser(false);
    }
};

TEST_F(ExportChooser, SecondClickWhileAChooserIsOpenIsIgnoredUntilItReturns)
{
    actions.exportSelectedSound(odaiko);
    letAsyncThingsHappen();
    ASSERT_TRUE(actions.isChooserOpen());
    auto boxes = openChooserBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Becomes null if the box is deleted, which the plain pointer in boxes could not show.
    const juce::Component::SafePointer<juce::Component> first(boxes[0]);
    EXPECT_EQ(first->getName(), "Export O-daiko as WAV");

    // Both kinds of export are tried, the second with another sound, because one open chooser has
    // to block them all.
    actions.exportKit();
    actions.exportSelectedSound(3);
    letAsyncThingsHappen();
    EXPECT_EQ(openChooserBoxes(), boxes) << "the open chooser stays, and no other opens";
    EXPECT_NE(first, nullptr);

    // Pressing Save returns the proposed file: the sound is written and a new click works.
    boxes[0]->exitModalState(1);
    // Leaving the modal state only queues the answer. The file is written and the chooser counted
    // as closed once the loop has delivered it.
    letAsyncThingsHappen();
    EXPECT_FALSE(actions.isChooserOpen());
    const auto saved = exportsFolder().getChildFile("Init - O-daiko.wav");
    // One entry shows that the save reported once and that the two ignored clicks reported
    // nothing.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text, "Saved " + saved.getFullPathName());

    actions.exportKit();
    letAsyncThingsHappen();
    boxes = openChooserBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->getName(), "Choose a folder for the kit");
    // Closing from code counts as a cancel: the box goes, and the log still holds just the entry
    // from the save above.
    actions.closeChooser();
    letAsyncThingsHappen();
    EXPECT_TRUE(openChooserBoxes().empty());
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(ExportChooser, ChooserOpenWhenTheActionsGoIsClosedAndReportsNothing)
{
    int reports = 0;
    auto owned =
        std::make_unique<ExportActions>(processor, [&](const juce::String&, bool) { ++reports; });
    owned->setDesktopChooser(false);
    owned->exportKit();
    letAsyncThingsHappen();
    auto boxes = openChooserBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const juce::Component::SafePointer<juce::Component> box(boxes[0]);
    owned.reset();
    letAsyncThingsHappen();
    EXPECT_EQ(box, nullptr);
    EXPECT_TRUE(openChooserBoxes().empty());
    EXPECT_EQ(reports, 0);
}

} // namespace
} // namespace sorrelin::test
