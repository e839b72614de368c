/*
 * Gives tests a processor with a recording engine inside, by handing the processor a factory that
 * builds the engine and notes its address. Construction also prepares the processor and clears the
 * log, so a test starts with no calls recorded.
 */
#pragma once

#include "processor/KitProcessor.h"
#include "processor/RecordingEngine.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{

/** A processor driven through a recording engine at 48 kHz. */
class ProcessorFixture : public ::testing::Test
{
protected:
    ProcessorFixture()
        : processor(
              [this](std::int64_t)
              {
                  auto e = std::make_unique<RecordingEngine>();
                  // Ownership goes to the caller of the factory; this plain pointer follows the
                  // newest engine made.
                  engine = e.get();
                  return e;
              })
    {
        processor.prepareToPlay(48000.0, 512);
        engine->clear();
    }

    void setParam(const char* id, float plainValue)
    {
        auto* p = processor.parameters.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plainValue));
    }

    juce::AudioBuffer<float> process(juce::MidiBuffer& midi, int numSamples = 512)
    {
        juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), numSamples);
        processor.processBlock(buffer, midi);
        return buffer;
    }

    juce::AudioBuffer<float> process(int numSamples = 512)
    {
        juce::MidiBuffer midi;
        return process(midi, numSamples);
    }

    static juce::MidiBuffer notes(std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer midi;
        for (const auto& [message, position] : events)
            midi.addEvent(message, position);
        return midi;
    }

    // Declared before processor so that its null initialiser runs first and cannot wipe a pointer
    // the factory sets during the processor's construction.
    RecordingEngine* engine = nullptr;
    KitProcessor processor;
};

} // namespace sorrelin::test
