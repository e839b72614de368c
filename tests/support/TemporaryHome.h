#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace sorrelin::test
{

/** A new empty folder under the system's temporary folder, with HOME and the XDG folders
    pointed at it: whatever the code under test writes (presets, settings, exports) lands there,
    never in the real user's folders. Set it before anything asks JUCE for a special folder. */
inline juce::File makeTemporaryHome(const juce::String& prefix)
{
    const auto home = juce::File::createTempFile(prefix);
    if (!home.createDirectory())
        std::abort();
    const auto path = home.getFullPathName();
    ::setenv("HOME", path.toRawUTF8(), 1);
    ::setenv("XDG_CONFIG_HOME", (path + "/.config").toRawUTF8(), 1);
    ::setenv("XDG_DATA_HOME", (path + "/.local/share").toRawUTF8(), 1);
    ::setenv("XDG_CACHE_HOME", (path + "/.cache").toRawUTF8(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (path + "/Documents").toRawUTF8(), 1);
    return home;
}

} // namespace sorrelin::test
