/*
 * Gives tests the instrument's real parameters without its audio code: param looks one up by ID in
 * a tree attached to a processor whose overrides do nothing or return fixed values.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace sorrelin::test
{

/** A parameter tree built from the real layout, on a processor that does nothing else. */
class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost();

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    // The ID has to exist in the layout: getParameter returns null for an unknown one, and the
    // result is dereferenced here.
    juce::RangedAudioParameter& param(const char* id) { return *tree.getParameter(id); }

    // Attached to this processor, so it relies on the AudioProcessor base, which is built before
    // it and destroyed after it.
    juce::AudioProcessorValueTreeState tree;
};

} // namespace sorrelin::test
