#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace sorrelin
{

/** "VC2!" read as a little-endian 32-bit word: the framework's mark on a wrapped XML block. */
inline constexpr std::uint32_t stateBlockMagic = 0x21324356u;

/** Unwraps a host state block: at least 9 bytes, the magic word, a length above 0 as a signed
    32-bit number, then the XML text, of which the smaller of that length and the remaining
    bytes is read. Null when any of that fails or the text is not XML this product reads. */
std::unique_ptr<juce::XmlElement> unwrapStateBlock(const void* data, int sizeInBytes);

} // namespace sorrelin
