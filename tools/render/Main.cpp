/*
 * Keeps JUCE initialised while runRenderer handles the UTF-8 arguments, and returns its result as
 * the exit status.
 */
#include "RenderSession.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main(int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
    return sorrelin::render::runRenderer(arguments, std::cout, std::cerr);
}
