#include "processor/KitProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new sorrelin::KitProcessor();
}
