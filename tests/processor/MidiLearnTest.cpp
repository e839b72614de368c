/*
 * Checks how a MIDI controller is bound to a parameter, moves it, and is released, undone, saved
 * and restored. A test arms learning for a parameter index, and the next controller sent through
 * processBlock becomes its binding; later messages from that controller move the parameter. The
 * sending helper calls applyPending after the block, so results can be checked at once, but the
 * end of a gesture needs the message loop to run. Bindings go through the processor's edit history
 * and its saved state.
 */
#include "processor/ProcessorFixture.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

/** What a host hears of one parameter: its values and the gestures around them. */
struct HostView : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float value) override { values.push_back(value); }
    void parameterGestureChanged(int, bool starting) override { (starting ? begun : ended)++; }
    std::vector<float> values;
    // Counted apart so that an open gesture is visible: begun 1 with ended 0 means the host still
    // sees the parameter as held.
    int begun = 0, ended = 0;
};

class MidiLearnTest : public ProcessorFixture
{
protected:
    int indexOf(const char* id)
    {
        return processor.parameters.getParameter(id)->getParameterIndex();
    }
    juce::RangedAudioParameter& param(const char* id)
    {
        return *processor.parameters.getParameter(id);
    }

    /** A controller message through processBlock, as a host delivers it, without allocating. */
    void sendController(int controller, int value)
    {
        auto midi = notes({{juce::MidiMessage::controllerEvent(3, controller, value), 17}});
        juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 512);
        // Counting starts after the MIDI and audio buffers are built and is read before
        // applyPending, so only allocations during processBlock can fail the check.
        AllocationCounter counter;
        processor.processBlock(buffer, midi);
        EXPECT_EQ(counter.count(), 0u);
        processor.midiLearn.applyPending();
    }

    static void runMessageLoop(int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
    }
};

TEST_F(MidiLearnTest, ALearnedControllerMovesItsParameterAsOneHostGesture)
{
    auto& tune = param("odaikoTune");
    HostView host;
    tune.addListener(&host);
    processor.midiLearn.learn(indexOf("odaikoTune"));
    sendController(21, 5); // learns the controller; the value itself moves nothing
    EXPECT_EQ(processor.midiLearn.controllerFor(indexOf("odaikoTune")), 21);
    EXPECT_EQ(processor.midiLearn.learningParameter(), -1);
    EXPECT_TRUE(host.values.empty());

    // Three messages give three values but one gesture, still open after the last. The final 127
    // maps to the top of the range, 1.0, and the unmapped controller 22 must not disturb it.
    for (const int value : {0, 64, 127})
        sendController(21, value);
    sendController(22, 90); // not mapped
    EXPECT_FLOAT_EQ(tune.getValue(), 1.0f);
    EXPECT_EQ(host.values.size(), 3u);
    EXPECT_EQ(host.begun, 1);
    EXPECT_EQ(host.ended, 0);
    // The sweep's gesture ends once the controller has been still a while.
    runMessageLoop(500);
    EXPECT_EQ(host.ended, 1);
    // The listener is a local object, so it has to be detached before the test ends.
    tune.removeListener(&host);

    // Moves of a controller are playing, not edits; learning it is one.
    ASSERT_TRUE(processor.editHistory.undo());
    // A single undo removes the binding and leaves the value at 1.0. Had the sweep been recorded
    // as edits, this undo would have taken back a move and left controller 21 bound.
    EXPECT_EQ(processor.midiLearn.controllerFor(indexOf("odaikoTune")), -1);
    EXPECT_FLOAT_EQ(tune.getValue(), 1.0f);
    ASSERT_TRUE(processor.editHistory.redo());
    EXPECT_EQ(processor.midiLearn.controllerFor(indexOf("odaikoTune")), 21);
}

TEST_F(MidiLearnTest, OneControllerAParameterAndForgetIsAStep)
{
    const int skin = indexOf("odaikoSkin");
    processor.midiLearn.learn(skin);
    sendController(30, 1);
    // Learning again replaces the binding instead of adding a second one. Controller 30 at 127
    // would push the parameter to 1.0 if it were still bound, hence the check for less than that.
    processor.midiLearn.learn(skin);
    sendController(31, 1);
    EXPECT_EQ(processor.midiLearn.controllerFor(skin), 31);
    sendController(30, 127);
    EXPECT_LT(param("odaikoSkin").getValue(), 1.0f);

    processor.midiLearn.forget(skin);
    EXPECT_EQ(processor.midiLearn.controllerFor(skin), -1);
    // Undo has to bring back 31, the binding that forget removed. If forget were not a step of its
    // own, this would take back the learning before it instead.
    ASSERT_TRUE(processor.editHistory.undo());
    EXPECT_EQ(processor.midiLearn.controllerFor(skin), 31);
    // Channel mode messages (120-127) are never learned.
    processor.midiLearn.learn(indexOf("odaikoBody"));
    sendController(123, 0);
    EXPECT_EQ(processor.midiLearn.controllerFor(indexOf("odaikoBody")), -1);
}

TEST_F(MidiLearnTest, TheMapTravelsWithTheProjectAndOlderProjectsHaveNone)
{
    processor.midiLearn.learn(indexOf("output"));
    sendController(7, 1);
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(xml, nullptr);
    const auto* map = xml->getChildByName("MIDICC");
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getChildByName("CC"), nullptr);
    EXPECT_EQ(map->getChildByName("CC")->getStringAttribute("parameter"), "output");
    EXPECT_EQ(map->getChildByName("CC")->getIntAttribute("controller"), 7);

    KitProcessor restored;
    restored.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    // The index is looked up in the restored instance; the saved map names the parameter by its
    // id, not by its index.
    const int output = restored.parameters.getParameter("output")->getParameterIndex();
    EXPECT_EQ(restored.midiLearn.controllerFor(output), 7);

    // The same project as an older build saved it: no map, so none after the restore.
    auto older = std::make_unique<juce::XmlElement>(*xml);
    older->removeChildElement(older->getChildByName("MIDICC"), true);
    juce::MemoryBlock olderBlock;
    juce::AudioProcessor::copyXmlToBinary(*older, olderBlock);
    // Restores into the instance that already has controller 7 bound. A state without a map must
    // therefore clear the existing binding, not just leave a new instance empty.
    restored.setStateInformation(olderBlock.getData(), static_cast<int>(olderBlock.getSize()));
    EXPECT_EQ(restored.midiLearn.controllerFor(output), -1);
    EXPECT_NEAR(restored.parameters.getRawParameterValue("odaikoTune")->load(), 58.0f, 1e-3f);
}

} // namespace
} // namespace sorrelin::test
