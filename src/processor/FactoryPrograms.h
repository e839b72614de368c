#pragma once

#include "kit/KitDescriptor.h"
#include "presets/PresetLibrary.h"

namespace sorrelin
{

/** "Init" and the factory presets as the host's programs, so that a host's program list (VST3)
    or preset browser (LV2) offers them and loads them as the preset bar does. User presets stay
    in the bar: the formats take programs only as a fixed list. */
class FactoryPrograms
{
public:
    FactoryPrograms(PresetLibrary& library, const KitDescriptor& descriptor);

    int count() const;
    /** The name a host lists; empty outside the list. */
    juce::String name(int index) const;
    /** The program whose preset is the current one, or 0 (Init) when the current preset is
        none of them. */
    int current() const;
    /** Loads a program as the preset bar would; false for an index outside the list or a preset
        that cannot be had. Any thread but the audio thread. */
    bool load(int index);

private:
    juce::String presetName(int index) const;

    PresetLibrary& library;
    const KitDescriptor& descriptor;
};

} // namespace sorrelin
