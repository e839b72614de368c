/*
 * Turns parameter gestures, whole-setting changes and tree edits into undoable steps, each a
 * transaction of one JUCE undo manager. Gestures arrive through the parameter listener, while note
 * map edits are found by comparing the map with its last known copy just before an undo, a redo or
 * an explicitly recorded change. Every step enters through push, which performs it with the
 * applying flag set, so the gestures a step causes are not recorded in turn. Parameter steps hold
 * an index, so the processor's parameter order must not change while the history lives.
 */
#include "presets/EditHistory.h"

#include "presets/PresetLibrary.h"

namespace sorrelin
{

/** One parameter moved by one gesture. */
class EditHistory::ParameterStep final : public juce::UndoableAction
{
public:
    ParameterStep(EditHistory& owner, int parameterIndex, float from, float to)
        : history(owner)
        , index(parameterIndex)
        , before(from)
        , after(to)
    {
    }

    bool perform() override { return moveTo(after); }
    bool undo() override { return moveTo(before); }
    int getSizeInUnits() override { return 1; }

private:
    bool moveTo(float value)
    {
        // JUCE's array gives null for an index out of range; the false returned then tells the
        // undo manager that the step failed.
        auto* parameter = history.processor.getParameters()[index];
        if (parameter == nullptr)
            return false;
        // When a gesture has just been recorded the parameter is already here, so the host is not
        // notified a second time.
        if (parameter->getValue() == value)
            return true;
        history.applyUnrecorded(
            [&]
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost(value);
                parameter->endChangeGesture();
            });
        return true;
    }

    EditHistory& history;
    const int index;
    const float before, after;
};

/** The whole setting replaced at once. */
class EditHistory::SettingStep final : public juce::UndoableAction
{
public:
    SettingStep(EditHistory& owner, SoundSetting from, SoundSetting to)
        : history(owner)
        , before(std::move(from))
        , after(std::move(to))
    {
    }

    bool perform() override { return moveTo(after); }
    bool undo() override { return moveTo(before); }
    int getSizeInUnits() override { return static_cast<int>(after.values.size()); }

private:
    bool moveTo(const SoundSetting& setting)
    {
        history.applyUnrecorded([&] { applySetting(history.processor, history.library, setting); });
        return true;
    }

    EditHistory& history;
    const SoundSetting before, after;
};

/** Something kept as a tree (the note map, the MIDI CC map) replaced at once. */
class EditHistory::TreeStep final : public juce::UndoableAction
{
public:
    using Restore = std::function<void(const juce::ValueTree&)>;

    TreeStep(juce::ValueTree from, juce::ValueTree to, Restore restoreTree)
        : before(std::move(from))
        , after(std::move(to))
        , restore(std::move(restoreTree))
    {
    }

    bool perform() override { return moveTo(after); }
    bool undo() override { return moveTo(before); }
    // A flat charge against the undo manager's unit limit, whatever the size of the trees.
    int getSizeInUnits() override { return 16; }

private:
    bool moveTo(const juce::ValueTree& tree)
    {
        restore(tree);
        return true;
    }

    const juce::ValueTree before, after;
    const Restore restore;
};

EditHistory::EditHistory(juce::AudioProcessor& p, PresetLibrary& presetLibrary,
                         NoteMapAccess noteMap)
    : processor(p)
    , library(presetLibrary)
    , notes(std::move(noteMap))
    // Room for a long session of knob moves; a whole-setting step counts one unit a parameter.
    , undoManager(100000, 200)
{
    const auto& parameters = processor.getParameters();
    // One slot per parameter, sized before listening starts because the gesture callback indexes
    // both vectors.
    valuesAtGestureStart.resize(static_cast<std::size_t>(parameters.size()));
    openGestures.resize(static_cast<std::size_t>(parameters.size()));
    for (auto* parameter : parameters)
        parameter->addListener(this);
    // The note map is read only once its owner has made it: see noteMapReplaced().
}

// The parameters hold plain pointers to this listener, so the processor must still exist here for
// them to be taken out.
EditHistory::~EditHistory()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener(this);
}

bool EditHistory::canUndo() const
{
    return undoManager.canUndo();
}

bool EditHistory::canRedo() const
{
    return undoManager.canRedo();
}

bool EditHistory::undo()
{
    // A note learned a moment ago is a step of its own, taken back first.
    noticeNoteEdits();
    return undoManager.undo();
}

