#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace sorrelin::test
{

/** One instance of the built plug-in, loaded from its bundle the way a host loads it. */
struct HostedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
    int typesFound = 0;
};

HostedPlugin loadVst3(double sampleRate = 48000.0, int blockSize = 512);
HostedPlugin loadLv2(double sampleRate = 48000.0, int blockSize = 512);

} // namespace sorrelin::test
