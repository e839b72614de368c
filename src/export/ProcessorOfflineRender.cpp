/*
 * Renders a sound with the processor's own engine factory, parameters and last host tempo, leaving
 * seed and living at their defaults so renders repeat.
 */
#include "export/OfflineRender.h"
#include "processor/KitProcessor.h"

namespace sorrelin
{

juce::AudioBuffer<float> KitProcessor::renderSoundOffline(int sound, double sampleRate,
                                                          bool withReverb, double maxSeconds)
{
    OfflineRenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.withReverb = withReverb;
    settings.maxSeconds = maxSeconds;
    settings.tempo = lastHostTempo();
    // Qualified because the member of the same name hides the free function.
    return sorrelin::renderSoundOffline(descriptor->engineFactory, parameters, sound, settings);
}

} // namespace sorrelin
