#include "processor/KitProcessor.h"

namespace sorrelin
{

void KitProcessor::getStateInformation(juce::MemoryBlock&) {}
void KitProcessor::setStateInformation(const void*, int) {}
void KitProcessor::loadDefaultNotes() {}
juce::File KitProcessor::defaultNotesFile() const
{
    return {};
}
bool KitProcessor::saveNotesAsDefault() const
{
    return false;
}

} // namespace sorrelin
