#pragma once

#include "presets/SoundSetting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace sorrelin
{

class PresetLibrary;

/** How the history reads and replaces the note map (notes and Keys), which lives elsewhere. */
struct NoteMapAccess
{
    std::function<juce::ValueTree()> save;
    std::function<void(const juce::ValueTree&)> restore;
    /** Counts every change, so that an unchanged map is not saved to be compared. */
    std::function<int()> version;
};

/** The undo and redo history of one instance, kept while it lives and never saved.

    Every edit made in the window reaches a parameter as a change gesture (a knob from press to
    release, a typed value, a switch, a choice), so each gesture on the message thread becomes
    one step. Host automation plays back without gestures and is not recorded. Whole-setting
    changes (a preset, Init, A/B) are run through recordSettingChange, and note-map edits
    (the Notes popup's and learned notes) are noticed on the editor's timer. */
class EditHistory : private juce::AudioProcessorParameter::Listener
{
public:
    EditHistory(juce::AudioProcessor& processor, PresetLibrary& library, NoteMapAccess notes);
    ~EditHistory() override;

    bool canUndo() const;
    bool canRedo() const;
    bool undo();
    bool redo();

    /** Runs a change of the whole setting as one step (a preset load, Init). */
    void recordSettingChange(const std::function<void()>& change);

    /** Runs an action that is already its own step (A/B). */
    void perform(std::unique_ptr<juce::UndoableAction> action);

    /** Records a change already made to something kept as a tree (the MIDI CC map), undone and
        redone by restoring the tree before or after. */
    void recordTreeChange(juce::ValueTree before, juce::ValueTree after,
                          std::function<void(const juce::ValueTree&)> restore);

    /** Records note-map edits made since the last look as one step. Message thread. */
    void noticeNoteEdits();

    /** The note map was replaced (loaded at start, or by a host restore): take it as it is,
        recording nothing. The owner calls it once the map exists, before any other look. Any
       thread; off the message thread it is taken at the next look. */
    void noteMapReplaced();

    /** Runs a change without recording any of its gestures; what undo and redo themselves do. */
    void applyUnrecorded(const std::function<void()>& change);

    juce::AudioProcessor& getProcessor() { return processor; }
    PresetLibrary& getLibrary() { return library; }

private:
    class ParameterStep;
    class SettingStep;
    class TreeStep;

    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;
    void push(std::unique_ptr<juce::UndoableAction> step);

    juce::AudioProcessor& processor;
    PresetLibrary& library;
    NoteMapAccess notes;
    juce::UndoManager undoManager;
    std::vector<float> valuesAtGestureStart;
    std::vector<int> openGestures;
    juce::ValueTree lastNotes;
    int lastNotesVersion = -1;
    std::atomic<bool> notesRestored{false};
    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE(EditHistory)
};

} // namespace sorrelin
