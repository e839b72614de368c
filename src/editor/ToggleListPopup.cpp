/*
 * Shows a heading, a column of toggles and an optional footer, with each toggle tied to its
 * parameter by an attachment. The attachments carry changes both ways, so there is no polling or
 * refresh step. The two functions at the end only choose the entries and texts; size and layout
 * follow from those.
 */
#include "editor/ToggleListPopup.h"

#include "editor/Palette.h"
#include "editor/ParameterLookup.h"

#include <algorithm>
#include <utility>

namespace sorrelin
{
namespace
{

constexpr int rowHeight = 26;

// Estimates the footer's height at 42 characters a line, rounded up: 100 characters give (100 +
// 41) / 42 = 3 lines, so five entries need 3 * 15 + 42 + 5 * 26 = 217 pixels. Without a footer the
// popup is narrower and has height for just the margins, heading and rows.
juce::Rectangle<int> sizeFor(int entryCount, const juce::String& footer)
{
    const auto characters = footer.length();
    const int lines = std::max(1, (characters + 41) / 42);
    const auto [width, textHeight] =
        characters == 0 ? std::pair{190, 34} : std::pair{280, 15 * lines + 42};
    return {width, textHeight + rowHeight * entryCount};
}

} // namespace

ToggleListPopup::ToggleListPopup(juce::AudioProcessorValueTreeState& parameters,
                                 const juce::String& heading,
                                 const std::vector<ControlTarget>& entries,
                                 const juce::String& footer)
{
    setLookAndFeel(&lookAndFeel);

    headingLabel.setText(heading, juce::dontSendNotification);
    headingLabel.setFont(juce::Font(12.0f, juce::Font::bold));
    headingLabel.setColour(juce::Label::textColourId, juce::Colour(Palette::text));
    addAndMakeVisible(headingLabel);

    for (const auto& entry : entries)
    {
        // Held by pointer, so the reference given to the attachment stays valid as the vector
        // grows.
        auto& toggle = *toggles.emplace_back(std::make_unique<juce::ToggleButton>(entry.label));
        addAndMakeVisible(toggle);
        if (auto* parameter = findParameter(parameters, entry.paramId))
            attachments.push_back(
                std::make_unique<juce::ButtonParameterAttachment>(*parameter, toggle));
    }

    footerLabel.setText(footer, juce::dontSendNotification);
    footerLabel.setFont(juce::Font(11.0f, juce::Font::plain));
    footerLabel.setJustificationType(juce::Justification::topLeft);
    addAndMakeVisible(footerLabel);

    const auto size = sizeFor(static_cast<int>(entries.size()), footer);
    setSize(size.getWidth(), size.getHeight());
}

ToggleListPopup::~ToggleListPopup()
{
    detach();
    setLookAndFeel(nullptr);
}

// Only the bindings go; the toggles remain, so the popup can still be painted and clicked without
// touching a parameter. A second call finds an empty list.
void ToggleListPopup::detach()
{
    attachments.clear();
}

void ToggleListPopup::resized()
{
    auto area = getLocalBounds().reduced(8, 6);
    // Never takes more than is left, so the 6-pixel gap shrinks to nothing when there is no footer
    // and the rows have used up the height.
    auto take = [&area](int height)
    { return area.removeFromTop(std::min(area.getHeight(), height)); };
    headingLabel.setBounds(take(22));
    for (auto& toggle : toggles)
        toggle->setBounds(take(rowHeight));
    take(6);
    footerLabel.setBounds(area);
}

// Lists the pads in descriptor order with the reverb last, since it has its own output but is not
// a pad.
std::unique_ptr<ToggleListPopup> makeOutputsPopup(juce::AudioProcessorValueTreeState& parameters,
                                                  const KitDescriptor& descriptor)
{
    std::vector<ControlTarget> entries;
    for (const auto& pad : descriptor.pads)
        entries.push_back({pad.ownOutParamId, pad.name});
    entries.push_back({internId("reverbOwnOut"), "Reverb"});
    const auto footer =
        "Anything left off plays through Main. Anything on plays through its own stereo output "
        "(named after the " +
        descriptor.soundNoun +
        "), which you send to a mixer track in your DAW. In FL Studio: the plugin's cog (wrapper "
        "settings) > Processing > choose a mixer track for each output.";
    return std::make_unique<ToggleListPopup>(parameters, "Own output for:", entries, footer);
}

std::unique_ptr<ToggleListPopup>
makeLivingTargetsPopup(juce::AudioProcessorValueTreeState& parameters,
                       const std::vector<ControlTarget>& targets)
{
    return std::make_unique<ToggleListPopup>(parameters, "Living varies, per hit:", targets,
                                             juce::String());
}

} // namespace sorrelin
