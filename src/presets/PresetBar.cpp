/*
 * Drives the preset strip: it turns clicks into calls on the library, and answers typed into
 * dialogs into preset names. Loads, steps and Init go through load(), which hands the change to
 * the history; saving and deleting call the library directly. Menus and dialogs answer later
 * through callbacks that check whether the bar still exists before touching it. A failed save runs
 * in a loop: the failure message, once confirmed, opens the save dialog again with the same
 * fields, until the save works or the user cancels.
 */
#include "presets/PresetBar.h"

#include "editor/Palette.h"

namespace sorrelin
{
namespace
{

// Has to equal the library's own initPresetName: the bar compares the current name with it and
// hands it back after a deletion.
constexpr auto initName = "Init";
// Written into the dialog's folder box and recognised again by presetNameFromFields, so both ends
// must share this one text.
constexpr auto noFolderText = "(none)";

juce::String folderPart(const juce::String& presetName)
{
    // Splits at the last slash, so "Kits/Deep/Sub" gives "Kits/Deep", and a name at the top level
    // gives an empty folder.
    const int slash = presetName.lastIndexOfChar('/');
    return slash < 0 ? juce::String() : presetName.substring(0, slash);
}

juce::String namePart(const juce::String& presetName)
{
    // Without a slash the index is -1, so the substring starts at 0 and the whole name comes back.
    return presetName.substring(presetName.lastIndexOfChar('/') + 1);
}

/** A name or a path short enough for a dialog that stays within the editor: its start and its
    end, joined by an ellipsis. */
juce::String shortened(const juce::String& text, int maxCharacters = 64)
{
    if (text.length() <= maxCharacters)
        return text;
    // With the default of 64, the head is 42 characters and the tail 64 - 42 - 1 = 21; the 1 is
    // the ellipsis, so the result is exactly 64 long.
    const int head = maxCharacters * 2 / 3;
    return text.substring(0, head) + juce::String::fromUTF8("\u2026") +
           text.substring(text.length() - (maxCharacters - head - 1));
}

/** True when a level of the file's path is longer than file systems take (255 bytes). */
bool hasTooLongLevel(const juce::File& file, const juce::File& root)
{
    // Climbs from the file itself, whose name includes the extension, up to but not including the
    // root folder.
    for (auto level = file; level != root && level != juce::File();
         level = level.getParentDirectory())
    {
        // sizeInBytes counts the terminating zero, hence the - 1. Bytes matter here, not
        // characters: 130 letters of two bytes each are already too long.
        if (level.getFileName().toUTF8().sizeInBytes() - 1 > 255)
            return true;
        // The top of the file system is its own parent, so without this a file outside root would
        // loop for ever.
        if (level.getParentDirectory() == level)
            break;
    }
    return false;
}

} // namespace

// Works in one pass over the sorted names, gathering neighbours of the same folder until the
// folder changes. Sub-folders get no nested menu and can split their parent's run: "Kits/A",
// "Kits/Deep/B", "Kits/Z" make three sub-menus, titled "Kits", "Kits/Deep" and "Kits".
juce::PopupMenu buildPresetMenu(const juce::StringArray& presetNames, const juce::String& current)
{
    juce::PopupMenu menu;
    juce::PopupMenu pending;
    juce::String pendingFolder;
    bool isPending = false;
    // Ends the current run, if there is one, and empties the collecting menu so the next folder
    // doesn't inherit its items.
    auto addPending = [&]
    {
        if (isPending)
            menu.addSubMenu(pendingFolder, pending);
        pending = {};
        isPending = false;
    };

    for (int i = 0; i < presetNames.size(); ++i)
    {
        const auto& entry = presetNames[i];
        const auto folder = folderPart(entry);
        // Ids start at 1 because a PopupMenu reports 0 when it is dismissed without a choice.
        const auto item =
            juce::PopupMenu::Item(namePart(entry)).setID(i + 1).setTicked(entry == current);
        if (folder.isEmpty())
        {
            // The open run goes in first, so that its sub-menu stays above this item as in the
            // list.
            addPending();
            menu.addItem(item);
            continue;
        }
        // Testing isPending as well lets a run start afresh after a plain item, even if
        // pendingFolder still holds the same name.
        if (!isPending || folder != pendingFolder)
        {
            addPending();
            pendingFolder = folder;
        }
        pending.addItem(item);
        isPending = true;
    }
    // The last run has no later entry to end it.
    addPending();

    // Disabled, and its id lies past the empty list, so it can never load anything.
    if (presetNames.isEmpty())
        menu.addItem(juce::PopupMenu::Item("(no saved presets yet)").setID(1).setEnabled(false));
    return menu;
}

// "Kits/Deep" proposes folder "Kits" and name "Deep", while "Init" proposes "(none)" and an empty
// name.
SaveProposal proposeSave(const juce::String& currentName)
{
    const auto folder = folderPart(currentName);
    const auto name = currentName == initName ? juce::String() : namePart(currentName);
    return {folder.isEmpty() ? juce::String(noFolderText) : folder, name};
}

// A slash typed in the name is kept, so folder "Kits" with name "Deep/A" makes "Kits/Deep/A".
// Nothing is checked here beyond an empty name; the library judges the result when it is saved.
juce::String presetNameFromFields(const juce::String& folderText, const juce::String& nameText)
{
    const auto name = nameText.trim();
    if (name.isEmpty())
        return {};
    const auto folder = folderText.trim();
    return folder.isEmpty() || folder == noFolderText ? name : folder + "/" + name;
}

PresetBar::PresetBar(PresetLibrary& presetLibrary, EditHistory& editHistory)
    : library(presetLibrary)
    , history(editHistory)
{
    name.setTooltip("Choose a preset");
    name.setColour(juce::TextButton::buttonColourId,
                   juce::Colour(Palette::control).brighter(0.05f));
    for (auto* button : {&name, &previous, &next, &save, &init, &remove})
        addAndMakeVisible(*button);
    // Fills in the name and the Del button's state at once, without waiting for the editor's
    // timer.
    refresh();

    name.onClick = [this] { showPresetMenu(); };
    previous.onClick = [this] { load([this] { library.previousPreset(); }); };
    next.onClick = [this] { load([this] { library.nextPreset(); }); };
    init.onClick = [this] { load([this] { library.resetToInit(); }); };
    save.onClick = [this] { showSaveDialog(); };
    remove.onClick = [this] { showDeleteDialog(); };
}

PresetBar::~PresetBar()
{
    // Must happen in the destructor's body, before the members go: an open menu or dialog still
    // draws with look.
    closeOpenWindows();
}

void PresetBar::refresh()
{
    const auto current = library.getCurrentName();
    const auto shown = library.isEdited() ? current + " *" : current;
    if (name.getButtonText() != shown)
        name.setButtonText(shown);
    // Factory presets come back at every start, so deleting one would not stick.
    const bool factory = library.isFactoryPreset(current);
    // Init has no file of its own, so there is nothing to delete.
    remove.setEnabled(current != initName && !factory);
    remove.setTooltip(factory ? "Factory presets can't be deleted: they are restored at every "
                                "start. Save a copy under another name to change one."
                              : "Delete the current preset's file");
}

void PresetBar::load(const std::function<void()>& change)
{
    history.recordSettingChange(change);
    // Shows the new name straight after the change instead of at the next timer tick.
    refresh();
}

void PresetBar::resized()
{
    // The buttons take fixed widths, 192 pixels in all, and the name gets the rest less a margin
    // of 4 on each side: 300 of a 500-pixel bar. Taking from the right in this order puts Save at
    // the edge, then Del, then Init.
    auto area = getLocalBounds();
    previous.setBounds(area.removeFromLeft(26));
    next.setBounds(area.removeFromLeft(26));
    save.setBounds(area.removeFromRight(52));
    remove.setBounds(area.removeFromRight(42));
    init.setBounds(area.removeFromRight(46));
    name.setBounds(area.withTrimmedLeft(4).withTrimmedRight(4));
}

void PresetBar::showPresetMenu()
{
    closeOpenWindows();
    const auto names = library.listPresets();
    auto menu = buildPresetMenu(names, library.getCurrentName());
    // Besides the drawing, this marks the menu's window as ours: the check at the end of this
    // method recognises it by its look.
    menu.setLookAndFeel(&look);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&name),
                       [bar = SafePointer<PresetBar>(this), names](int chosen)
                       {
                           // The menu's ids index the list it was built from, so names is captured
                           // by value and stays valid if the files change meanwhile. A dismissed
                           // menu gives 0 and is dropped here.
                           if (bar == nullptr || chosen < 1 || chosen > names.size())
                               return;
                           const auto& chosenName = names[chosen - 1];
                           bar->load([&] { bar->library.loadPreset(chosenName); });
                       });
    // The menu's window is made modal before showMenuAsync returns: keep it to close it.
    if (auto* window = juce::Component::getCurrentlyModalComponent();
        window != nullptr && &window->getLookAndFeel() == &look)
        menuWindow = window;
}

