/*
 * Draws a column of level bars, one per pad, above a stereo output meter with held peak marks and
 * a latching CLIP light. Each reading passed to show() replaces the stored levels, advances the
 * held marks by one tick and may light CLIP; a repaint follows only if some bar, mark or light
 * would change on screen. Both that check and paint() turn levels into lengths through
 * barPixels(), so they agree to the pixel. A click on the light is what puts it out.
 */
#include "editor/LevelMeterPanel.h"

#include "editor/Palette.h"
#include "processor/LevelMeters.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sorrelin
{
namespace
{

constexpr float floorDecibels = -60.0f;
constexpr int nameWidth = 64;
constexpr int barX = 76;
constexpr int soundBarWidth = 166;
constexpr int mainBarWidth = 120;
constexpr int barHeight = 8;
constexpr int rowsTop = 24;
constexpr int rowPitch = 20;
constexpr int mainTop = 200;
// A held mark falls like the levels do: 24 dB a second, at 33 ms a tick.
constexpr float heldFallPerTick = 0.9129f;

// Rows start at y 27, 47, 67 and so on. The ninth ends at 195, just above the output section at
// 200; a tenth would run into it.
juce::Rectangle<int> soundBar(std::size_t row)
{
    return {barX, rowsTop + static_cast<int>(row) * rowPitch + 3, soundBarWidth, barHeight};
}

juce::Rectangle<int> mainBar(std::size_t side)
{
    return {barX, mainTop + 4 + static_cast<int>(side) * 12, mainBarWidth, barHeight};
}

} // namespace

// Starting from the caller's clip count keeps clips counted before the panel existed from lighting
// CLIP on the first reading. Levels, names and colours share the pads' order, so one index serves
// all three.
LevelMeterPanel::LevelMeterPanel(const std::vector<PadInfo>& pads, std::uint32_t clipCount)
    : levels(pads.size(), 0.0f)
    , lastClipCount(clipCount)
    , titleFont(11.5f, juce::Font::bold)
    , nameFont(10.5f, juce::Font::plain)
    , mainFont(10.5f, juce::Font::bold)
    , scaleFont(9.0f, juce::Font::plain)
    , clipFont(10.0f, juce::Font::bold)
{
    for (const auto& pad : pads)
    {
        names.push_back(pad.name);
        colours.emplace_back(pad.colour);
    }
    // Promises that paint() covers every pixel, which its fillAll does even in the corners outside
    // the rounded panel.
    setOpaque(true);
    setTooltip("Peak level of each sound and of the main output, with its peak hold. CLIP lights "
               "when the main output reaches full scale and stays lit until you click it");
}

float LevelMeterPanel::soundLevel(int sound) const
{
    if (sound < 0 || sound >= static_cast<int>(levels.size()))
        return 0.0f;
    return levels[static_cast<std::size_t>(sound)];
}

// Linear in decibels from -60 to 0, clamped at both ends. A level of 0.1 is -20 dB, two thirds of
// the way up: 80 of 120 pixels.
int LevelMeterPanel::barPixels(float level, int barWidth)
{
    // Written as a negation so that NaN, like zero and negative levels, gives an empty bar and
    // never reaches the logarithm.
    if (!(level > 0.0f))
        return 0;
    const float decibels = 20.0f * std::log10(level);
    const float share = juce::jlimit(0.0f, 1.0f, (decibels - floorDecibels) / -floorDecibels);
    return juce::roundToInt(share * static_cast<float>(barWidth));
}

std::vector<int> LevelMeterPanel::shownPixels() const
{
    std::vector<int> pixels;
    for (const auto level : levels)
        pixels.push_back(barPixels(level, soundBarWidth));
    for (std::size_t side = 0; side < 2; ++side)
    {
        pixels.push_back(barPixels(main[side], mainBarWidth));
        pixels.push_back(barPixels(held[side].level, mainBarWidth));
    }
    pixels.push_back(clipLit ? 1 : 0);
    return pixels;
}

void LevelMeterPanel::show(const MeterReading& reading)
{
    const auto before = shownPixels();
    // A reading with fewer sounds than pads sets the rest to silence instead of leaving old levels
    // standing; extra sounds are ignored.
    for (std::size_t s = 0; s < levels.size(); ++s)
        levels[s] = s < reading.sounds.size() ? reading.sounds[s] : 0.0f;
    for (std::size_t side = 0; side < 2; ++side)
    {
        main[side] = reading.main[side];
        // A level at or above the mark moves it and restarts the wait. Lower levels first use up
        // holdTicks calls, then shrink the mark by a constant factor, an even fall in decibels
        // that stops at the current level. Time is counted in calls, so calling more often
        // shortens the hold.
        auto& hold = held[side];
        if (main[side] >= hold.level)
            hold = {main[side], holdTicks};
        else if (hold.ticksLeft > 0)
            --hold.ticksLeft;
        else
            hold.level = std::max(main[side], hold.level * heldFallPerTick);
    }
    // Any difference counts, so a counter that wraps round or restarts still lights CLIP.
    if (reading.clipCount != lastClipCount)
    {
        lastClipCount = reading.clipCount;
        clipLit = true;
    }
    if (shownPixels() != before)
        repaint();
}

void LevelMeterPanel::clearClip()
{
    // lastClipCount stays as it is, so the light remains off until the count changes again.
    if (std::exchange(clipLit, false))
        repaint();
}

juce::Rectangle<int> LevelMeterPanel::clipLightBounds() const
{
    return {barX + mainBarWidth + 8, mainTop, 38, 24};
}

void LevelMeterPanel::mouseDown(const juce::MouseEvent& event)
{
    if (clipLightBounds().expanded(4).contains(event.getPosition()))
        clearClip();
}

void LevelMeterPanel::paint(juce::Graphics& g)
{
    // Opaque, so a moving level never repaints the sound's page it lies over.
    g.fillAll(juce::Colour(Palette::background));
    g.setColour(juce::Colour(Palette::panel));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 5.0f);

    g.setColour(juce::Colour(Palette::text));
    g.setFont(titleFont);
    g.drawText("LEVELS", juce::Rectangle<int>(8, 2, 200, 14), juce::Justification::centredLeft,
               true);

    auto drawBar = [&g](juce::Rectangle<int> track, int filled, juce::Colour colour)
    {
        g.setColour(juce::Colour(Palette::control));
        g.fillRect(track);
        g.setColour(colour);
        g.fillRect(track.withWidth(filled));
    };

    g.setFont(nameFont);
    for (std::size_t s = 0; s < levels.size(); ++s)
    {
        const auto bar = soundBar(s);
        g.setColour(juce::Colour(Palette::textDim));
        g.drawText(names[s], juce::Rectangle<int>(8, bar.getY() - 3, nameWidth, 14),
                   juce::Justification::centredLeft, true);
        drawBar(bar, barPixels(levels[s], soundBarWidth), colours[s]);
    }

    g.setColour(juce::Colour(Palette::text));
    g.setFont(mainFont);
    g.drawText("OUTPUT", juce::Rectangle<int>(8, mainTop + 5, nameWidth, 14),
               juce::Justification::centredLeft, true);
    for (std::size_t side = 0; side < 2; ++side)
    {
        const auto bar = mainBar(side);
        const bool full = main[side] >= LevelMeters::clipLevel;
        drawBar(bar, barPixels(main[side], mainBarWidth),
                juce::Colour(full ? Palette::warning : Palette::accent));
        if (const int mark = barPixels(held[side].level, mainBarWidth); mark > 0)
        {
            g.setColour(juce::Colour(Palette::text));
            // The mark's two pixels end where a bar of that level would; at a length of 1 it is
            // kept from starting left of the track.
            g.fillRect(bar.getX() + std::max(0, mark - 2), bar.getY(), 2, bar.getHeight());
        }
    }

    g.setColour(juce::Colour(Palette::textDim));
    g.setFont(scaleFont);
    for (const int decibels : {-48, -36, -24, -12, 0})
    {
        // Placed through barPixels() so the labels follow the bars' scale: -48 dB lands 24 pixels
        // in, at x 100.
        const int x =
            barX + barPixels(std::pow(10.0f, static_cast<float>(decibels) / 20.0f), mainBarWidth);
        g.drawText(juce::String(decibels), juce::Rectangle<int>(x - 12, mainTop + 28, 24, 12),
                   juce::Justification::centred, false);
    }

    const auto light = clipLightBounds().toFloat();
    g.setColour(juce::Colour(clipLit ? Palette::warning : Palette::control));
    g.fillRoundedRectangle(light, 4.0f);
    g.setColour(juce::Colour(clipLit ? Palette::warning : Palette::outline));
    g.drawRoundedRectangle(light.reduced(0.5f), 4.0f, 1.0f);
    g.setColour(juce::Colour(clipLit ? Palette::background : Palette::textDim));
    g.setFont(clipFont);
    g.drawText("CLIP", light, juce::Justification::centred, false);
}

} // namespace sorrelin
