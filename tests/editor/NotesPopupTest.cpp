/*
 * Drives the notes popup with real pointer clicks and direct box changes, and compares it with the
 * processor it edits. The fixture opens the popup in a call-out box on the desktop, and the tests
 * share its processor, popup and list of open popups. A control writes to the processor's atomics
 * at once, while note texts and the enabled state of the boxes follow at the popup's next timer
 * refresh. Tests therefore read the processor right after an action, but call waitForRefresh
 * before they read those parts of the popup. The closing tests check that learning ends with the
 * popup and that a closed popup no longer touches the processor.
 */
#include "editor/NotesPopup.h"
#include "editor/ComponentsFixture.h"
#include "editor/Palette.h"
#include "processor/KitProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sorrelin
{
namespace
{

using NotesPopup = KitEditor::NotesPopup;

// Runs for the whole time given, delivering timers and posted messages. Where there is a condition
// to wait for, the tests use test::runMessageLoopUntil instead.
void runMessageLoop(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

/** A real click of the X pointer in the middle of a component on screen. The pointer leaves
    first: a move that waits for the pointer to arrive never returns when it is already there. */
void click(const juce::Component& target)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on to
    // its own checks.
    ASSERT_TRUE(test::xdotool({"mousemove", "0", "0"}));
    ASSERT_TRUE(test::DesktopWindow::clickAt(target));
}

/** A processor with the popup open in a call-out box on the desktop, as the editor opens it. */
class NotesPopupTest : public ::testing::Test
{
protected:
    NotesPopupTest()
    {
        auto content = std::make_unique<NotesPopup>(*processor);
        // Taken before the move, which hands the popup over to the call-out box. The SafePointer
        // turns null once the popup is deleted, and the closing tests use that to see the
        // deletion.
        popup = content.get();
        popups.launch(std::move(content), {600, 300, 76, 28});
        EXPECT_TRUE(test::runMessageLoopUntil([this] { return popup->isShowing(); }));
        runMessageLoop(100);
    }

    ~NotesPopupTest() override
    {
        // Closing only starts the deletion, so the loop runs on briefly while the processor still
        // exists. The default file goes too, because a new processor starts with the layout saved
        // in it and would carry it into the next test.
        popups.closeAll();
        runMessageLoop(20);
        defaultFile().deleteFile();
    }

    static juce::File defaultFile()
    {
        return test::productFolder().getChildFile("DefaultNotes.xml");
    }

    /** Lets the popup's 66 ms timer see what changed. */
    static void waitForRefresh() { runMessageLoop(150); }

    // Held by pointer so that a test can destroy it early, while a closed popup is still waiting
    // to be deleted.
    std::unique_ptr<KitProcessor> processor = std::make_unique<KitProcessor>();
    OpenPopups popups; // after the processor: closed first
    juce::Component::SafePointer<NotesPopup> popup;
};

TEST_F(NotesPopupTest, LaysOutEveryControlForEightSounds)
{
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getBounds().getWidth(), 580);
    EXPECT_EQ(popup->getBounds().getHeight(), 490);
    EXPECT_EQ(popup->getKeysSoundBox().getBounds(), juce::Rectangle<int>(12, 60, 130, 28));
    EXPECT_EQ(popup->getKeysFromBox().getBounds(), juce::Rectangle<int>(188, 60, 110, 28));
    EXPECT_EQ(popup->getKeysToBox().getBounds(), juce::Rectangle<int>(320, 60, 110, 28));
    EXPECT_EQ(popup->getKeysRootBox().getBounds(), juce::Rectangle<int>(474, 60, 94, 28));
    for (int row = 0; row < 8; ++row)
    {
        // Rows are 28 apart with buttons 24 high: row 7 starts at 156 + 196 = 352 and ends at 376,
        // which leaves 12 above the Reset button at 388.
        EXPECT_EQ(popup->getLearnButton(row).getBounds(),
                  juce::Rectangle<int>(442, 156 + 28 * row, 64, 24));
        EXPECT_EQ(popup->getClearButton(row).getBounds(),
                  juce::Rectangle<int>(512, 156 + 28 * row, 56, 24));
    }
    EXPECT_EQ(popup->getResetButton().getBounds(), juce::Rectangle<int>(12, 388, 150, 28));
    EXPECT_EQ(popup->getSaveDefaultButton().getBounds(), juce::Rectangle<int>(170, 388, 200, 28));
    // Items are counted from 0 and so are notes, so the item's index is the note number: item 60
    // is C3.
    EXPECT_EQ(popup->getKeysRootBox().getItemText(60), "C3  (FL C5)");
}

TEST_F(NotesPopupTest, LearnIsOnForOneSoundAtATime)
{
    const int version = processor->notesVersion.load();
    struct Step
    {
        int clickedRow, learnTarget;
    };
    // Row 5, then row 2 takes over at once, then row 2 again turns learning off.
    const Step steps[] = {{5, 5}, {2, 2}, {2, -1}};
    for (const auto& step : steps)
    {
        click(popup->getLearnButton(step.clickedRow));
        // In the last step the target is -1, which equals no row, so the loop below then demands
        // that every button is off.
        EXPECT_EQ(processor->learnPad.load(), step.learnTarget) << "row " << step.clickedRow;
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(popup->getLearnButton(row).getToggleState(), row == step.learnTarget)
                << "after row " << step.clickedRow << ", row " << row;
    }
    EXPECT_EQ(processor->notesVersion.load(), version); // learning alone changes no note
}

/** A click handed straight to the window, so nothing else (no timer) runs in between. */
void clickWithoutMessageLoop(juce::Component& target)
{
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    // The window takes positions in its own coordinates, so the centre of the button is converted
    // from the button's.
    const auto where =
        peer->getComponent().getLocalPoint(&target, target.getLocalBounds().getCentre());
    const auto time = juce::Time::currentTimeMillis();
    // A move without buttons, a press and a release, with times 5 ms apart so that they form one
    // click in the right order.
    for (const auto& [buttons, at] : {std::pair{juce::ModifierKeys(), time},
                                      {juce::ModifierKeys::leftButtonModifier, time + 5},
                                      {juce::ModifierKeys(), time + 10}})
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where.toFloat(),
                               buttons, juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, at);
}

