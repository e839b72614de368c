#include "presets/PersistenceFixture.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

class EditHistoryTest : public PersistenceTest
{
protected:
    EditHistory& history = processor.editHistory;
    AbCompare& ab = processor.abCompare;

    /** A change as the window makes it: one gesture around the new value. */
    void edit(const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter(id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        parameter->endChangeGesture();
    }

    /** A knob drag: several values inside one gesture. */
    void drag(const juce::String& id, std::initializer_list<float> values)
    {
        auto* parameter = processor.parameters.getParameter(id);
        parameter->beginChangeGesture();
        for (const float v : values)
            parameter->setValueNotifyingHost(parameter->convertTo0to1(v));
        parameter->endChangeGesture();
    }
};

TEST_F(EditHistoryTest, EachGestureIsOneStepAndAutomationIsNone)
{
    EXPECT_FALSE(history.canUndo());
    edit("odaikoLevel", -6.0f);
    drag("odaikoTune", {60, 70, 80, 89});
    // A host writing automation moves the value without a gesture of ours: not an edit.
    setPlain(processor, "odaikoSkin", 80);
    // A gesture that ends where it began changes nothing, so it is no step.
    drag("odaikoBody", {900, 1600});

    ASSERT_TRUE(history.undo());
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoTune"), 58);
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoLevel"), -6);
    ASSERT_TRUE(history.undo());
    EXPECT_NEAR(plainValue(processor, "odaikoLevel"), -2, 1e-4);
    EXPECT_FALSE(history.undo());
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoSkin"), 80);

    ASSERT_TRUE(history.redo());
    ASSERT_TRUE(history.redo());
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoLevel"), -6);
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoTune"), 89);
    EXPECT_FALSE(history.canRedo());
    // An undo's own change is no new step: the redo list survives it.
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(history.canRedo());
}

TEST_F(EditHistoryTest, PresetLoadsAndInitAreStepsWithTheirNames)
{
    edit("odaikoLevel", -6.0f);
    history.recordSettingChange([&]
                                { processor.presetLibrary.loadPreset("Factory/Trailer Taiko"); });
    const auto trailerTune = plainValue(processor, "odaikoTune");
    history.recordSettingChange([&] { processor.presetLibrary.resetToInit(); });
    EXPECT_EQ(processor.presetLibrary.getCurrentName(), "Init");

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(processor.presetLibrary.getCurrentName(), "Factory/Trailer Taiko");
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoTune"), trailerTune);
    EXPECT_FALSE(processor.presetLibrary.isEdited());
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(processor.presetLibrary.getCurrentName(), "Init");
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoLevel"), -6);
    EXPECT_TRUE(processor.presetLibrary.isEdited());
    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(processor.presetLibrary.isEdited());
}

TEST_F(EditHistoryTest, NoteEditsAreStepsButAHostRestoreIsNot)
{
    const auto notesAtStart = processor.notesForSound(0);
    ASSERT_FALSE(notesAtStart.empty());
    processor.clearSoundNotes(0);
    history.noticeNoteEdits();
    processor.setKeysSound(2);
    history.noticeNoteEdits();

    // A project restored by the host replaces the note map: no step of the user's.
    KitProcessor other;
    other.setNote(100, {1, 0, 0});
    processor.setStateInformation(saveState(other).getData(),
                                  static_cast<int>(saveState(other).getSize()));
    history.noticeNoteEdits();
    EXPECT_EQ(processor.lookupNote(100).sound, 1);

    ASSERT_TRUE(history.undo()); // Keys back off
    EXPECT_EQ(processor.keysPad.load(), -1);
    ASSERT_TRUE(history.undo()); // the cleared notes back
    EXPECT_EQ(processor.notesForSound(0), notesAtStart);
    EXPECT_FALSE(history.canUndo());
}

TEST_F(EditHistoryTest, AbSwitchesBetweenTwoWholeSettings)
{
    edit("odaikoTune", 70);
    ab.switchSides(); // B starts as a copy of A
    EXPECT_TRUE(ab.isShowingB());
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoTune"), 70);
    edit("odaikoTune", 90);
    history.recordSettingChange([&]
                                { processor.presetLibrary.loadPreset("Factory/Trailer Taiko"); });
    const auto bTune = plainValue(processor, "odaikoTune");

    ab.switchSides();
    EXPECT_FALSE(ab.isShowingB());
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoTune"), 70);
    EXPECT_EQ(processor.presetLibrary.getCurrentName(), "Init");
    ab.switchSides();
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoTune"), bTune);
    EXPECT_EQ(processor.presetLibrary.getCurrentName(), "Factory/Trailer Taiko");

    // B copied over A: both sides now the same; undoing the copy brings A's own back.
    ab.copyToOther();
    ab.switchSides();
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoTune"), bTune);
    ASSERT_TRUE(history.undo()); // the switch
    ASSERT_TRUE(history.undo()); // the copy
    ab.switchSides();
    EXPECT_FALSE(ab.isShowingB());
    EXPECT_FLOAT_EQ(plainValue(processor, "odaikoTune"), 70);
}

} // namespace
} // namespace sorrelin::test
