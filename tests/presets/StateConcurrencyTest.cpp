#include "PersistenceFixture.h"

#include <atomic>
#include <thread>

namespace sorrelin::test
{
namespace
{

class StateConcurrencyTest : public PersistenceTest
{
};

// A host may save and restore from its own thread while the audio thread plays and the editor
// reads the preset name. Run under ThreadSanitizer to see the sharing is clean.
TEST_F(StateConcurrencyTest, SaveAndRestoreWhileAudioRuns)
{
    processor.prepareToPlay(48000.0, 256);

    KitProcessor donor;
    setPlain(donor, "odaikoTune", 45.0f);
    donor.setNote(37, {5, 0, 2});
    donor.keysPad = 3;
    donor.presetLibrary.setCurrentName("Donor");
    const auto states = std::array{saveState(processor), saveState(donor)};

    constexpr int restores = 200;
    std::atomic<bool> hostDone{false};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 256);
            for (int i = 0; !hostDone.load() || i < 50; ++i)
            {
                juce::MidiBuffer midi;
                midi.addEvent(juce::MidiMessage::noteOn(1, 24 + i % 64, 0.8f), (i * 37) % 256);
                midi.addEvent(juce::MidiMessage::noteOff(1, 24 + (i + 7) % 64), (i * 53) % 256);
                processor.processBlock(buffer, midi);
                blocks.fetch_add(1);
            }
        });
    std::thread editor(
        [&]
        {
            while (!hostDone.load())
                EXPECT_FALSE(processor.presetLibrary.getCurrentName().isEmpty());
        });

    for (int i = 0; i < restores; ++i)
    {
        const auto& block = states[static_cast<std::size_t>(i % 2)];
        processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);
        EXPECT_GT(saved.getSize(), 9u);
    }
    hostDone = true;
    audio.join();
    editor.join();

    // The last restore was the donor's: the instance now saves exactly what it was given.
    EXPECT_EQ(saveState(processor), states[1]);
    EXPECT_GE(blocks.load(), 50);
}

} // namespace
} // namespace sorrelin::test
