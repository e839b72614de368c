// Nothing an export finds in its way is replaced without the user's "Replace": Export... and
// Export Kit... ask once, in the editor's look, and the drag tile writes under a new name.
#include "editor/ComponentsFixture.h"
#include "editor/EditorFrameFixture.h"
#include "export/DragTile.h"
#include "export/ExportActions.h"
#include "export/ExportFiles.h"
#include "export/ExportTestHelpers.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

// Plants text files under the names an export would use, runs the export, and checks what is left
// on disk, which question window is on the desktop and which statuses were reported. Exports start
// through the file chooser, through the methods that take an already chosen path, or through the
// drag tile. Choosers, questions and clicks work through the message loop, so the helpers run it
// between an action and the look at its result. Tests that use the exports folder first plant what
// they need there, since its contents decide which name is taken and whether a question appears.
constexpr int odaiko = 0;
// Plain text rather than audio, so one comparison shows whether a planted file survived, and
// reading it as a two-channel WAV shows that it was replaced.
const juce::String someoneElses = "someone else's file";

// The test runs on the message thread itself, so nothing posted to that thread is handled until
// the loop gets this time to run.
void letAsyncThingsHappen()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
}

// Only top-level desktop windows are searched, not their children. The pointers are not owned and
// dangle once a window closes, so call this again after each step that may close one.
template <typename Window>
std::vector<Window*> windowsOnScreen()
{
    std::vector<Window*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<Window*>(desktop.getComponent(i)))
            found.push_back(window);
    return found;
}

// Depth-first search that returns the first text editor found. In the chooser this relies on the
// file name field coming before any other editor.
juce::TextEditor* nameBox(juce::Component& component)
{
    if (auto* box = dynamic_cast<juce::TextEditor*>(&component))
        return box;
    for (auto* child : component.getChildren())
        if (auto* box = nameBox(*child))
            return box;
    return nullptr;
}

// A missing or unreadable file loads as an empty string, so it counts as not holding the text:
// this checks existence and contents together.
bool holdsSomeoneElses(const juce::File& file)
{
    return file.loadFileAsString() == someoneElses;
}

// The match is on the exact label. A button with another label does not end the search; its
// children and then its siblings are still tried.
juce::Button* buttonNamed(juce::Component& component, const juce::StringArray& texts)
{
    if (auto* button = dynamic_cast<juce::Button*>(&component);
        button != nullptr && texts.contains(button->getButtonText()))
        return button;
    for (auto* child : component.getChildren())
        if (auto* button = buttonNamed(*child, texts))
            return button;
    return nullptr;
}

/** Presses the question's button as a click would. */
void answer(juce::AlertWindow& question, const juce::String& buttonText)
{
    auto* button = buttonNamed(question, {buttonText});
    // A failed ASSERT returns from this helper only, so the calling test carries on and its own
    // checks must notice that nothing was answered.
    ASSERT_NE(button, nullptr) << buttonText;
    // triggerClick posts the click instead of running it at once, so the loop must run before the
    // effect can be seen. The question may be gone afterwards, so callers don't use the reference
    // again.
    button->triggerClick();
    letAsyncThingsHappen();
}

class ExportReplace : public ::testing::Test
{
protected:
    /** The question on screen, checked to be the only one and drawn in the editor's look. */
    juce::AlertWindow* onlyQuestion()
    {
        const auto questions = windowsOnScreen<juce::AlertWindow>();
        EXPECT_EQ(questions.size(), 1u);
        // ASSERT can't be used in a function that returns a value, so the count is checked with
        // EXPECT and null is returned. That also keeps questions[0] from being read on an empty
        // list; callers stop on the null.
        if (questions.size() != 1)
            return nullptr;
        EXPECT_EQ(questions[0], actions.getOpenQuestion());
        // Casting the pointer gives null for another look, where casting the reference would
        // throw.
        EXPECT_NE(dynamic_cast<DrumLookAndFeel*>(&questions[0]->getLookAndFeel()), nullptr)
            << "drawn in JUCE's look, not ours";
        return questions[0];
    }

    KitProcessor processor;
    // Declared before the actions, whose callback appends to it: members are destroyed in reverse
    // order, so the list outlives the callback.
    juce::StringArray statuses;
    ExportActions actions{processor,
                          [this](const juce::String& text, bool) { statuses.add(text); }};
};

