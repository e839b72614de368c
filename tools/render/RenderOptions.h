#pragma once

#include "Outcome.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace sorrelin::render
{

enum class RenderMode
{
    Sound,
    Kit,
    Sfz,
    Midi
};

/** The command line, checked: exactly one thing to render and values that make sense. */
struct RenderOptions
{
    bool showHelp = false;
    bool showVersion = false;
    RenderMode mode = RenderMode::Sound;
    juce::String sound;
    juce::String midiPath;
    juce::String preset;
    juce::String outPath;
    double sampleRate = 44100.0;
    std::optional<double> tempo; // given only with --tempo; renders of hits default to 120
    std::optional<std::int64_t> seed;
    bool stems = false;
    int variations = 0;
};

struct ParsedOptions
{
    RenderOptions options;
    Outcome outcome;
};

/** Reads the arguments (without the program name). Bad usage gives an Outcome with
    exitBadInput and a one-line message. */
ParsedOptions parseRenderOptions(const juce::StringArray& arguments);

/** The sample rates a render may use: the common studio rates from 44.1 kHz up. */
const juce::Array<double>& supportedSampleRates();

juce::String usageText(const juce::String& programName);

} // namespace sorrelin::render
