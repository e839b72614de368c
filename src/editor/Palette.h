#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace sorrelin
{

/** The editor's eleven colours: every window of the plug-in is drawn from these. */
namespace Palette
{
inline constexpr std::uint32_t background = 0xff14161b;
inline constexpr std::uint32_t panel = 0xff1c1f26;
inline constexpr std::uint32_t control = 0xff252932;
inline constexpr std::uint32_t divider = 0xff2b303a;
inline constexpr std::uint32_t outline = 0xff3a404c;
inline constexpr std::uint32_t text = 0xffe6e9ef;
inline constexpr std::uint32_t textDim = 0xff8a93a3;
inline constexpr std::uint32_t warning = 0xffff6b6b;
inline constexpr std::uint32_t accent = 0xff39c6f4;
inline constexpr std::uint32_t highlight = 0xffff5e8a;
inline constexpr std::uint32_t reverbAccent = 0xffb08cff;
} // namespace Palette

/** Divides red, green and blue by (1 + amount), truncating, and keeps alpha: the darkening the
    look of every toggle's "on" state is built from. */
constexpr std::uint32_t darkened(std::uint32_t argb, double amount)
{
    auto channel = [argb, amount](int shift)
    {
        const auto c = static_cast<double>((argb >> shift) & 0xffu);
        return static_cast<std::uint32_t>(c / (1.0 + amount)) << shift;
    };
    return (argb & 0xff000000u) | channel(16) | channel(8) | channel(0);
}

} // namespace sorrelin