class ExportReplaceThroughTheChooser : public ExportReplace
{
protected:
    void SetUp() override
    {
        // A desktop chooser (zenity, kdialog) runs in another process, out of the test's reach.
        actions.setDesktopChooser(false);
    }

    /** Clicks the Save or Open button of the chooser on screen, as it stands. */
    static void acceptChooser()
    {
        // Static because it finds the chooser on the desktop rather than through the fixture.
        // Exactly one must be open, or the click could go to the wrong one.
        const auto boxes = windowsOnScreen<juce::FileChooserDialogBox>();
        ASSERT_EQ(boxes.size(), 1u);
        auto* accept = buttonNamed(*boxes[0], {"Save", "Open"});
        ASSERT_NE(accept, nullptr);
        ASSERT_TRUE(accept->isEnabled());
        accept->triggerClick();
        letAsyncThingsHappen();
    }
};

// The file written is "MyKick.wav" whether the name was typed with ".wav" or without; the
// question is ours either way.
TEST_F(ExportReplaceThroughTheChooser, ANameTypedWithOrWithoutWavAsksBeforeTheWavIsReplaced)
{
    const auto target = exportsFolder().getChildFile("MyKick.wav");
    ASSERT_TRUE(target.replaceWithText(someoneElses));

    const struct Case
    {
        const char* typed;
        const char* reply;
    } cases[] = {{"MyKick", "Cancel"}, {"MyKick.wav", "Cancel"}, {"MyKick", "Replace"}};
    // The order matters: both Cancel rounds leave the planted text in place for the next round,
    // and only the last one, Replace, changes the file.
    for (const auto& [typed, reply] : cases)
    {
        SCOPED_TRACE(typed);
        // Cleared each round, so the list compared after the loop holds the Replace round's
        // statuses only.
        statuses.clear();
        actions.exportSelectedSound(odaiko);
        letAsyncThingsHappen();
        const auto boxes = windowsOnScreen<juce::FileChooserDialogBox>();
        ASSERT_EQ(boxes.size(), 1u);
        auto* name = nameBox(*boxes[0]);
        ASSERT_NE(name, nullptr);
        // The notification tells the box's listeners about the new text, as typing would.
        name->setText(typed, juce::sendNotification);
        acceptChooser();

        EXPECT_TRUE(holdsSomeoneElses(target)) << "replaced before anyone was asked";
        auto* question = onlyQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->getName(), "Replace the file?");
        answer(*question, reply);
        EXPECT_EQ(actions.getOpenQuestion(), nullptr);
    }
    EXPECT_EQ(readWav(target).audio.getNumChannels(), 2) << "Replace writes the sound";
    EXPECT_EQ(statuses, juce::StringArray("Saved " + target.getFullPathName()));
}

TEST_F(ExportReplaceThroughTheChooser, ExportKitAsksOnceForAllTheFilesItWouldReplace)
{
    const auto folder = exportsFolder(); // where the chooser starts, and what Open returns
    // Empty, whichever test of this binary wrote into it before.
    ASSERT_TRUE(folder.deleteRecursively() && folder.createDirectory());
    // Three of the kit's eight names are taken, so the question must count 3, not 8.
    const juce::StringArray taken{"Init - O-daiko.wav", "Init - Kachi.wav", "Init - Swell.wav"};
    for (const auto& name : taken)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText(someoneElses));

    actions.exportKit();
    letAsyncThingsHappen();
    acceptChooser();
    auto* question = onlyQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getName(), "Replace 3 files?");
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 3)
        << "nothing is written before the answer";
    answer(*question, "Cancel");
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 3);
    for (const auto& name : taken)
        EXPECT_TRUE(holdsSomeoneElses(folder.getChildFile(name))) << name;
    // Cancelling is neither a success nor a failure, so no status is reported.
    EXPECT_TRUE(statuses.isEmpty());

    actions.exportKit();
    letAsyncThingsHappen();
    acceptChooser();
    // Fetched again because the first question was closed by its answer.
    question = onlyQuestion();
    ASSERT_NE(question, nullptr);
    answer(*question, "Replace");
    // The three replaced files plus the five whose names were free make eight.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 8);
    for (const auto& name : taken)
        EXPECT_EQ(readWav(folder.getChildFile(name)).audio.getNumChannels(), 2) << name;
    EXPECT_EQ(statuses, juce::StringArray("Saved the kit (8 WAVs) to " + folder.getFullPathName()));
}

