/*
 * Decides where exported sounds are kept and what their files are called. Documents is preferred
 * and the home folder is the fallback, judged by whether the whole Exports path could exist there.
 * The functions that take both base folders make the choice; those without arguments pass them the
 * user's real ones.
 */
#include "export/ExportFiles.h"

#include "kit/KitDescriptor.h"
#include "presets/FolderChild.h"

namespace sorrelin
{
namespace
{

juce::File exportsFolderIn(const juce::File& base)
{
    return base.getChildFile("Pelloran")
        .getChildFile(getKitDescriptor().productName)
        .getChildFile("Exports");
}

/** True when the folder is there, or its nearest existing ancestor is a folder that may be
    written, so the missing levels can be made when they are needed. */
bool couldBeMade(const juce::File& folder)
{
    // Climbs to the first level that exists: with only Documents there, it passes Exports, the
    // product and "Pelloran", then tests Documents for write access. A plain file in the way fails
    // the folder test.
    auto existing = folder;
    while (!existing.exists() && !existing.isRoot())
        existing = existing.getParentDirectory();
    return existing.isDirectory() && (existing == folder || existing.hasWriteAccess());
}

bool isUsableBase(const juce::File& base)
{
    // An empty path or a drive's root is never accepted as a base.
    return base != juce::File() && !base.isRoot() && couldBeMade(exportsFolderIn(base));
}

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

juce::File homeFolder()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

} // namespace

juce::File exportsFolderLocationUnder(const juce::File& documents, const juce::File& home)
{
    return exportsFolderIn(isUsableBase(documents) ? documents : home);
}

juce::File exportsFolderUnder(const juce::File& documents, const juce::File& home)
{
    // Creation can fail even after the check passed, and then home is used as well.
    if (isUsableBase(documents))
        if (const auto folder = exportsFolderIn(documents); folder.createDirectory().wasOk())
            return folder;
    const auto fallback = exportsFolderIn(home);
    // The result is not looked at: the path is returned either way, and a later write shows
    // whether it works.
    fallback.createDirectory();
    return fallback;
}

juce::File exportsFolder()
{
    return exportsFolderUnder(documentsFolder(), homeFolder());
}

juce::File exportsFolderLocation()
{
    return exportsFolderLocationUnder(documentsFolder(), homeFolder());
}

juce::String exportFileName(const juce::String& presetName, const juce::String& soundName)
{
    // "Factory/Deep" with the sound "Kick" gives "Deep - Kick.wav"; a name without a slash is used
    // whole.
    const auto shortName = presetName.fromLastOccurrenceOf("/", false, false);
    return juce::File::createLegalFileName(shortName + " - " + soundName + ".wav");
}

juce::File exportFileIn(const juce::File& folder, const juce::String& presetName,
                        const juce::String& soundName)
{
    return fileInsideFolder(folder, exportFileName(presetName, soundName));
}

} // namespace sorrelin
