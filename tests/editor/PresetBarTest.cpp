#include "presets/PresetBar.h"

#include "editor/ComponentsFixture.h"

#include "editor/Palette.h"
#include "processor/KitProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace sorrelin
{
namespace
{

// Runs the loop for a fixed time instead of waiting for a condition, so it also serves checks that
// nothing happens. Clicks, modal results and deferred deletions are delivered in here.
void pump(int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** The menu as text: items as name#id, "+" when ticked, "-" when disabled; sub-menus as
    title[...]. */
juce::String describe(const juce::PopupMenu& menu)
{
    juce::StringArray parts;
    // The iterator stays on one level, so sub-menus are handled by calling describe again. A
    // sub-menu shows its title and contents but not an id of its own.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            parts.add(item.text + "[" + describe(*item.subMenu) + "]");
        else
            parts.add(item.text + "#" + juce::String(item.itemID) + (item.isTicked ? "+" : "") +
                      (item.isEnabled ? "" : "-"));
    }
    return parts.joinIntoString(" ");
}

// Returns the first desktop component that is of the type and passes the test, or null when there
// is none. Without an argument any component of the type will do.
template <typename Type>
Type* findOnDesktop(std::function<bool(Type&)> matches = [](Type&) { return true; })
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = dynamic_cast<Type*>(desktop.getComponent(i)); found && matches(*found))
            return found;
    return nullptr;
}

juce::AlertWindow* findDialog(const juce::String& title)
{
    // An AlertWindow carries its title as its component name, so the title has to match exactly.
    return findOnDesktop<juce::AlertWindow>([&](juce::AlertWindow& w)
                                            { return w.getName() == title; });
}

// Looks at direct children only and returns the first exact match. The bar's name button shows the
// current preset's name, so a text such as "Init" can fit two buttons at once.
juce::TextButton* findButton(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            if (button->getButtonText() == text)
                return button;
    return nullptr;
}

/** The message an alert shows, as it hands it to screen readers after its title. */
juce::String messageOf(const juce::AlertWindow& window)
{
    // Gives an empty string if the title prefix is not there, so a changed description format
    // makes the message checks fail.
    return window.getDescription().fromFirstOccurrenceOf(window.getName() + ". ", false, false);
}

bool drawnWithDrumLook(juce::Component& window)
{
    return dynamic_cast<DrumLookAndFeel*>(&window.getLookAndFeel()) != nullptr;
}

/** Any desktop window besides the bar: a menu or a dialog still around. */
int otherWindows(const juce::Component* bar)
{
    // With a null bar nothing is left out, and the result is the number of all windows on the
    // desktop.
    auto& desktop = juce::Desktop::getInstance();
    int count = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        count += desktop.getComponent(i) != bar ? 1 : 0;
    return count;
}

/** In a window of its own, focused as a click would leave it: an open menu closes itself when
    the process has no focus, as when the user switched to another application. */
void showOnDesktop(juce::Component& bar)
{
    bar.setBounds(200, 100, 600, 28);
    bar.addToDesktop(0);
    bar.setVisible(true);
    bar.toFront(true);
}

