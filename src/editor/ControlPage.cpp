/*
 * Turns a PageDefinition into live controls and draws the titled panels behind them. The
 * constructor walks rows, sections and controls once and makes a ControlItem for each control,
 * with its label, its widget and, where the parameter exists, the attachment that ties the two
 * together. resized() walks the same definition again in the same order, so items and definition
 * must stay in step; it also records the section boxes that paint() draws. Right-clicks go to the
 * optional ParameterMenus, and a Targets button opens a popup that the page keeps track of.
 */
#include "editor/ControlPage.h"

#include "editor/KnobSlider.h"
#include "editor/Palette.h"
#include "editor/ParameterLookup.h"
#include "editor/ParameterMenus.h"
#include "editor/ToggleListPopup.h"

namespace sorrelin
{
namespace
{

constexpr int rowHeight = 136;
constexpr int firstColumn = 6;
constexpr int sectionGap = 22;

// The wide column leaves room for the Targets button, which placeItem() puts from 86 to 144,
// beside a knob that ends at 82.
int columnWidth(ControlKind kind)
{
    return kind == ControlKind::SliderWithTargets ? 148 : 84;
}

/** Right-click opens the parameter's menu, where there are menus and a parameter. */
template <class Control>
void offerMenuOn(WithParameterMenu<Control>& control, ParameterMenus* menus,
                 juce::RangedAudioParameter* parameter)
{
    if (menus == nullptr || parameter == nullptr)
        return;
    // The callback is stored in the control it refers to, so that reference lives as long as it is
    // needed; menus and parameter are plain pointers and must outlive the control.
    control.onContextMenu = [menus, parameter, &control] { menus->show(control, *parameter); };
}

} // namespace

// Held through unique_ptr, so its address stays the same when the items vector grows; the Targets
// button's callback and the parts handed out by getItem() keep references into it.
struct ControlPage::ControlItem
{
    explicit ControlItem(ControlDefinition controlDefinition)
        : definition(std::move(controlDefinition))
    {
    }

    bool isBound() const
    {
        return sliderAttachment != nullptr || comboBoxAttachment != nullptr ||
               toggleAttachment != nullptr;
    }

    const ControlDefinition definition;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::Label label;
    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::ComboBox> comboBox;
    std::unique_ptr<juce::TextButton> toggle;
    std::unique_ptr<juce::TextButton> targetsButton;
    // Declared after the components they drive, so they are destroyed first.
    std::unique_ptr<juce::SliderParameterAttachment> sliderAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> comboBoxAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> toggleAttachment;
};

ControlPage::ControlPage(juce::AudioProcessorValueTreeState& parameterTree,
                         PageDefinition pageDefinition, std::uint32_t accentColour,
                         ParameterMenus* parameterMenus)
    : parameters(parameterTree)
    , definition(std::move(pageDefinition))
    , accent(accentColour)
    , menus(parameterMenus)
{
    for (const auto& row : definition.rows)
        for (const auto& section : row)
            for (const auto& control : section.controls)
                addItem(control);
}

// Defined here because destroying the items needs the complete ControlItem, which the header only
// declares.
ControlPage::~ControlPage() = default;

void ControlPage::addItem(const ControlDefinition& control)
{
    auto& item = *items.emplace_back(std::make_unique<ControlItem>(control));
    // Null when there is no such parameter; a known kind still gets its widget then, but without
    // an attachment or a menu.
    auto* parameter = findParameter(parameters, control.paramId);
    item.parameter = parameter;

    item.label.setText(control.label.toUpperCase(), juce::dontSendNotification);
    item.label.setFont(juce::Font(10.5f, juce::Font::bold));
    item.label.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(item.label);

    switch (control.kind)
    {
    case ControlKind::Slider:
    case ControlKind::SliderWithTargets:
        addKnob(item, parameter);
        break;
    case ControlKind::Choice:
        addChoiceBox(item, parameter);
        break;
    case ControlKind::Toggle:
        addToggle(item, parameter);
        break;
    default:
        break; // an unknown kind shows its label alone
    }
    if (control.kind == ControlKind::SliderWithTargets)
        addTargetsButton(item);
}

void ControlPage::addKnob(ControlItem& item, juce::RangedAudioParameter* parameter)
{
    // The menu hook exists on the wrapped type, so offerMenuOn() must run before ownership moves
    // to the item's plain Slider pointer.
    auto owned = std::make_unique<WithParameterMenu<KnobSlider>>();
    offerMenuOn(*owned, menus, parameter);
    auto& knob = *(item.slider = std::move(owned));
    knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 88, 18);
    knob.setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(accent));
    knob.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    knob.setTooltip(item.definition.tooltip);
    addAndMakeVisible(knob);
    // The attachment takes the knob's range and text conversion from the parameter and sets its
    // current value, so it comes last, on a finished knob.
    if (parameter != nullptr)
        item.sliderAttachment = std::make_unique<juce::SliderParameterAttachment>(*parameter, knob);
}

void ControlPage::addChoiceBox(ControlItem& item, juce::RangedAudioParameter* parameter)
{
    auto owned = std::make_unique<WithParameterMenu<juce::ComboBox>>();
    offerMenuOn(*owned, menus, parameter);
    auto& box = *(item.comboBox = std::move(owned));
    // The entries must be there before the attachment is made, because its first update selects
    // one of them. Ids start at 1 since a ComboBox keeps 0 for nothing selected. A parameter that
    // is null or not a choice leaves the list empty.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter))
        box.addItemList(choice->choices, 1);
    box.setTooltip(item.definition.tooltip);
    addAndMakeVisible(box);
    if (parameter != nullptr)
        item.comboBoxAttachment =
            std::make_unique<juce::ComboBoxParameterAttachment>(*parameter, box);
}

