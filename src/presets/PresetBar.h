#pragma once

#include "editor/DrumLookAndFeel.h"
#include "presets/EditHistory.h"
#include "presets/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sorrelin
{

/** The menu of presets: plain items for presets at the top of the preset folder, one sub-menu
    per run of presets in the same folder, the current one ticked. Item ids are the entries'
    indices plus one. */
juce::PopupMenu buildPresetMenu(const juce::StringArray& presetNames, const juce::String& current);

/** What the save dialog starts with: the current preset's folder ("(none)" at the top level)
    and its name (empty for "Init", which is no file to save over). */
struct SaveProposal
{
    juce::String folder;
    juce::String name;
};
SaveProposal proposeSave(const juce::String& currentName);

/** The preset name the save dialog's fields make, trimmed; empty when there is no name. */
juce::String presetNameFromFields(const juce::String& folderText, const juce::String& nameText);

/** The strip at the top of the editor: the current preset's name opening the preset menu, step
    buttons, Init, Del and Save. It works through the library, each load a step of the edit
    history, and shows the name the library has, marked " *" once anything differs from that
    preset; the editor calls refresh() from its timer.

    The menu and the dialogs are desktop windows that answer after the click has returned.
    closeOpenWindows() (also run by the destructor) dismisses them at once, and an answer that
    arrives after the bar is gone is dropped. */
class PresetBar : public juce::Component
{
public:
    PresetBar(PresetLibrary& library, EditHistory& history);
    ~PresetBar() override;

    void refresh();
    void resized() override;

    void showPresetMenu();
    void showSaveDialog();
    void showDeleteDialog();
    /** The save dialog with its fields as given, and why the last try failed, if it did. */
    void showSaveDialog(const SaveProposal& fields, const juce::String& problem);
    void closeOpenWindows();

    /** True while the bar's menu or one of its dialogs is on screen. */
    bool hasOpenWindow() const;

    juce::TextButton& nameButton() { return name; }
    juce::TextButton& deleteButton() { return remove; }

private:
    void load(const std::function<void()>& change);
    void savePreset(const SaveProposal& fields);
    void deletePreset(const juce::String& presetName);
    void showFailure(const juce::String& title, const juce::String& message,
                     std::function<void()> afterOk);
    std::unique_ptr<juce::AlertWindow> makeDialog(const juce::String& title,
                                                  const juce::String& message,
                                                  juce::MessageBoxIconType icon);
    void openDialog(std::unique_ptr<juce::AlertWindow> window,
                    std::function<void(juce::AlertWindow&)> onConfirm);

    PresetLibrary& library;
    EditHistory& history;
    // Declared before the buttons and windows so that it outlives everything drawn with it.
    DrumLookAndFeel look;
    juce::TextButton name, previous{"<"}, next{">"}, save{"Save"}, init{"Init"}, remove{"Del"};
    juce::Component::SafePointer<juce::Component> menuWindow;
    juce::Component::SafePointer<juce::AlertWindow> dialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBar)
};

} // namespace sorrelin