TEST(PresetMenu, FoldersBecomeSubMenusAndTheCurrentOneIsTicked)
{
    const juce::StringArray listed{
        "Battle",           "Factory/Dark Impacts", "Factory/Trailer Taiko",
        "Film/Battle/Epic", "Film/Intro",           "Init"};
    struct Case
    {
        juce::StringArray names;
        juce::String current, expected;
    };
    // Ids are the 1-based positions in the list and run on through the sub-menus:
    // "Film/Battle/Epic" is the fourth name and gets 4. The split is at the last slash, so
    // "Film/Battle" is a sub-menu beside "Film" and not inside it. The tick is case-sensitive,
    // which is why "film/intro" ticks nothing, and an empty list gives one disabled entry.
    const Case cases[] = {
        {{}, "Init", "(no saved presets yet)#1-"},
        {listed, "Factory/Trailer Taiko",
         "Battle#1 Factory[Dark Impacts#2 Trailer Taiko#3+] Film/Battle[Epic#4] Film[Intro#5] "
         "Init#6"},
        // Only the exact name is ticked: a preset really named "Init" is.
        {listed, "Init",
         "Battle#1 Factory[Dark Impacts#2 Trailer Taiko#3] Film/Battle[Epic#4] Film[Intro#5] "
         "Init#6+"},
        {listed, "film/intro",
         "Battle#1 Factory[Dark Impacts#2 Trailer Taiko#3] Film/Battle[Epic#4] Film[Intro#5] "
         "Init#6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(buildPresetMenu(c.names, c.current)), c.expected) << c.current;
}

TEST(SaveDialogFields, ProposalsComeFromTheCurrentName)
{
    struct Case
    {
        juce::String current, folder, name;
    };
    // The last slash separates folder and name. Only the bare name "Init" proposes nothing;
    // "Factory/Init" is treated like any other preset.
    const Case cases[] = {
        {"Factory/Trailer Taiko", "Factory", "Trailer Taiko"},
        {"Init", "(none)", ""},
        {"Epic Drums", "(none)", "Epic Drums"},
        {"Film/Battle/Epic Drums", "Film/Battle", "Epic Drums"},
        {"Factory/Init", "Factory", "Init"},
    };
    for (const auto& c : cases)
    {
        const auto proposal = proposeSave(c.current);
        EXPECT_EQ(proposal.folder, c.folder) << c.current;
        EXPECT_EQ(proposal.name, c.name) << c.current;
    }
}

TEST(SaveDialogFields, NamesAreTrimmedAndNoneIsTheTop)
{
    struct Case
    {
        juce::String folder, name, expected;
    };
    // Both fields are trimmed before they are judged, so " (none) " and an empty folder both mean
    // the top level. "(none)" has to be the whole field: "(none)/x" is an ordinary folder path. A
    // blank name gives an empty result even with a folder, and callers can take that as nothing to
    // save.
    const Case cases[] = {
        {"(none)", "  Kick  ", "Kick"},
        {" (none) ", "Kick", "Kick"},
        {"", "Kick", "Kick"},
        {" Film ", "\tBoom ", "Film/Boom"},
        {"Film/Battle", "Epic", "Film/Battle/Epic"},
        {"Film", "   ", ""},
        {"(none)/x", "Kick", "(none)/x/Kick"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(presetNameFromFields(c.folder, c.name), c.expected)
            << "[" << c.folder << "] [" << c.name << "]";
}

/** A bar on the desktop over a real processor's library, in an empty product folder but for the
    factory presets the processor writes. */
class PresetBarTest : public ::testing::Test
{
protected:
    PresetBarTest() { showOnDesktop(*bar); }

    // The bar goes first and the loop runs while the processor and its library still exist, so
    // late callbacks and window deletions are delivered before the counts are taken.
    ~PresetBarTest() override
    {
        bar.reset();
        pump();
        EXPECT_EQ(otherWindows(nullptr), 0) << "a window outlived the bar";
        EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }

    juce::File presetFolder() const { return library.presetFolder(); }

    // A failed ASSERT leaves only this helper and not the test that called it, so callers look up
    // the window they expect for themselves.
    void click(const juce::String& text)
    {
        auto* button = findButton(*bar, text);
        ASSERT_NE(button, nullptr) << text;
        button->triggerClick();
        pump();
    }

    /** Opens the save dialog, fills it in and presses Save. */
    void saveThroughDialog(const juce::String& folder, const juce::String& name)
    {
        // Opens the dialog for the current preset; the proposed folder and name are then
        // overwritten.
        click("Save");
        auto* dialog = findDialog("Save Preset");
        ASSERT_NE(dialog, nullptr);
        dialog->getComboBoxComponent("folder")->setText(folder, juce::dontSendNotification);
        dialog->getTextEditor("name")->setText(name);
        findButton(*dialog, "Save")->triggerClick();
        // Lets the click through, so on return the dialog has been answered and an alert about a
        // failed save is already open.
        pump();
    }

    // Does its work in the constructor so that it can take a place in the member order.
    struct EmptyProductFolder
    {
        EmptyProductFolder() { test::productFolder().deleteRecursively(); }
    };

    EmptyProductFolder emptyFolder;
    KitProcessor processor;
    PresetLibrary& library = processor.presetLibrary;
    std::unique_ptr<PresetBar> bar = std::make_unique<PresetBar>(library, processor.editHistory);
};

TEST_F(PresetBarTest, ButtonsSitWhereTheLayoutPutsThem)
{
    // The name button also reads "Init" now: the Init button is found as the fifth child.
    const std::array<juce::Component*, 6> buttons{
        findButton(*bar, "<"),     findButton(*bar, ">"),   &bar->nameButton(),
        bar->getChildComponent(4), findButton(*bar, "Del"), findButton(*bar, "Save")};
    struct Case
    {
        int width;
        // x and width of "<", ">", the name, "Init", "Del" and "Save"; all take the full height.
        std::array<std::pair<int, int>, 6> spans;
    };
    // At 600 the right-hand buttons take 46 + 42 + 52 = 140 and start at 460; with gaps of 4 on
    // both sides the name runs from 56 to 456. At 100 the arrows leave 48, which Save takes whole
    // as it is served first from the right, so "Del" and "Init" shrink to zero at x = 52. At 20
    // the first arrow takes everything.
    const Case cases[] = {
        {600, {{{0, 26}, {26, 26}, {56, 400}, {460, 46}, {506, 42}, {548, 52}}}},
        // Too narrow: the right-hand buttons take what is left, the name never goes negative.
        {100, {{{0, 26}, {26, 26}, {56, 0}, {52, 0}, {52, 0}, {52, 48}}}},
        {20, {{{0, 20}, {20, 0}, {24, 0}, {20, 0}, {20, 0}, {20, 0}}}},
    };
    for (const auto& c : cases)
    {
        // Resizing lays out the children at once, so the bounds can be read without running the
        // loop.
        bar->setSize(c.width, 28);
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->getBounds(),
                      juce::Rectangle<int>(c.spans[i].first, 0, c.spans[i].second, 28))
                << "width " << c.width << ", button " << i;
    }
    EXPECT_EQ(bar->nameButton().getButtonText(), "Init");
    EXPECT_EQ(bar->nameButton().getTooltip(), "Choose a preset");
    EXPECT_EQ(bar->nameButton().findColour(juce::TextButton::buttonColourId).getARGB(),
              0xff2f333bu);
}

TEST_F(PresetBarTest, MenuChosenByKeyboardLoadsThePreset)
{
    ASSERT_TRUE(library.savePreset("Alpha"));
    // Saving makes "Alpha" the current preset; going back to Init first means the name can only
    // return by way of the menu.
    library.resetToInit();
    bar->refresh();

    bar->nameButton().triggerClick();
    pump();
    ASSERT_TRUE(bar->hasOpenWindow());
    // The open menu is the modal component, so the key presses go straight to it and do not depend
    // on the system's keyboard focus.
    auto* menu = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(drawnWithDrumLook(*menu));
    // "Alpha" first, then the Factory sub-menu.
    menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    // The down key before this highlights the first entry and return picks it; the result reaches
    // the bar in the pump that follows.
    menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    pump();
    EXPECT_EQ(library.getCurrentName(), "Alpha");
    EXPECT_EQ(bar->nameButton().getButtonText(), "Alpha");
    EXPECT_FALSE(bar->hasOpenWindow());
}

TEST_F(PresetBarTest, SaveDialogProposesTheCurrentPresetAndSavesTheTrimmedName)
{
    ASSERT_TRUE(library.loadPreset("Factory/Trailer Taiko"));
    bar->refresh();
    click("Save");
    auto* dialog = findDialog("Save Preset");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(drawnWithDrumLook(*dialog));
    auto* folder = dialog->getComboBoxComponent("folder");
    EXPECT_EQ(folder->getText(), "Factory");
    // Two entries in a library that holds just the factory presets, with "(none)" ahead of the
    // real folder.
    EXPECT_EQ(folder->getNumItems(), 2);
    EXPECT_EQ(folder->getItemText(0), "(none)");
    EXPECT_EQ(dialog->getTextEditorContents("name"), "Trailer Taiko");

    folder->setText("(none)", juce::dontSendNotification);
    dialog->getTextEditor("name")->setText("  My Kit  ");
    findButton(*dialog, "Save")->triggerClick();
    pump();
    // Looks for the file itself: trimmed name, directly in the preset folder because "(none)"
    // stands for the top level.
    EXPECT_TRUE(presetFolder().getChildFile("My Kit.vlsor").existsAsFile());
    EXPECT_EQ(bar->nameButton().getButtonText(), "My Kit");
    EXPECT_FALSE(bar->hasOpenWindow());

    // From "Init" nothing is proposed, and an empty name saves nothing.
    click("Init");
    // Taken after "My Kit" was saved, so the comparison isolates what the blank name does.
    const auto before = library.listPresets();
    saveThroughDialog("(none)", "   ");
    EXPECT_EQ(library.listPresets(), before);
    EXPECT_EQ(bar->nameButton().getButtonText(), "Init");
}

TEST_F(PresetBarTest, FailedSaveSaysSoWithTheNameAndTheFolder)
{
    ASSERT_TRUE(library.loadPreset("Factory/Trailer Taiko"));
    bar->refresh();
    // As root a read-only folder is writable: a file where a folder should be blocks the save.
    ASSERT_TRUE(presetFolder().getChildFile("Blocked").replaceWithText("not a folder"));
    const auto presets = presetFolder();
    struct Case
    {
        juce::String folder, name, presetName, shownFolder;
        bool presetFolderIsAFile;
    };
    const Case cases[] = {
        {"Blocked", "Kick", "Blocked/Kick", presets.getChildFile("Blocked").getFullPathName(),
         false},
        {"..", "Escape", "../Escape", presets.getFullPathName(), false}, // refused by the library
        {"(none)", "Kick", "Kick", "Folder: (none)", true},
    };
    for (const auto& c : cases)
    {
        if (c.presetFolderIsAFile)
        {
            ASSERT_TRUE(presets.deleteRecursively() && presets.replaceWithText("not a folder"));
        }
        saveThroughDialog(c.folder, c.name);
        auto* alert = findDialog("Couldn't save the preset");
        ASSERT_NE(alert, nullptr) << c.presetName;
        EXPECT_EQ(alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_TRUE(drawnWithDrumLook(*alert));
        const auto message = messageOf(*alert);
        EXPECT_TRUE(message.contains("Preset: " + c.presetName + "\n")) << message;
        EXPECT_TRUE(message.contains(c.shownFolder)) << message;
        // The library keeps the old name, and so does the bar.
        EXPECT_EQ(library.getCurrentName(), "Factory/Trailer Taiko");
        EXPECT_EQ(bar->nameButton().getButtonText(), "Factory/Trailer Taiko");
        findButton(*alert, "OK")->triggerClick();
        pump();
        // The save dialog comes back as it was typed, with the reason, so the name can be mended.
        auto* again = findDialog("Save Preset");
        ASSERT_NE(again, nullptr) << c.presetName;
        EXPECT_EQ(again->getTextEditorContents("name"), c.name);
        EXPECT_EQ(again->getComboBoxComponent("folder")->getText(), c.folder);
        findButton(*again, "Cancel")->triggerClick();
        pump();
        EXPECT_FALSE(bar->hasOpenWindow());
    }
    EXPECT_FALSE(presets.getParentDirectory().getChildFile("Escape.vlsor").exists());
}

TEST_F(PresetBarTest, DeleteAsksFirstAndDoesNothingOnInit)
{
    // A user preset really named "Init" cannot be deleted from the bar.
    ASSERT_TRUE(library.savePreset("Init"));
    bar->refresh();
    click("Del");
    // No question is asked while the current name is "Init", even though a file of that name
    // exists.
    EXPECT_FALSE(bar->hasOpenWindow());
    EXPECT_EQ(otherWindows(bar.get()), 0);
    EXPECT_TRUE(presetFolder().getChildFile("Init.vlsor").existsAsFile());

    // Saving makes "Doomed" current, and the dialog then offers the current preset for deletion.
    ASSERT_TRUE(library.savePreset("Doomed"));
    bar->refresh();
    click("Del");
    auto* dialog = findDialog("Delete Preset");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(drawnWithDrumLook(*dialog));
    EXPECT_EQ(dialog->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ(messageOf(*dialog), "Permanently delete \"Doomed\"? This can't be undone.");
    findButton(*dialog, "Delete")->triggerClick();
    pump();
    EXPECT_FALSE(presetFolder().getChildFile("Doomed.vlsor").exists());
    // Deleting the current preset leaves the library on Init, and the bar's button follows without
    // a refresh from the test.
    EXPECT_EQ(library.getCurrentName(), "Init");
    EXPECT_EQ(bar->nameButton().getButtonText(), "Init");
}

// The name is marked as soon as anything differs from what was loaded, and loses the mark when
// saved, reloaded or undone back.
TEST_F(PresetBarTest, EditedMarkFollowsWhatIsLoaded)
{
    auto* level = processor.parameters.getParameter("odaikoLevel");
    auto setLevel = [&](float decibels)
    {
        level->beginChangeGesture();
        level->setValueNotifyingHost(level->convertTo0to1(decibels));
        level->endChangeGesture();
        bar->refresh();
    };
    auto shown = [&] { return bar->nameButton().getButtonText(); };

    library.setCurrentName("Alpha"); // a name with no file: nothing to compare with
    bar->refresh();
    EXPECT_EQ(shown(), "Alpha");
    click("Init");
    EXPECT_EQ(shown(), "Init");
    setLevel(-6.0f);
    EXPECT_EQ(shown(), "Init *");
    setLevel(-2.0f);
    EXPECT_EQ(shown(), "Init");

    ASSERT_TRUE(library.loadPreset("Factory/Trailer Taiko"));
    setLevel(-12.0f);
    EXPECT_EQ(shown(), "Factory/Trailer Taiko *");
    processor.editHistory.undo();
    bar->refresh();
    EXPECT_EQ(shown(), "Factory/Trailer Taiko");
    setLevel(-12.0f);
    saveThroughDialog("(none)", "Mine");
    EXPECT_EQ(shown(), "Mine");
    setLevel(0.0f);
    EXPECT_EQ(shown(), "Mine *");
    click("<"); // the list's step before "Mine" and back
    click(">");
    EXPECT_EQ(shown(), "Mine");

    // A host restoring a project with an edited preset shows the mark too.
    setLevel(3.0f);
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    click("Init");
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    KitProcessor fresh;
    fresh.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_TRUE(fresh.presetLibrary.isEdited());
    EXPECT_EQ(fresh.presetLibrary.getCurrentName(), "Mine");
}

// Factory presets come back at every start: their Del is off. A delete that fails says so, and
// a deleted preset's settings, still loaded, read as an edited Init.
TEST_F(PresetBarTest, DeleteRefusesFactoryPresetsAndSaysWhenItFails)
{
    ASSERT_TRUE(library.loadPreset("Factory/Trailer Taiko"));
    bar->refresh();
    EXPECT_FALSE(bar->deleteButton().isEnabled());
    EXPECT_TRUE(bar->deleteButton().getTooltip().contains("restored at every start"));
    bar->showDeleteDialog();
    pump();
    EXPECT_FALSE(bar->hasOpenWindow());
    EXPECT_TRUE(presetFolder().getChildFile("Factory/Trailer Taiko.vlsor").existsAsFile());

    // Saved from the factory sound, then deleted: the settings stay, the name is Init.
    ASSERT_TRUE(library.savePreset("Doomed"));
    bar->refresh();
    EXPECT_TRUE(bar->deleteButton().isEnabled());
    click("Del");
    findButton(*findDialog("Delete Preset"), "Delete")->triggerClick();
    pump();
    EXPECT_EQ(bar->nameButton().getButtonText(), "Init *");

    library.setCurrentName("Ghost"); // its file went meanwhile
    bar->refresh();
    click("Del");
    findButton(*findDialog("Delete Preset"), "Delete")->triggerClick();
    pump();
    auto* alert = findDialog("Couldn't delete the preset");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(messageOf(*alert).contains("Preset: Ghost\n")) << messageOf(*alert);
    EXPECT_TRUE(messageOf(*alert).contains("no longer there")) << messageOf(*alert);
    EXPECT_EQ(library.getCurrentName(), "Ghost");
    findButton(*alert, "OK")->triggerClick();
    pump();
    EXPECT_FALSE(bar->hasOpenWindow());
}

// A name too long for the file system is blamed, not the folder, in a dialog no wider than the
// editor; the save dialog comes back with the name as typed.
TEST_F(PresetBarTest, TooLongNameSaysSoInADialogThatFits)
{
    const auto longName = juce::String::repeatedString("Taiko ", 46) + "Kit"; // 279 characters
    saveThroughDialog("(none)", longName);
    auto* alert = findDialog("Couldn't save the preset");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(messageOf(*alert).contains("too long")) << messageOf(*alert);
    EXPECT_FALSE(messageOf(*alert).contains("could not be written there"));
    EXPECT_LE(alert->getWidth(), 1100 * 2 / 3);
    findButton(*alert, "OK")->triggerClick();
    pump();
    auto* again = findDialog("Save Preset");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTextEditorContents("name"), longName);
    EXPECT_LE(again->getWidth(), 1100 * 2 / 3);
    findButton(*again, "Cancel")->triggerClick();
    pump();
}

// The alert's icon is a badge inside the window, left of the text and clear of the title: the
// framework's drew a 130-pixel triangle from beyond the corner, under the title.
TEST_F(PresetBarTest, AlertIconSitsInsideTheWindowBesideTheText)
{
    ASSERT_TRUE(library.savePreset("Doomed"));
    bar->refresh();
    click("Del");
    auto* dialog = findDialog("Delete Preset");
    ASSERT_NE(dialog, nullptr);
    const auto image = dialog->createComponentSnapshot(dialog->getLocalBounds(), true, 1.0f);
    test::saveArtefact(image, "delete-question.png");
    juce::Rectangle<int> icon;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getARGB() == Palette::warning)
                icon =
                    icon.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : icon.getUnion({x, y, 1, 1});
    EXPECT_FALSE(icon.isEmpty());
    EXPECT_GE(icon.getX(), 8);
    EXPECT_GE(icon.getY(), 8);
    EXPECT_LE(icon.getRight(), 80); // the column the text leaves for it
    EXPECT_LE(icon.getHeight(), 40);
    findButton(*dialog, "Cancel")->triggerClick();
    pump();
}

TEST_F(PresetBarTest, WindowsCloseWithTheBarAndLateAnswersAreDropped)
{
    ASSERT_TRUE(library.savePreset("Alpha"));
    ASSERT_TRUE(library.savePreset("Beta"));
    struct Case
    {
        const char* what;
        std::function<void(PresetBar&)> open;
        // Answers the window the moment before the bar goes; the answer arrives after.
        std::function<void()> answer;
        int windows = 1;
    };
    auto modal = [] { return juce::Component::getCurrentlyModalComponent(); };
    const Case cases[] = {
        {"menu", [](PresetBar& b) { b.showPresetMenu(); }, {}},
        {"save dialog", [](PresetBar& b) { b.showSaveDialog(); }, {}},
        {"delete dialog", [](PresetBar& b) { b.showDeleteDialog(); }, {}},
        {"save dialog with its folder list open",
         [](PresetBar& b)
         {
             b.showSaveDialog();
             findDialog("Save Preset")->getComboBoxComponent("folder")->showPopup();
         },
         {},
         2},
        {"menu answered", [](PresetBar& b) { b.showPresetMenu(); },
         [&]
         {
             // "Beta", the second entry.
             for (const int key :
                  {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey})
                 modal()->keyPressed(juce::KeyPress(key));
         }},
        {"save answered", [](PresetBar& b) { b.showSaveDialog(); },
         [&]
         {
             findDialog("Save Preset")->getTextEditor("name")->setText("Late");
             modal()->exitModalState(1);
         }},
        {"delete answered", [](PresetBar& b) { b.showDeleteDialog(); },
         [&] { modal()->exitModalState(1); }},
    };
    for (const auto& c : cases)
    {
        bar = std::make_unique<PresetBar>(library, processor.editHistory);
        showOnDesktop(*bar);
        library.setCurrentName("Alpha");
        c.open(*bar);
        pump();
        ASSERT_TRUE(bar->hasOpenWindow()) << c.what;
        ASSERT_EQ(otherWindows(bar.get()), c.windows) << c.what;
        if (c.answer)
            c.answer();
        bar.reset();
        pump();
        EXPECT_EQ(otherWindows(nullptr), 0) << c.what;
        EXPECT_EQ(library.getCurrentName(), "Alpha") << c.what;
        EXPECT_TRUE(presetFolder().getChildFile("Alpha.vlsor").existsAsFile()) << c.what;
        EXPECT_FALSE(presetFolder().getChildFile("Late.vlsor").exists()) << c.what;
    }
}

} // namespace
} // namespace sorrelin
