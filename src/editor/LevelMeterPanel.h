#pragma once

#include "kit/KitDescriptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace sorrelin
{

/** What the processor's meters read at one look of the editor's timer (linear peaks). */
struct MeterReading
{
    std::vector<float> sounds;
    std::array<float, 2> main{};
    std::uint32_t clipCount = 0;
};

/** The levels beside the sound's page: a bar per sound in its colour, the main output's two
    sides with a peak hold, and a clip light that stays lit until it is clicked. It shows what
    the editor hands it and repaints only when a bar or mark moves by a pixel. */
class LevelMeterPanel : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** clipCount: the processor's count now, so clips from before the window opened stay dark. */
    LevelMeterPanel(const std::vector<PadInfo>& pads, std::uint32_t clipCount);

    void show(const MeterReading& reading);

    float soundLevel(int sound) const;
    float mainLevel(int side) const { return main[side == 0 ? 0u : 1u]; }
    float heldPeak(int side) const { return held[side == 0 ? 0u : 1u].level; }
    bool isClipLit() const { return clipLit; }
    void clearClip();
    juce::Rectangle<int> clipLightBounds() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

    /** How many ticks a peak mark stays put before it falls (1.5 s of 33 ms ticks). */
    static constexpr int holdTicks = 45;

private:
    struct Hold
    {
        float level = 0.0f;
        int ticksLeft = 0;
    };

    /** The pixels a level fills of a bar: -60 dB to 0 dB across its width. */
    static int barPixels(float level, int barWidth);
    /** Every bar's and mark's extent in pixels, and the light: what a repaint would change. */
    std::vector<int> shownPixels() const;

    std::vector<juce::String> names;
    std::vector<juce::Colour> colours;
    std::vector<float> levels;
    std::array<float, 2> main{};
    std::array<Hold, 2> held{};
    std::uint32_t lastClipCount;
    bool clipLit = false;
    juce::Font titleFont, nameFont, mainFont, scaleFont, clipFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LevelMeterPanel)
};

} // namespace sorrelin
