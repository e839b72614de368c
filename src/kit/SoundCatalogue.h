#pragma once

#include "kit/ControlTypes.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sorrelin
{

struct ControlDef
{
    ControlId control{};
    juce::String label;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    float skew = 1.0f;
    ControlFormat format = ControlFormat::Percent;
    juce::String tooltip;
};

struct SoundDef
{
    juce::String id;
    juce::String name;
    std::uint32_t colour = 0;
    std::int32_t defaultNote = 0;
    SoundModel model = SoundModel::Drum;
    std::vector<ControlDef> controls;

    // Defaults of the controls every sound shares: fractions, except Level in dB and Pan -1..1.
    float drive = 0.0f;
    float crush = 0.0f;
    float distance = 0.0f;
    float level = 0.0f;
    float pan = 0.0f;
    float space = 0.0f;
    float living = 0.0f;

    /** The sound's own control for this id, or nullptr when the sound has none. */
    const ControlDef* findControl(ControlId id) const;
};

using SoundCatalogue = std::vector<SoundDef>;

const SoundCatalogue& getSoundCatalogue();

const juce::StringArray& rollChoices();
const juce::StringArray& lengthChoices();

} // namespace sorrelin
