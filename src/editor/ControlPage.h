#pragma once

#include "editor/OpenPopups.h"
#include "kit/PageDefinition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace sorrelin
{

class ParameterMenus;

/** One sound's controls, or the reverb and master controls, as knobs, choice boxes and
    switches in titled boxes on a fixed grid, each bound to its parameter. A control whose
    parameter does not exist is shown and does nothing. Given menus, a right-click on a control
    opens its parameter's menu. */
class ControlPage : public juce::Component
{
public:
    ControlPage(juce::AudioProcessorValueTreeState& parameters, PageDefinition definition,
                std::uint32_t accentColour, ParameterMenus* menus = nullptr);
    ~ControlPage() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    struct SectionBox
    {
        juce::String title;
        int x = 0, y = 0, width = 0, height = 0;

        bool operator==(const SectionBox&) const = default;
    };

    /** The parts of one control, for the editor's tests and tooling; null where the kind has
        no such part. */
    struct ItemParts
    {
        const ControlDefinition& definition;
        juce::Label& label;
        juce::Slider* slider;
        juce::ComboBox* comboBox;
        juce::Button* toggle;
        juce::Button* targetsButton;
        bool bound;
    };

    int getNumItems() const { return static_cast<int>(items.size()); }
    ItemParts getItem(int index);
    const std::vector<SectionBox>& getSectionBoxes() const { return sectionBoxes; }

    /** Tooltips again, naming the MIDI controller that moves each control. */
    void refreshTooltips();

    /** Targets popups still open. */
    int getNumOpenPopups() const { return popups.count(); }
    void closePopups() { popups.closeAll(); }

private:
    struct ControlItem;

    void addItem(const ControlDefinition& control);
    void addKnob(ControlItem& item, juce::RangedAudioParameter* parameter);
    void addChoiceBox(ControlItem& item, juce::RangedAudioParameter* parameter);
    void addToggle(ControlItem& item, juce::RangedAudioParameter* parameter);
    void addTargetsButton(ControlItem& item);
    void placeItem(ControlItem& item, int column, int rowTop);
    void openTargets(const ControlItem& item);

    juce::AudioProcessorValueTreeState& parameters;
    const PageDefinition definition;
    const std::uint32_t accent;
    ParameterMenus* const menus;
    std::vector<std::unique_ptr<ControlItem>> items;
    std::vector<SectionBox> sectionBoxes;
    // Last, so the Targets popups are detached and closed before anything else goes.
    OpenPopups popups;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlPage)
};

/** The reverb and master page: REVERB (Size, Gate, Return) and MASTER (Velocity, Output). */
PageDefinition buildReverbPage();

} // namespace sorrelin
