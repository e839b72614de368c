/*
 * Runs whole blocks through the processor to check that playing notes allocates nothing on the
 * calling thread, and that the output stays finite and within -1 to 1 with every parameter at the
 * top of its range.
 */
#include "processor/KitProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorrelin::test
{
namespace
{

TEST(RealTime, ProcessBlockAllocatesNothing)
{
    KitProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    // Spreads the hits over the block, from sample 180 for note 36 to sample 240 for note 48.
    for (int note : {36, 38, 40, 41, 43, 45, 47, 48})
        midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), note * 5);
    midi.addEvent(juce::MidiMessage::noteOff(1, 36), 400);
    juce::MidiBuffer empty;

    // Created after the buffers, whose own allocations would otherwise be counted.
    AllocationCounter counter;
    for (int block = 0; block < 100; ++block)
        processor.processBlock(buffer, block % 10 == 0 ? midi : empty);
    EXPECT_EQ(counter.count(), 0u);
}

TEST(RealTime, ProcessorOutputStaysWithinTheSoftClipper)
{
    KitProcessor processor;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(1.0f);
    processor.prepareToPlay(96000.0, 1024);
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 1024);
    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer midi;
        // Strikes 66 notes at full velocity every 20 blocks, about 0.21 s at 96 kHz.
        if (block % 20 == 0)
            for (int note = 24; note < 90; ++note)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 1.0f), note);
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = buffer.getSample(ch, i);
                ASSERT_TRUE(std::isfinite(x));
                ASSERT_LE(std::abs(x), 1.0f);
            }
    }
}

} // namespace
} // namespace sorrelin::test
