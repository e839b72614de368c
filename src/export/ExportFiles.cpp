/*
 * Chooses and creates the export folder and builds the file names, falling back from Documents to
 * the home folder when the folders can't be created there.
 */
#include "export/ExportFiles.h"

#include "kit/KitDescriptor.h"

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

bool isUsableBase(const juce::File& base)
{
    // createDirectory also succeeds when the folder already exists, so repeated calls pass.
    return base != juce::File() && base != juce::File("/") &&
           exportsFolderIn(base).createDirectory().wasOk();
}

} // namespace

juce::File exportsFolderUnder(const juce::File& documents, const juce::File& home)
{
    if (isUsableBase(documents))
        return exportsFolderIn(documents);
    const auto fallback = exportsFolderIn(home);
    fallback.createDirectory();
    return fallback;
}

juce::File exportsFolder()
{
    return exportsFolderUnder(juce::File::getSpecialLocation(juce::File::userDocumentsDirectory),
                              juce::File::getSpecialLocation(juce::File::userHomeDirectory));
}

juce::String exportFileName(const juce::String& presetName, const juce::String& soundName)
{
    // "Deep/Boom" with sound "Kick" gives "Boom - Kick.wav"; a preset name without a slash is kept
    // whole.
    const auto shortName = presetName.fromLastOccurrenceOf("/", false, false);
    return juce::File::createLegalFileName(shortName + " - " + soundName + ".wav");
}

} // namespace sorrelin