// No message loop runs between the second click and the checks. Button 5 can thus only have gone
// off while button 2's click was handled, not through a timer refresh.
TEST_F(NotesPopupTest, AnotherLearnButtonGoesOffWithinTheSameClick)
{
    click(popup->getLearnButton(5));
    clickWithoutMessageLoop(popup->getLearnButton(2));
    EXPECT_EQ(processor->learnPad.load(), 2);
    EXPECT_FALSE(popup->getLearnButton(5).getToggleState());
    EXPECT_TRUE(popup->getLearnButton(2).getToggleState());
}

TEST_F(NotesPopupTest, NotesLearnedFromMidiShowWhileOpen)
{
    click(popup->getLearnButton(2));
    processor->prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> buffer(processor->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    // With C3 at 60, C1 is 60 - 24 = 36, so note 37 is the C#1 looked for below.
    midi.addEvent(juce::MidiMessage::noteOn(1, 37, (juce::uint8)100), 0);
    processor->processBlock(buffer, midi);

    waitForRefresh();
    EXPECT_TRUE(popup->getNotesText(2).contains("C#1")) << popup->getNotesText(2);
    // A learned note does not end learning: the row stays on until it is clicked again or
    // something else ends it.
    EXPECT_TRUE(popup->getLearnButton(2).getToggleState());
}

TEST_F(NotesPopupTest, ClearEmptiesOneRowAndAlwaysBumpsTheVersion)
{
    // Row 3 learns while row 0 is cleared, so that the check after the loop can show that one
    // row's Clear does not disturb another's learning.
    click(popup->getLearnButton(3));
    for (int pass = 0; pass < 2; ++pass) // the second Clear finds no notes left
    {
        const int version = processor->notesVersion.load();
        click(popup->getClearButton(0));
        EXPECT_EQ(processor->notesVersion.load(), version + 1) << "pass " << pass;
        EXPECT_TRUE(processor->notesForSound(0).empty());
    }
    EXPECT_FALSE(processor->notesForSound(1).empty());
    EXPECT_EQ(processor->learnPad.load(), 3); // Clear leaves learning alone

    waitForRefresh();
    EXPECT_EQ(popup->getNotesText(0), "(no notes)");
    EXPECT_NE(popup->getNotesText(1), "(no notes)");
}

TEST_F(NotesPopupTest, ResetEndsLearningAndRestoresTheFactoryLayout)
{
    click(popup->getLearnButton(1));
    click(popup->getClearButton(0));
    // Id 1 is Off and sound n has id n + 2, so 6 + 2 picks sound 6. The synchronous notification
    // runs the box's handler before the call returns, which lets the next line read the processor
    // without a wait.
    popup->getKeysSoundBox().setSelectedId(6 + 2, juce::sendNotificationSync);
    ASSERT_EQ(processor->keysPad.load(), 6);

    click(popup->getResetButton());
    EXPECT_EQ(processor->learnPad.load(), -1);
    EXPECT_EQ(processor->keysPad.load(), -1);
    waitForRefresh();
    // Six notes are named and the rest are counted, so this row holds 6 + 7 = 13 notes.
    EXPECT_EQ(popup->getNotesText(0), "C0, C#0, D0, D#0, E0, F0 and 7 more");
    EXPECT_EQ(popup->getKeysSoundBox().getText(), "Off");
    for (int row = 0; row < 8; ++row)
        EXPECT_FALSE(popup->getLearnButton(row).getToggleState()) << row;
}

TEST_F(NotesPopupTest, KeysBoxesWriteTheProcessorAndOffDisablesTheNoteBoxes)
{
    auto noteBoxesEnabled = [this]
    {
        return popup->getKeysFromBox().isEnabled() && popup->getKeysToBox().isEnabled() &&
               popup->getKeysRootBox().isEnabled();
    };
    EXPECT_FALSE(noteBoxesEnabled()); // Keys starts off

    struct Step
    {
        juce::ComboBox& box;
        int id;
        std::atomic<int>& member;
        int stored;
    };
    // The note boxes use the note plus one as id, because a ComboBox keeps id 0 for nothing
    // selected: id 41 stores note 40. The sound box is offset by two, since Off takes id 1. Each
    // change must raise the version by exactly one.
    const Step steps[] = {
        {popup->getKeysSoundBox(), 4 + 2, processor->keysPad, 4},
        {popup->getKeysFromBox(), 41, processor->keysLow, 40},
        {popup->getKeysToBox(), 100, processor->keysHigh, 99},
        {popup->getKeysRootBox(), 49, processor->keysRoot, 48},
    };
    for (const auto& step : steps)
    {
        const int version = processor->notesVersion.load();
        step.box.setSelectedId(step.id, juce::sendNotificationSync);
        EXPECT_EQ(step.member.load(), step.stored);
        EXPECT_EQ(processor->notesVersion.load(), version + 1);
    }
    waitForRefresh();
    EXPECT_TRUE(noteBoxesEnabled());

    popup->getKeysSoundBox().setSelectedId(1, juce::sendNotificationSync); // "Off"
    EXPECT_EQ(processor->keysPad.load(), -1);
    EXPECT_TRUE(noteBoxesEnabled()); // until the next refresh
    waitForRefresh();
    EXPECT_FALSE(noteBoxesEnabled());
    // Note 40, stored by the steps above, is E1: C1 is 36, and E lies four semitones higher.
    EXPECT_EQ(popup->getKeysFromBox().getText(), "E1  (FL E3)"); // the range is kept

    // These calls bypass the boxes, so the popup can learn of them only through its refresh. Root
    // 60 then shows as id 61.
    processor->setKeysSound(0); // from elsewhere: a restored project, another popup
    processor->setKeysRoot(60);
    waitForRefresh();
    EXPECT_TRUE(noteBoxesEnabled());
    EXPECT_EQ(popup->getKeysSoundBox().getText(), "O-daiko");
    EXPECT_EQ(popup->getKeysRootBox().getSelectedId(), 61);
}

TEST_F(NotesPopupTest, SavedDefaultHoldsTheLayoutAndNewCopiesStartWithIt)
{
    // An emptied sound 0 and Keys on sound 3 both differ from the factory layout, so a new copy
    // that shows them must have read the saved file.
    click(popup->getClearButton(0));
    popup->getKeysSoundBox().setSelectedId(3 + 2, juce::sendNotificationSync);
    click(popup->getSaveDefaultButton());

    EXPECT_EQ(popup->getStatusText(), "Saved: new copies will start with this layout");
    const auto xml = juce::parseXML(defaultFile());
    ASSERT_NE(xml, nullptr);
    // Compared as trees and not as text, so the formatting of the file does not matter.
    EXPECT_TRUE(juce::ValueTree::fromXml(*xml).isEquivalentTo(processor->notesToTree()));

    const KitProcessor newCopy;
    EXPECT_TRUE(newCopy.notesForSound(0).empty());
    EXPECT_EQ(newCopy.keysPad.load(), 3);
}

TEST_F(NotesPopupTest, AFailedSaveNamesTheFileAndLeavesWhatWasThere)
{
    // A folder where the file should be: it cannot be replaced by a file.
    ASSERT_TRUE(defaultFile().createDirectory());
    click(popup->getSaveDefaultButton());
    EXPECT_EQ(popup->getStatusText(), "Couldn't save " + defaultFile().getFullPathName());
    EXPECT_TRUE(defaultFile().isDirectory());
    // A folder left here would block the default file for the tests that follow.
    defaultFile().deleteRecursively();
}

TEST_F(NotesPopupTest, NoSettingsFolderIsNamedNotShownAsAnEmptyPath)
{
    // The home folder lies under a plain file, so no settings folder can be made in it.
    const auto blocker = test::testHome().getChildFile("not-a-folder");
    ASSERT_TRUE(blocker.replaceWithText("x"));
    // Copied into a String at once, because the pointer from getenv may no longer be valid after
    // setenv changes the variable.
    const juce::String home = std::getenv("HOME");
    ::setenv("HOME", blocker.getChildFile("home").getFullPathName().toRawUTF8(), 1);
    // Only stored here and asserted further down: an ASSERT leaves the test at once, and HOME
    // would then stay changed for all tests after it.
    const bool noFolder = processor->defaultNotesFile() == juce::File();
    click(popup->getSaveDefaultButton());
    ::setenv("HOME", home.toRawUTF8(), 1);
    blocker.deleteFile();

    ASSERT_TRUE(noFolder);
    EXPECT_EQ(popup->getStatusText(), noSettingsFolderText());
    EXPECT_TRUE(popup->getStatusText().startsWith("Couldn't save "));
    // HOME is restored by now, so this looks in the usual folder and shows that the failed save
    // did not fall back to it.
    EXPECT_FALSE(defaultFile().exists());
}

TEST_F(NotesPopupTest, ClickingOutsideClosesThePopupAndEndsLearning)
{
    click(popup->getLearnButton(4));
    ASSERT_EQ(processor->learnPad.load(), 4);

    juce::Component somewhereElse;
    somewhereElse.setSize(200, 100);
    // In the screen's far corner, whatever its size, and never over the popup.
    const auto corner =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getBottomRight() -
        juce::Point<int>(210, 110);
    if (popup->getScreenBounds().expanded(10).contains(corner))
        GTEST_SKIP() << "the screen is too small to click beside the popup";
    // The window is 200 x 100 and sits 210 x 110 before the corner, which keeps 10 pixels free to
    // the right of it and below.
    const test::DesktopWindow window(somewhereElse, corner);
    click(somewhereElse);
    // A null SafePointer means that the popup has been deleted, not merely hidden.
    EXPECT_TRUE(test::runMessageLoopUntil([this] { return popup == nullptr; }));

    EXPECT_EQ(popups.count(), 0);
    EXPECT_EQ(processor->learnPad.load(), -1);

    // Opened again, no row is learning.
    auto reopened = std::make_unique<NotesPopup>(*processor);
    for (int row = 0; row < 8; ++row)
        EXPECT_FALSE(reopened->getLearnButton(row).getToggleState()) << row;
}

// The popup is a window of its own: its tooltips show there, under a real resting pointer.
TEST_F(NotesPopupTest, TooltipsShowInThePopup)
{
    const auto& target = popup->getResetButton();
    const auto centre = target.getScreenBounds().getCentre();
    ASSERT_TRUE(test::xdotool({"mousemove", "0", "0"}));
    ASSERT_TRUE(test::xdotool({"mousemove", juce::String(centre.x), juce::String(centre.y)}));
    // The tip is looked for among the popup's own children, since a tip shown by another window
    // would not prove that the popup has one. It appears only after the pointer has rested for a
    // while, hence the longer wait of 3000 ms.
    auto shownTip = [this]
    {
        for (auto* child : popup->getChildren())
            if (auto* tip = dynamic_cast<juce::TooltipWindow*>(child); tip && tip->isVisible())
                return true;
        return false;
    };
    EXPECT_TRUE(test::runMessageLoopUntil(shownTip, 3000));
}

TEST_F(NotesPopupTest, ClosedByItsOwnerItLetsGoOfTheProcessorAtOnce)
{
    click(popup->getLearnButton(6));
    popup->getKeysSoundBox().showPopup(); // its menu is open too when the editor goes
    runMessageLoop(100);
    ASSERT_TRUE(popup->getKeysSoundBox().isPopupActive());
    popups.closeAll(); // what the editor's destructor does
    EXPECT_EQ(processor->learnPad.load(), -1);

    // The box is deleted later; until then clicks and timer ticks must not reach the processor.
    ASSERT_NE(popup, nullptr);
    // Taken after closing, so any difference found below comes from the controls used on the
    // closed popup.
    const auto before = processor->notesToTree();
    const int version = processor->notesVersion.load();
    popup->getLearnButton(1).triggerClick(); // delivered later, after the processor is gone
    // Calling onClick runs the handler right here, unlike triggerClick above, so its effect would
    // already show in the checks below.
    popup->getClearButton(1).onClick();
    popup->getKeysSoundBox().setSelectedId(3, juce::sendNotificationSync);
    popup->getKeysRootBox().setSelectedId(20, juce::sendNotificationSync);
    popup->getResetButton().onClick();
    popup->getSaveDefaultButton().onClick();
    EXPECT_EQ(processor->learnPad.load(), -1);
    EXPECT_EQ(processor->notesVersion.load(), version);
    EXPECT_TRUE(processor->notesToTree().isEquivalentTo(before));
    EXPECT_FALSE(defaultFile().exists());

    // The popup still exists at this point. The loop that follows delivers the waiting click and
    // any timer ticks, and a popup that still used the processor would then reach a deleted
    // object.
    processor.reset(); // the host deletes the processor right after the editor
    runMessageLoop(200);
    EXPECT_EQ(popup, nullptr);
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()); // the menu went with its box
}