void PresetBar::showSaveDialog()
{
    showSaveDialog(proposeSave(library.getCurrentName()), {});
}

void PresetBar::showSaveDialog(const SaveProposal& fields, const juce::String& problem)
{
    closeOpenWindows();
    auto folders = library.listFolders();
    // Put first so that the top level can be picked like a folder.
    folders.insert(0, noFolderText);

    const auto message = problem.isEmpty()
                             ? juce::String("Choose a folder (or type a new one) and a name:")
                             : problem + "\n\nMend the name or the folder and save again:";
    auto window = makeDialog("Save Preset", message, juce::MessageBoxIconType::NoIcon);
    window->addComboBox("folder", folders, "Folder");
    auto* folder = window->getComboBoxComponent("folder");
    folder->setEditableText(true);
    // The text may be a folder not in the list, such as a new one typed before a failed save.
    folder->setText(fields.folder, juce::dontSendNotification);
    window->addTextEditor("name", fields.name, "Name", false);
    window->addButton("Save", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // A plain this is enough in the callback, because openDialog calls it only while the bar
    // exists.
    openDialog(std::move(window),
               [this](juce::AlertWindow& answered)
               {
                   savePreset({answered.getComboBoxComponent("folder")->getText(),
                               answered.getTextEditorContents("name")});
               });
}

void PresetBar::showDeleteDialog()
{
    const auto current = library.getCurrentName();
    // The button is disabled in these cases, but its state dates from the last refresh and this
    // method can also be called directly.
    if (current == initName || library.isFactoryPreset(current))
        return;
    closeOpenWindows();
    auto window =
        makeDialog("Delete Preset", "Permanently delete \"" + current + "\"? This can't be undone.",
                   juce::MessageBoxIconType::WarningIcon);
    window->addButton("Delete", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // The name is captured by value, so the preset named in the question is the one deleted, even
    // if the current name changes while the dialog is open.
    openDialog(std::move(window), [this, current](juce::AlertWindow&) { deletePreset(current); });
}

void PresetBar::deletePreset(const juce::String& presetName)
{
    if (!library.deletePreset(presetName))
    {
        // Looked up after the failure to choose the reason. An invalid File also counts as not
        // existing and gets the first one.
        const auto file = library.presetFile(presetName);
        const auto reason = !file.existsAsFile() ? "Its file is no longer there."
                                                 : "The file could not be deleted.";
        showFailure("Couldn't delete the preset",
                    "Preset: " + shortened(presetName) +
                        "\nFile: " + shortened(file.getFullPathName(), 120) + "\n\n" + reason,
                    {});
        return;
    }
    // The deleted preset's settings stay loaded: the bar reads "Init *" until they change.
    library.setCurrentName(initName);
    refresh();
}

void PresetBar::closeOpenWindows()
{
    // JUCE has no call that closes one menu. Menus are modal, so a menu open while ours or one
    // of our dialogs is (a dialog's folder list) is ours; this also unhooks them from our look.
    if (hasOpenWindow())
        juce::PopupMenu::dismissAllActiveMenus();
    menuWindow = nullptr;
    // If an answer for this dialog is still on its way, the callback in openDialog finds its own
    // pointer null and drops it.
    dialog.deleteAndZero();
}

bool PresetBar::hasOpenWindow() const
{
    // Both are SafePointers, which turn null when their window is deleted, so a window the user
    // closes needs no further bookkeeping.
    return menuWindow != nullptr || dialog != nullptr;
}

void PresetBar::savePreset(const SaveProposal& fields)
{
    const auto presetName = presetNameFromFields(fields.folder, fields.name);
    if (presetName.isEmpty())
        return;
    const bool saved = library.savePreset(presetName);
    refresh();
    if (saved)
        return;

    const auto file = library.presetFile(presetName);
    // A refused name has no file, so the preset folder is shown as the place instead.
    const auto folder = file != juce::File() ? file.getParentDirectory() : library.presetFolder();
    const auto where = folder != juce::File() ? folder.getFullPathName() : juce::String("(none)");
    // The order of the tests matters: a refused name and a missing preset folder both give an
    // invalid file, so the name is judged first and the length only when there is a real path to
    // measure.
    const auto reason =
        !PresetLibrary::isSafePresetName(presetName)
            ? "The name is not allowed: no folder or name may be empty, \".\" or \"..\", nor "
              "hold a backslash."
        : folder == juce::File() ? "The preset folder could not be made."
        : hasTooLongLevel(file, library.presetFolder())
            ? "The name is too long: a folder or file name may have at most 255 bytes."
            : "It could not be written there.";
    const auto message = "Preset: " + shortened(presetName) + "\nFolder: " + shortened(where, 120) +
                         "\n\n" + juce::String(reason);
    // The dialog comes back as it was typed, so the name can be mended.
    showFailure("Couldn't save the preset", message,
                [bar = SafePointer<PresetBar>(this), fields, reason = juce::String(reason)]
                {
                    // By now the failure window has been answered and this call has waited in the
                    // message queue, so the bar may have gone.
                    if (bar != nullptr)
                        bar->showSaveDialog(fields, reason);
                });
}

void PresetBar::showFailure(const juce::String& title, const juce::String& message,
                            std::function<void()> afterOk)
{
    // Doesn't call closeOpenWindows as the other openers do: this runs inside the callback of the
    // dialog just confirmed, which has to live until that callback returns.
    auto window = makeDialog(title, message, juce::MessageBoxIconType::WarningIcon);
    // Return and Escape both give 1, so afterOk runs whichever key closes the message.
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey),
                      juce::KeyPress(juce::KeyPress::escapeKey));
    openDialog(std::move(window),
               [ok = std::move(afterOk)](juce::AlertWindow&)
               {
                   // Posted rather than called: afterOk may open the save dialog, which first
                   // closes open windows and would delete this one in the middle of its own
                   // callback.
                   if (ok)
                       juce::MessageManager::callAsync(ok);
               });
}

std::unique_ptr<juce::AlertWindow> PresetBar::makeDialog(const juce::String& title,
                                                         const juce::String& message,
                                                         juce::MessageBoxIconType icon)
{
    auto window = std::make_unique<juce::AlertWindow>(title, message, icon, getTopLevelComponent());
    window->setLookAndFeel(&look);
    return window;
}

void PresetBar::openDialog(std::unique_ptr<juce::AlertWindow> window,
                           std::function<void(juce::AlertWindow&)> onConfirm)
{
    // Kept without ownership, so that closeOpenWindows can find the dialog. The final true passed
    // to enterModalState is what hands its deletion to the modal manager.
    dialog = window.get();
    // The window stays alive through its callback and is deleted by the modal manager after.
    auto* shown = window.release();
    shown->enterModalState(
        true,
        juce::ModalCallbackFunction::create(
            [bar = SafePointer<PresetBar>(this), answered = SafePointer<juce::AlertWindow>(shown),
             confirm = std::move(onConfirm)](int result)
            {
                // Button 1 is the confirming one in each dialog here; Cancel gives 0 and ends
                // without a call.
                if (bar != nullptr && answered != nullptr && result == 1 && confirm)
                    confirm(*answered);
            }),
        true);
}

} // namespace sorrelin