TEST_F(ExportReplace, NoQuestionWhenNothingIsInTheWay)
{
    const auto folder = scratchFolder("free");
    actions.soundFileChosen(odaiko, folder.getChildFile("hit"));
    // A folder that doesn't exist gives neither a question nor a status, which is why only two
    // texts are expected below for three calls.
    actions.kitFolderChosen(folder.getChildFile("kit-folder-that-is-not-there"));
    ASSERT_TRUE(folder.getChildFile("kit").createDirectory());
    actions.kitFolderChosen(folder.getChildFile("kit"));
    EXPECT_EQ(actions.getOpenQuestion(), nullptr);
    const juce::StringArray expected{"Saved " + folder.getChildFile("hit.wav").getFullPathName(),
                                     "Saved the kit (8 WAVs) to " +
                                         folder.getChildFile("kit").getFullPathName()};
    // Compared without running the message loop: with nothing to ask, the export is done and
    // reported before the call returns.
    EXPECT_EQ(statuses, expected);
}

TEST(ReplaceQuestionText, NamesTheFileOrCountsTheFilesAndListsAFew)
{
    const auto folder = juce::File("/music/kit");
    const auto one = replaceQuestionText({folder.getChildFile("Init - Shime.wav")});
    EXPECT_EQ(one.title, "Replace the file?");
    EXPECT_EQ(one.message, "\"Init - Shime.wav\" is already in\n/music/kit\n\nReplacing it "
                           "loses what it holds now.");

    juce::Array<juce::File> six;
    for (const auto* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav"})
        six.add(folder.getChildFile(name));
    const auto many = replaceQuestionText(six);
    EXPECT_EQ(many.title, "Replace 6 files?");
    // Four names are listed and the rest are counted: 6 - 4 gives "2 more".
    EXPECT_EQ(many.message, "These are already in\n/music/kit:\n\na.wav\nb.wav\nc.wav\nd.wav\nand "
                            "2 more\n\nReplacing them loses what they hold now.");
}

// The question belongs to the editor: it closes with it, and its answer then does nothing.
TEST(ExportReplaceQuestion, ClosesWithTheEditorAndItsAnswerIsDropped)
{
    EditorRig rig;
    const auto folder = scratchFolder("kit");
    const auto taken = folder.getChildFile("Init - Okedo.wav");
    ASSERT_TRUE(taken.replaceWithText(someoneElses));
    // Hands over the folder as the chooser would, so no chooser window is needed.
    rig.editor->getExportActions().kitFolderChosen(folder);
    letAsyncThingsHappen();
    // A SafePointer turns null when the window is deleted, so it can still be compared after the
    // editor has closed; a raw pointer would dangle.
    const juce::Component::SafePointer<juce::AlertWindow> question(
        rig.editor->getExportActions().getOpenQuestion());
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isOnDesktop());
    EXPECT_LE(question->getWidth(), rig.editor->getWidth());
    saveArtefact(snapshot(*question), "replace-question.png");

    rig.closeEditor();
    letAsyncThingsHappen();
    EXPECT_EQ(question, nullptr);
    EXPECT_TRUE(windowsOnScreen<juce::AlertWindow>().empty());
    EXPECT_TRUE(holdsSomeoneElses(taken));
    // One file means that none of the other seven WAVs was written either.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);
}

