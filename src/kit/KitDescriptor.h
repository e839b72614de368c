/*
 * Data types that describe a kit: its pads, notes and control pages, and the functions that make
 * its parameters and engine. The ParamId members point into the intern pool, so copies of these
 * structs share the texts and must not free them.
 */
#pragma once

#include "kit/KitEngine.h"
#include "kit/PageDefinition.h"
#include "presets/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace sorrelin
{

struct PadInfo
{
    juce::String name;
    std::uint32_t colour = 0;
    std::int32_t defaultNote = 0;
    ParamId muteParamId = nullptr;
    ParamId ownOutParamId = nullptr;
    std::int32_t index = 0;
};

// Maps one note to a pad, with semitones as the transposition: {31, 0, 0, 7} is pad 0 seven
// semitones up. Several entries may name the same pad.
struct DefaultNoteEntry
{
    std::int32_t note = 0;
    std::int32_t pad = 0;
    std::int32_t variant = 0;
    std::int32_t semitones = 0;
};

struct PadPage
{
    PageDefinition page;
    std::uint32_t accentColour = 0;
};

using EngineFactory = std::function<std::unique_ptr<KitEngine>(std::int64_t seed)>;

struct KitDescriptor
{
    juce::String productName;
    juce::String presetExtension;
    juce::String soundNoun;
    std::vector<PadInfo> pads;
    std::vector<DefaultNoteEntry> defaultNotes;
    std::vector<PadPage> pages;
    std::function<juce::AudioProcessorValueTreeState::ParameterLayout()> parameterLayout;
    EngineFactory engineFactory;
    std::vector<FactoryPreset> factoryPresets;
    std::int32_t factoryVersion = 1;
    std::int32_t padColumns = 5;
    double tailSeconds = 4.0;
};

const KitDescriptor& getKitDescriptor();

/** The control page of one sound: its own controls, then character, output and Living. */
PageDefinition buildSoundPage(int soundIndex);

} // namespace sorrelin
