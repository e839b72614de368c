#include "processor/KitProcessor.h"

namespace
{

// JUCE sets up its desktop (the screens, the X settings) and opens every font file on the
// system when a window of this library first opens. With the host's audio running by then, that
// work made a host at 64-frame cycles miss one as the editor opened; begun as soon as the
// instance exists, before any editor is asked for, it no longer does.
void setUpDesktopAndFonts()
{
    juce::Desktop::getInstance().getDisplays();
    juce::Font::findAllTypefaceNames();
}

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // On JUCE's message thread, whichever thread the host makes the instance on.
    juce::MessageManager::callAsync(setUpDesktopAndFonts);
    return new sorrelin::KitProcessor();
}
