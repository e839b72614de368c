#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace sorrelin
{

/** Bounds on the XML read back from state blocks, preset files and the default note file. A
    real state is some 20 kB deep three elements; anything far beyond is refused unread, because
    the framework's parser and tree code recurse once per nesting level. */
inline constexpr std::size_t maxXmlBytes = std::size_t{1} << 20;
inline constexpr int maxXmlDepth = 16;

/** True for well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). */
bool isValidUtf8(std::string_view bytes);

/** True when the text has the plain shape this product writes: an optional declaration, comments
    and processing instructions between elements, elements with quoted attributes whose entities
    are the five predefined ones or character references, no text content, no CDATA, no DOCTYPE,
    matching close tags and at most maxXmlDepth levels. Text of that shape parses in
    juce::XmlDocument exactly as scanned here, so its recursion stays bounded. */
bool hasPlainXmlShape(std::string_view text);

/** Parses XML from raw bytes: the text ends at the first zero byte, may start with a UTF-8 byte
    order mark, must be valid UTF-8 no longer than maxXmlBytes and of the plain shape above.
    Returns null when any of that fails or the parser finds no element. */
std::unique_ptr<juce::XmlElement> parseGuardedXml(std::string_view bytes);

/** Reads a file of at most maxXmlBytes and parses it as parseGuardedXml does. */
std::unique_ptr<juce::XmlElement> parseGuardedXmlFile(const juce::File& file);

} // namespace sorrelin
