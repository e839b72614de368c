/*
 * Colours the framework's widgets from the palette and draws the knob and the alert box itself.
 * The constructor fills the colour table once. The drawing methods then mix fixed palette colours
 * with colours looked up on the component, so a widget that sets its own colour wins, as the
 * accent arcs of the ControlPage knobs do. isCentredRange() decides where a knob's value arc
 * begins.
 */
#include "editor/DrumLookAndFeel.h"

#include "editor/Palette.h"

#include <cmath>

namespace sorrelin
{

DrumLookAndFeel::DrumLookAndFeel()
{
    const std::pair<int, std::uint32_t> table[] = {
        {juce::ComboBox::backgroundColourId, Palette::control},
        {juce::ComboBox::outlineColourId, Palette::outline},
        {juce::ComboBox::textColourId, Palette::text},
        {juce::ComboBox::arrowColourId, Palette::textDim},
        {juce::PopupMenu::backgroundColourId, Palette::panel},
        {juce::PopupMenu::highlightedBackgroundColourId, darkened(Palette::highlight, 0.5)},
        {juce::TextButton::buttonColourId, Palette::control},
        {juce::TextButton::buttonOnColourId, darkened(Palette::accent, 0.3)},
        {juce::TextButton::textColourOffId, Palette::text},
        {juce::TextButton::textColourOnId, Palette::background},
        {juce::ToggleButton::textColourId, Palette::text},
        {juce::ToggleButton::tickColourId, Palette::accent},
        {juce::Slider::textBoxTextColourId, Palette::text},
        {juce::Slider::textBoxOutlineColourId, 0x00000000u},
        {juce::Label::textColourId, Palette::textDim},
        {juce::AlertWindow::backgroundColourId, Palette::panel},
        {juce::AlertWindow::textColourId, Palette::text},
        {juce::TextEditor::backgroundColourId, Palette::control},
        {juce::TextEditor::textColourId, Palette::text},
        {juce::CaretComponent::caretColourId, Palette::text},
        {juce::BubbleComponent::backgroundColourId, Palette::panel},
        {juce::BubbleComponent::outlineColourId, Palette::outline},
        {juce::TooltipWindow::backgroundColourId, Palette::panel},
        {juce::TooltipWindow::textColourId, Palette::text},
        {juce::TooltipWindow::outlineColourId, Palette::outline},
    };
    for (const auto& [id, argb] : table)
        setColour(id, juce::Colour(argb));
}

void DrumLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert,
                                   const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    constexpr int iconColumn = 80; // the width the window leaves its text for an icon
    const auto bounds = alert.getLocalBounds().reduced(1);
    g.setColour(juce::Colour(Palette::outline));
    // The 2 pixel stroke is centred on the window's edge, so half of it falls outside; the fill,
    // inset by 1, comes second and leaves a 1 pixel rim.
    g.drawRoundedRectangle(alert.getLocalBounds().toFloat(), cornerSize, 2.0f);
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds.toFloat(), cornerSize);

    const auto type = alert.getAlertType();
    const bool hasIcon = type != juce::MessageBoxIconType::NoIcon;
    if (hasIcon)
    {
        // The badge ends at x 58 while text beside an icon starts at 81, so the two stay apart.
        const juce::Rectangle<float> badge(24.0f, 30.0f, 34.0f, 30.0f);
        juce::Path icon;
        if (type == juce::MessageBoxIconType::WarningIcon)
            icon.addTriangle(badge.getCentreX(), badge.getY(), badge.getRight(), badge.getBottom(),
                             badge.getX(), badge.getBottom());
        else
            icon.addEllipse(badge.withSizeKeepingCentre(30.0f, 30.0f));
        g.setColour(juce::Colour(type == juce::MessageBoxIconType::WarningIcon ? Palette::warning
                                                                               : Palette::accent));
        g.fillPath(icon.createPathWithRoundedCorners(3.0f));
        g.setColour(juce::Colour(Palette::panel));
        g.setFont(juce::Font(18.0f, juce::Font::bold));
        const auto mark = type == juce::MessageBoxIconType::WarningIcon ? "!"
                          : type == juce::MessageBoxIconType::InfoIcon  ? "i"
                                                                        : "?";
        g.drawText(mark, badge.translated(0.0f, 3.0f), juce::Justification::centred, false);
    }

    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // The area passed in is not used. Text starts at x 81 with an icon and at 1 without, and the
    // height leaves out the button row and 20 pixels more.
    const juce::Rectangle<int> textBounds(bounds.getX() + (hasIcon ? iconColumn : 0), 30,
                                          bounds.getWidth(),
                                          bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw(g, textBounds.toFloat());
}

bool DrumLookAndFeel::isCentredRange(double minimum, double maximum)
{
    // The two ends need to match in size only within 0.001, which absorbs rounding. -50 to 50 is
    // centred; 0 to 1 is not, since its minimum is not below zero, and neither is -24 to 12, whose
    // sum is -12.
    return minimum < 0.0 && maximum > 0.0 && std::abs(minimum + maximum) < 0.001;
}

void DrumLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, float rotaryStartAngle,
                                       float rotaryEndAngle, juce::Slider& slider)
{
    // A margin of 5 is taken off each side, and the size stops at zero for a tiny area. An 80 by
    // 80 area at the origin gives w and h of 70, a radius of 35 and a centre at 40, 40.
    const auto w = static_cast<float>(juce::jmax(0, width - 10));
    const auto h = static_cast<float>(juce::jmax(0, height - 10));
    const auto radius = juce::jmin(w, h) / 2.0f;
    const auto cx = static_cast<float>(x) + 5.0f + w / 2.0f;
    const auto cy = static_cast<float>(y) + 5.0f + h / 2.0f;
    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke(3.5f, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded);

    auto strokeArc = [&](float from, float to, juce::Colour colour)
    {
        juce::Path arc;
        // Drawn 3 inside the radius, so the outer half of the 3.5 stroke, 1.75, stays within it.
        arc.addCentredArc(cx, cy, radius - 3.0f, radius - 3.0f, 0.0f, from, to, true);
        g.setColour(colour);
        g.strokePath(arc, stroke);
    };

    strokeArc(rotaryStartAngle, rotaryEndAngle, juce::Colour(Palette::outline));

    const auto valueStart = isCentredRange(slider.getMinimum(), slider.getMaximum())
                                ? (rotaryStartAngle + rotaryEndAngle) / 2.0f
                                : rotaryStartAngle;
    // On a centred range at sliderPos 0.25 the arc runs from a quarter to half of the sweep.
    // Ordering the two ends lets the same call serve values on either side of the middle.
    strokeArc(juce::jmin(valueStart, toAngle), juce::jmax(valueStart, toAngle),
              slider.findColour(juce::Slider::rotarySliderFillColourId));

    g.setColour(juce::Colour(Palette::control));
    g.fillEllipse(cx - 0.7f * radius, cy - 0.7f * radius, 1.4f * radius, 1.4f * radius);

    juce::Path pointer;
    // Built pointing up at the origin, from 0.32 to 0.68 of the radius and so inside the body's
    // 0.7. It is turned first and moved to the centre second; the other way round it would swing
    // about the component's corner.
    pointer.addRoundedRectangle(-1.75f, -0.68f * radius, 3.5f, 0.36f * radius, 1.75f);
    pointer.applyTransform(juce::AffineTransform::rotation(toAngle).translated(cx, cy));
    g.setColour(juce::Colour(Palette::text));
    g.fillPath(pointer);
}

} // namespace sorrelin
