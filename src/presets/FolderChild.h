#pragma once

#include <juce_core/juce_core.h>

namespace sorrelin
{

/** The file at a relative path of "/"-separated levels inside a folder, or an invalid File when
    that would lie outside it. Joined as text: File::getChildFile takes a name starting with "~"
    as a path from the home folder, so names from users and host projects never go through it. */
juce::File fileInsideFolder(const juce::File& folder, const juce::String& relativePath);

} // namespace sorrelin
