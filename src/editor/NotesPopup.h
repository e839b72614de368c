#pragma once

#include "editor/DrumLookAndFeel.h"
#include "editor/KitEditor.h"
#include "editor/OpenPopups.h"

#include <memory>
#include <vector>

namespace sorrelin
{

/** The window behind the editor's "Notes..." button: Keys mode above, and below it every sound
    with its notes, a Learn toggle and a Clear button, then Reset and "save as default".

    The note map and learning belong to the processor; the popup writes through the processor's
    note-map methods and follows changes made elsewhere (learning from MIDI, a host restore,
    another popup) by polling the note-map version. Closing it, or detaching it when its
    owner goes, ends learning. */
class KitEditor::NotesPopup : public juce::Component, public DetachablePopup, private juce::Timer
{
public:
    explicit NotesPopup(KitProcessor& processor);
    ~NotesPopup() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** Undo and redo work here as in the window. */
    bool keyPressed(const juce::KeyPress& key) override;

    /** Ends learning, stops following the processor and lets go of it; the controls then do
        nothing. */
    void detach() override;

    /** Copies the processor's note map, Keys settings and learn target into the controls. */
    void refresh();

    // The controls, for whoever drives the popup without a mouse.
    juce::Button& getLearnButton(int sound);
    juce::Button& getClearButton(int sound);
    juce::String getNotesText(int sound) const;
    juce::ComboBox& getKeysSoundBox() { return keysSoundBox; }
    juce::ComboBox& getKeysFromBox() { return keysFromBox; }
    juce::ComboBox& getKeysToBox() { return keysToBox; }
    juce::ComboBox& getKeysRootBox() { return keysRootBox; }
    juce::Button& getResetButton() { return resetButton; }
    juce::Button& getSaveDefaultButton() { return saveDefaultButton; }
    juce::String getStatusText() const { return statusLabel.getText(); }

private:
    struct NoteRow
    {
        juce::Label nameLabel;
        juce::Label notesLabel;
        juce::TextButton learnButton{"Learn"};
        juce::TextButton clearButton{"Clear"};
    };

    void timerCallback() override;
    void buildKeysControls();
    void buildRows();
    void buildBottomButtons();
    void layOutKeysStrip(juce::Rectangle<int> strip);
    void learnClicked(int sound);
    void saveDefault();

    KitProcessor* processor; // null once detached
    DrumLookAndFeel lookAndFeel;
    juce::Label keysTitle;
    juce::Label keysHelp;
    juce::Label fromLabel;
    juce::Label toLabel;
    juce::Label rootLabel;
    juce::Label notesTitle;
    juce::Label notesHelp;
    juce::Label statusLabel;
    juce::ComboBox keysSoundBox;
    juce::ComboBox keysFromBox;
    juce::ComboBox keysToBox;
    juce::ComboBox keysRootBox;
    std::vector<std::unique_ptr<NoteRow>> rows;
    juce::TextButton resetButton{"Reset to defaults"};
    juce::TextButton saveDefaultButton{"Use as default for new copies"};
    int lastNotesVersion = -1;
    int lastLearnSound = -2;
    // The popup is a window of its own, which the editor's tooltip window does not serve.
    juce::TooltipWindow tooltips{this, 600};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NotesPopup)
};

/** What the status line says when the default layout could not be saved because there is no
    settings folder to put it in. */
juce::String noSettingsFolderText();

} // namespace sorrelin