void ControlPage::addToggle(ControlItem& item, juce::RangedAudioParameter* parameter)
{
    auto owned = std::make_unique<WithParameterMenu<juce::TextButton>>(item.definition.label);
    offerMenuOn(*owned, menus, parameter);
    auto& button = *(item.toggle = std::move(owned));
    button.setClickingTogglesState(true);
    button.setColour(juce::TextButton::buttonOnColourId, juce::Colour(darkened(accent, 0.2)));
    button.setTooltip(item.definition.tooltip);
    addAndMakeVisible(button);
    if (parameter != nullptr)
        item.toggleAttachment =
            std::make_unique<juce::ButtonParameterAttachment>(*parameter, button);
}

void ControlPage::refreshTooltips()
{
    for (auto& item : items)
    {
        // The text is built from the definition's own tooltip each time, so notes do not pile up,
        // and an empty note brings the plain tooltip back.
        const auto note = menus != nullptr && item->parameter != nullptr
                              ? menus->tooltipNote(*item->parameter)
                              : juce::String();
        for (auto* control : std::initializer_list<juce::SettableTooltipClient*>{
                 item->slider.get(), item->comboBox.get(), item->toggle.get()})
            if (control != nullptr)
                control->setTooltip(item->definition.tooltip + note);
    }
}

void ControlPage::addTargetsButton(ControlItem& item)
{
    auto& button = *(item.targetsButton = std::make_unique<juce::TextButton>("Targets"));
    button.setTooltip("Choose what Living varies on each hit");
    button.onClick = [this, &item] { openTargets(item); };
    addAndMakeVisible(button);
}

void ControlPage::openTargets(const ControlItem& item)
{
    popups.launch(makeLivingTargetsPopup(parameters, item.definition.targets), *item.targetsButton,
                  getTopLevelComponent()->getScreenBounds());
}

void ControlPage::resized()
{
    sectionBoxes.clear();
    auto next = items.begin();
    int y = 0;
    for (const auto& row : definition.rows)
    {
        int column = firstColumn;
        for (const auto& section : row)
        {
            // On the reverb page the three REVERB knobs start at 6, 90 and 174, which leaves
            // column at 258 and makes a box 252 wide from x 6. The gap then starts MASTER at 280.
            const int start = column;
            for (std::size_t c = 0; c < section.controls.size(); ++c, ++next)
            {
                placeItem(**next, column, y);
                column += columnWidth((*next)->definition.kind);
            }
            sectionBoxes.push_back({section.title, start, y, column - start, rowHeight});
            column += sectionGap;
        }
        y += rowHeight;
    }
}

void ControlPage::placeItem(ControlItem& item, int d, int y)
{
    // Everything but the Targets button is centred on d + 42, the middle of an 84 pixel column:
    // the knob spans d + 2 to d + 82. The label is 96 wide and so reaches 6 pixels past the column
    // on both sides.
    item.label.setBounds(d - 6, y + 18, 96, 14);
    item.label.setVisible(item.definition.kind != ControlKind::Toggle);
    if (item.slider != nullptr)
        item.slider->setBounds(d + 2, y + 34, 80, 98);
    if (item.comboBox != nullptr)
        item.comboBox->setBounds(d + 3, y + 60, 78, 26);
    if (item.toggle != nullptr)
        item.toggle->setBounds(d + 4, y + 60, 76, 26);
    if (item.targetsButton != nullptr)
        item.targetsButton->setBounds(d + 86, y + 61, 58, 22);
}

void ControlPage::paint(juce::Graphics& g)
{
    g.setFont(juce::Font(11.5f, juce::Font::bold));
    for (const auto& box : sectionBoxes)
    {
        g.setColour(juce::Colour(Palette::panel));
        // A panel reaches 6 pixels past its columns on both sides and stops 6 short of the row's
        // end, so 10 of the 22 pixel gap stay free between neighbours and 6 between rows.
        g.fillRoundedRectangle(
            juce::Rectangle<int>(box.x - 6, box.y, box.width + 12, std::max(box.height - 6, 0))
                .toFloat(),
            5.0f);
        g.setColour(juce::Colour(accent));
        g.drawText(box.title, juce::Rectangle<int>(box.x, box.y + 2, box.width, 14),
                   juce::Justification::centredLeft, true);
    }
}

ControlPage::ItemParts ControlPage::getItem(int index)
{
    // The index is not checked: it must lie from 0 to getNumItems() - 1. The references stay valid
    // as long as the page does, since items are not removed.
    auto& item = *items[static_cast<std::size_t>(index)];
    return {item.definition,     item.label,        item.slider.get(),
            item.comboBox.get(), item.toggle.get(), item.targetsButton.get(),
            item.isBound()};
}

PageDefinition buildReverbPage()
{
    auto knob = [](const char* id, const char* label, const char* tooltip) {
        return ControlDefinition{ControlKind::Slider, internId(id), label, tooltip, {}};
    };
    PageSection reverb{
        "REVERB",
        {knob("reverbSize", "Size",
              "Room size of the shared reverb (each pad's Space knob sends to it)"),
         knob("reverbGate", "Gate",
              "Cuts the reverb off this long after each hit: the 80s gated sound. Off = natural "
              "tail"),
         knob("reverbReturn", "Return", "Overall reverb level")}};
    PageSection master{"MASTER",
                       {knob("velocity", "Velocity",
                             "How much note velocity changes the level (0 = every hit full)"),
                        knob("output", "Output", "Overall level")}};
    PageDefinition page;
    // Both sections share one row, so the page needs 136 pixels of height, which is what
    // layoutEditor() gives it.
    page.rows.push_back({reverb, master});
    return page;
}

} // namespace sorrelin
