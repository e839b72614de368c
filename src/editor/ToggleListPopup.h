#pragma once

#include "editor/DrumLookAndFeel.h"
#include "editor/OpenPopups.h"
#include "kit/KitDescriptor.h"
#include "kit/PageDefinition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace sorrelin
{

/** A heading, a column of switches bound to on/off parameters and an optional footer, shown in
    a call-out box. It sizes itself from its entries and footer; the box places it. */
class ToggleListPopup : public juce::Component, public DetachablePopup
{
public:
    ToggleListPopup(juce::AudioProcessorValueTreeState& parameters, const juce::String& heading,
                    const std::vector<ControlTarget>& entries, const juce::String& footer);
    ~ToggleListPopup() override;

    void resized() override;

    /** Unbinds every switch from its parameter; the switches stay on screen. */
    void detach() override;

    int getNumToggles() const { return static_cast<int>(toggles.size()); }
    juce::ToggleButton& getToggle(int index) { return *toggles[static_cast<std::size_t>(index)]; }
    const juce::Label& getHeading() const { return headingLabel; }
    const juce::Label& getFooter() const { return footerLabel; }

private:
    DrumLookAndFeel lookAndFeel;
    juce::Label headingLabel;
    juce::Label footerLabel;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToggleListPopup)
};

/** Which sounds (and the reverb) play through their own output bus. */
std::unique_ptr<ToggleListPopup> makeOutputsPopup(juce::AudioProcessorValueTreeState& parameters,
                                                  const KitDescriptor& descriptor);

/** Which parts of a hit the Living control varies. */
std::unique_ptr<ToggleListPopup>
makeLivingTargetsPopup(juce::AudioProcessorValueTreeState& parameters,
                       const std::vector<ControlTarget>& targets);

} // namespace sorrelin
