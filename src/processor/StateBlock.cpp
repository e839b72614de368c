/*
 * Checks a binary header step by step, then hands the text behind it to the guarded XML parser.
 */
#include "processor/StateBlock.h"

#include "presets/GuardedXml.h"

namespace sorrelin
{

std::unique_ptr<juce::XmlElement> unwrapStateBlock(const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8;
    if (data == nullptr || sizeInBytes <= headerBytes)
        return nullptr;
    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != stateBlockMagic)
        return nullptr;
    const auto length = static_cast<std::int32_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0)
        return nullptr;
    // With sizeInBytes 100 and a stored length of 200, 92 bytes are parsed, so reading stops at
    // the block's end.
    const auto textBytes = std::min(sizeInBytes - headerBytes, length);
    return parseGuardedXml({bytes + headerBytes, static_cast<std::size_t>(textBytes)});
}

} // namespace sorrelin
