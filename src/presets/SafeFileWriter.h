#pragma once

#include <juce_core/juce_core.h>

namespace sorrelin
{

/** Replaces a file as a whole: the bytes go to a hidden temporary file in the same folder, which
    is synced and then renamed over the target. A write that fails or is cut short leaves the
    old file as it was and removes the temporary. True when the target now holds the bytes. */
bool replaceFileSafely(const juce::File& target, const void* data, std::size_t size);

/** Writes an element in the framework's default text format (UTF-8 declaration, lines wrapped
    at 60 columns, CR LF line ends) through replaceFileSafely. */
bool writeXmlFileSafely(const juce::File& target, const juce::XmlElement& xml);

} // namespace sorrelin
