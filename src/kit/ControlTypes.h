#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace sorrelin
{

/** Number of sounds in the kit, and the slot count of arrays that are sized for sounds. */
inline constexpr int numSounds = 8;
inline constexpr int soundSlots = 16;

enum class SoundModel : std::int32_t
{
    Drum = 0,
    Kachi = 1,
    Impact = 2,
    Swell = 3
};

/** The control names; the text is appended to a sound id to make a parameter id. */
enum class ControlId : std::int32_t
{
    Tune,
    Skin,
    Stick,
    Body,
    Players,
    Spread,
    Roll,
    Tone,
    Decay,
    Sub,
    Drop,
    DropTime,
    Crack,
    Metal,
    Length,
    Rise,
    Riser,
    Hit,
    Drive,
    Crush,
    Distance,
    Level,
    Pan,
    Space,
    Living,
    Reverse,
    CrushFade
};

inline constexpr int numControlIds = 27;

enum class ControlFormat : std::int32_t
{
    Hertz = 0,
    Semitones = 1,
    Milliseconds = 2,
    Percent = 3,
    Count = 4,
    Choice = 5,
    Switch = 6
};

constexpr std::string_view controlName(ControlId id)
{
    constexpr std::array<std::string_view, numControlIds> names{
        "Tune",   "Skin",  "Stick", "Body",   "Players",  "Spread",   "Roll",
        "Tone",   "Decay", "Sub",   "Drop",   "DropTime", "Crack",    "Metal",
        "Length", "Rise",  "Riser", "Hit",    "Drive",    "Crush",    "Distance",
        "Level",  "Pan",   "Space", "Living", "Reverse",  "CrushFade"};
    return names[static_cast<std::size_t>(id)];
}

constexpr ControlId controlAt(int index)
{
    return static_cast<ControlId>(index);
}

} // namespace sorrelin