TEST_F(NotesPopupTest, DestroyedDirectlyItEndsLearning)
{
    auto own = std::make_unique<NotesPopup>(*processor);
    // This popup was never put on screen, so a click is imitated: the toggle is switched on
    // silently and its handler is then called by hand.
    own->getLearnButton(7).setToggleState(true, juce::dontSendNotification);
    own->getLearnButton(7).onClick();
    ASSERT_EQ(processor->learnPad.load(), 7);
    own.reset();
    EXPECT_EQ(processor->learnPad.load(), -1);
}

TEST_F(NotesPopupTest, LearningRowIsDrawnInTheWarningColour)
{
    click(popup->getLearnButton(2));
    const auto image = test::snapshot(*popup);
    auto isWarningRed = [&image](int row)
    {
        // Six pixels in and four down from the button's top left corner, which should miss its
        // text: row 2 is read at (448, 216).
        const auto pixel = image.getPixelAt(442 + 6, 156 + row * 28 + 4); // inside Learn
        // Asks for a clear red rather than one exact shade: red above 180 and more than 60 above
        // green.
        return pixel.getRed() > 180 && pixel.getRed() - pixel.getGreen() > 60;
    };
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(isWarningRed(row), row == 2) << row;
    test::saveArtefact(image, "notes-popup-learning.png");
}

} // namespace
} // namespace sorrelin