// A drag never writes over a file: not someone else's, and not an earlier drag's, which a
// host's project may still play. The same sound again reuses the file that holds it.
TEST_F(ExportReplace, DragsTakeANewNameRatherThanReplaceAFile)
{
    const auto folder = exportsFolder();
    const auto first = folder.getChildFile("Init - O-daiko.wav");
    ASSERT_TRUE(first.replaceWithText(someoneElses));

    const auto second = actions.writeDragFile(odaiko);
    EXPECT_EQ(second, folder.getChildFile("Init - O-daiko 2.wav"));
    EXPECT_TRUE(holdsSomeoneElses(first));
    ASSERT_EQ(readWav(second).audio.getNumChannels(), 2);
    // Taken along with the bytes below, because rewriting identical contents would change only the
    // time.
    const auto secondTime = second.getLastModificationTime();

    EXPECT_EQ(actions.writeDragFile(odaiko), second) << "the same sound: the same file";
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 2);

    juce::MemoryBlock secondBytes;
    ASSERT_TRUE(second.loadFileAsData(secondBytes));
    // A different output level makes a different sound, so neither existing file can be reused and
    // the next free number is 3.
    setParameter(processor, "output", -6.0f);
    EXPECT_EQ(actions.writeDragFile(odaiko), folder.getChildFile("Init - O-daiko 3.wav"));
    juce::MemoryBlock after;
    ASSERT_TRUE(second.loadFileAsData(after));
    EXPECT_TRUE(after == secondBytes) << "an earlier drag's file was replaced";
    EXPECT_EQ(second.getLastModificationTime(), secondTime);
    EXPECT_TRUE(holdsSomeoneElses(first));
}

// A real drag through the X server: while it runs the status says it is running and a picture
// of the tile follows the pointer; after the drop the status says what happened.
TEST_F(ExportReplace, ARealDragShowsAPictureAndReportsAfterTheDrop)
{
    const auto folder = exportsFolder();
    // Taking the plain name forces the drag onto "2", which the final status must then explain.
    ASSERT_TRUE(folder.getChildFile("Init - O-daiko.wav").replaceWithText(someoneElses));
    KitEditor::DragTile tile([this] { return actions.writeDragFile(odaiko); },
                             [this](const juce::File& file, bool started)
                             { actions.dragFinished(file, started); });
    tile.setSound("O-daiko", juce::Colour(0xffe05a47));
    tile.setSize(220, 76);
    DesktopWindow window(tile, {300, 300});
    const auto start = tile.getScreenBounds().getCentre();
    const auto x = juce::String(start.x), y = juce::String(start.y);
    const auto written = folder.getChildFile("Init - O-daiko 2.wav").getFullPathName();

    ASSERT_TRUE(xdotool({"mousemove", x, y, "mousedown", "1"}))
        << "xdotool is needed (scripts/install-deps.sh)";
    // 30 pixels is well past the 5 up to which the tile treats a move as a click, so this starts
    // the drag. The next move gives the picture somewhere to follow to.
    ASSERT_TRUE(xdotool({"mousemove", juce::String(start.x + 30), y}));
    ASSERT_TRUE(xdotool({"mousemove", juce::String(start.x + 200), juce::String(start.y + 150)}));
    // The X server delivers the moves in its own time, so this waits for the result, for up to two
    // seconds, instead of a fixed pause.
    runMessageLoopUntil([&] { return tile.getDragPicture() != nullptr; }, 2000);
    EXPECT_EQ(statuses, juce::StringArray("Dragging " + written));
    auto* picture = tile.getDragPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isOnDesktop() && picture->isVisible());
    runMessageLoopUntil(
        [&]
        {
            // The pointer ends 250 pixels from where it started (200 across, 150 down), so a
            // picture left behind at the start could not come within 40.
            return picture->getScreenBounds().getTopLeft().getDistanceFrom(
                       {start.x + 200, start.y + 150}) < 40;
        },
        2000);
    EXPECT_LT(
        picture->getScreenBounds().getTopLeft().getDistanceFrom({start.x + 200, start.y + 150}), 40)
        << "the picture stays beside the pointer";
    const auto image = picture->createComponentSnapshot(picture->getLocalBounds());
    int framePixels = 0; // the dashes: the sound's red, well above the dark background
    for (int py = 0; py < image.getHeight(); ++py)
        for (int px = 0; px < image.getWidth(); ++px)
            if (const auto c = image.getPixelAt(px, py); c.getRed() > c.getBlue() + 60)
                ++framePixels;
    EXPECT_GT(framePixels, 150) << "the picture shows the tile's frame in the sound's colour";
    saveArtefact(image, "drag-picture.png");

    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    // The second status comes from the tile's finished callback, so its arrival shows that the
    // drop has been handled.
    runMessageLoopUntil([&] { return statuses.size() == 2; }, 2000);
    const juce::StringArray expected{"Dragging " + written,
                                     "Dragged " + written +
                                         " (a new name: the file already there is kept)"};
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(tile.getDragPicture(), nullptr);
    EXPECT_FALSE(tile.isDragging());
}

} // namespace
} // namespace sorrelin::test