bool EditHistory::redo()
{
    // If this finds a note edit, the new step discards whatever could be redone, and the redo
    // below has nothing left to do.
    noticeNoteEdits();
    return undoManager.redo();
}

// Runs the change itself between two captures of the setting; a change that leaves both equal adds
// no step.
void EditHistory::recordSettingChange(const std::function<void()>& change)
{
    noticeNoteEdits();
    auto before = captureSetting(processor, library);
    applyUnrecorded(change);
    auto after = captureSetting(processor, library);
    if (before != after)
        push(std::make_unique<SettingStep>(*this, std::move(before), std::move(after)));
}

// Unlike the record functions, this takes an action whose change has not been made yet: the
// perform inside push makes it.
void EditHistory::perform(std::unique_ptr<juce::UndoableAction> action)
{
    noticeNoteEdits();
    push(std::move(action));
}

// The caller has already made the change, yet restore is called once more with the after tree as
// the step is pushed. Copies of a ValueTree share their data, so neither tree may be edited once
// handed over.
void EditHistory::recordTreeChange(juce::ValueTree before, juce::ValueTree after,
                                   std::function<void(const juce::ValueTree&)> restore)
{
    noticeNoteEdits();
    if (!before.isEquivalentTo(after))
        push(std::make_unique<TreeStep>(std::move(before), std::move(after), std::move(restore)));
}

void EditHistory::noticeNoteEdits()
{
    // Taking the flag also clears it. A map replaced from another thread becomes the new baseline
    // below without a step.
    const bool replaced = notesRestored.exchange(false);
    // Read before the map is saved, so an edit landing in between shows up as another version at
    // the next check. Several edits since the last check become one step.
    const int version = notes.version();
    if (version == lastNotesVersion && !replaced)
        return;
    lastNotesVersion = version;
    auto current = notes.save();
    if (!replaced && !current.isEquivalentTo(lastNotes))
        push(std::make_unique<TreeStep>(lastNotes, current,
                                        [this](const juce::ValueTree& tree)
                                        {
                                            notes.restore(tree);
                                            // Keeps the baseline level with the restored map;
                                            // otherwise the next check would take an undo for a
                                            // fresh edit and record it.
                                            lastNotes = tree;
                                        }));
    lastNotes = std::move(current);
}

// Makes the current map the baseline without recording a step. Off the message thread it only
// raises a flag, leaving the baseline for noticeNoteEdits to update.
void EditHistory::noteMapReplaced()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        notesRestored.store(false);
        lastNotesVersion = notes.version();
        lastNotes = notes.save();
        return;
    }
    notesRestored.store(true);
}

// Puts back the earlier flag rather than false, because calls nest: push wraps a step whose own
// moveTo calls this again, and the outer call must stay unrecorded after the inner one ends.
void EditHistory::applyUnrecorded(const std::function<void()>& change)
{
    const bool wasApplying = std::exchange(applying, true);
    change();
    applying = wasApplying;
}

void EditHistory::parameterGestureChanged(int parameterIndex, bool gestureIsStarting)
{
    // Only the window's gestures are edits; one that comes from another thread is not ours.
    if (applying || !juce::MessageManager::existsAndIsCurrentThread())
        return;
    const auto slot = static_cast<std::size_t>(parameterIndex);
    auto* parameter = processor.getParameters()[parameterIndex];
    if (parameter == nullptr || slot >= openGestures.size())
        return;
    if (gestureIsStarting)
    {
        // Overlapping gestures on one parameter count as one. Starting at 0.2, starting again at
        // 0.5 and ending both at 0.7 records a single step from 0.2 to 0.7.
        if (openGestures[slot]++ == 0)
            valuesAtGestureStart[slot] = parameter->getValue();
        return;
    }
    // An end without a recorded start is ignored, such as one whose start came while a step was
    // being applied; the count never drops below zero.
    if (openGestures[slot] == 0 || --openGestures[slot] > 0)
        return;
    const float before = valuesAtGestureStart[slot];
    const float after = parameter->getValue();
    if (before != after)
        push(std::make_unique<ParameterStep>(*this, parameterIndex, before, after));
}

// Each step a transaction of its own. Recorded changes have been made already, and their
// perform() only repeats them, as a redo would; none of it is recorded again.
void EditHistory::push(std::unique_ptr<juce::UndoableAction> step)
{
    undoManager.beginNewTransaction();
    // The undo manager takes ownership of the released pointer.
    applyUnrecorded([&] { undoManager.perform(step.release()); });
}

} // namespace sorrelin
