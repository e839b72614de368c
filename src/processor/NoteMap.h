#pragma once

#include <cstdint>

namespace sorrelin
{

/** What a MIDI note plays: a sound (-1 = nothing), the note-map variant and a transposition. */
struct NoteTarget
{
    std::int32_t sound = -1;
    std::int32_t variant = 0;
    std::int32_t semitones = 0;

    bool operator==(const NoteTarget&) const = default;
};

/** One note-map word: bits 0-7 sound + 1, bits 8-15 variant, bits 16-23 semitones + 128. */
constexpr std::uint32_t packNoteEntry(const NoteTarget& t)
{
    if (t.sound < 0)
        return 0;
    // Unsigned arithmetic: any int from a file keeps its low bits without signed overflow.
    return ((static_cast<std::uint32_t>(t.sound) + 1u) & 0xFFu) |
           ((static_cast<std::uint32_t>(t.variant) & 0xFFu) << 8) |
           (((static_cast<std::uint32_t>(t.semitones) + 128u) & 0xFFu) << 16);
}

constexpr NoteTarget unpackNoteEntry(std::uint32_t entry)
{
    if (entry == 0)
        return {};
    return {static_cast<std::int32_t>(entry & 0xFFu) - 1,
            static_cast<std::int32_t>((entry >> 8) & 0xFFu),
            static_cast<std::int32_t>((entry >> 16) & 0xFFu) - 128};
}

} // namespace sorrelin
