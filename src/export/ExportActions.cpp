/*
 * Renders sounds through the processor and writes them as WAVs, either where a file chooser points
 * or into the Exports folder for a drag. The chooser entries return at once, and the chooser's
 * callback later runs exportSoundTo or exportKitTo; writeDragFile finishes its work before it
 * returns. All of these write through writeSound. While chooserOpen is set, neither entry opens a
 * second chooser over the pending one.
 */
#include "export/ExportActions.h"

#include "export/ExportFiles.h"
#include "export/WavFile.h"
#include "processor/KitProcessor.h"

namespace sorrelin
{
namespace
{

constexpr double exportRate = 44100.0;
constexpr double exportSeconds = 12.0;

// Null for an index outside the pads. The sign is tested before the cast, which would turn -1 into
// a huge index.
const PadInfo* padOf(const KitProcessor& processor, int sound)
{
    const auto& pads = processor.descriptor->pads;
    return sound >= 0 && sound < static_cast<int>(pads.size())
               ? &pads[static_cast<std::size_t>(sound)]
               : nullptr;
}

} // namespace

// An empty status becomes a function that does nothing, so report can be called without a check.
ExportActions::ExportActions(KitProcessor& p, ExportStatus status)
    : processor(p)
    , report(status ? std::move(status) : [](const juce::String&, bool) {})
{
}

ExportActions::~ExportActions()
{
    closeChooser();
}

void ExportActions::exportSelectedSound(int sound)
{
    const auto* pad = padOf(processor, sound);
    if (pad == nullptr || chooserOpen)
        return;
    const auto start = exportsFolder().getChildFile(
        exportFileName(processor.presetLibrary.getCurrentName(), pad->name));
    openChooser("Export " + pad->name + " as WAV", start, "*.wav",
                juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::warnAboutOverwriting,
                [this, sound](const juce::File& chosen)
                {
                    // A cancelled chooser returns an empty file; stopping here keeps a cancel from
                    // being reported as a failed write.
                    if (chosen != juce::File())
                        exportSoundTo(sound, chosen);
                });
}

void ExportActions::exportKit()
{
    if (chooserOpen)
        return;
    openChooser("Choose a folder for the kit", exportsFolder(), {},
                juce::FileBrowserComponent::openMode |
                    juce::FileBrowserComponent::canSelectDirectories,
                [this](const juce::File& chosen) { exportKitTo(chosen); });
}

juce::File ExportActions::writeDragFile(int sound)
{
    const auto* pad = padOf(processor, sound);
    if (pad == nullptr)
        return {};
    // The name depends only on preset and pad, so dragging the same pair again replaces the
    // earlier file.
    const auto file = exportsFolder().getChildFile(
        exportFileName(processor.presetLibrary.getCurrentName(), pad->name));
    if (!writeSound(sound, file))
    {
        report("Couldn't write " + file.getFullPathName(), true);
        return {};
    }
    report("Dragged " + file.getFullPathName(), false);
    return file;
}

void ExportActions::closeChooser()
{
    chooser.reset(); // drops the pending callback with it
    // The dropped callback can no longer clear the flag; left set, it would block both chooser
    // exports.
    chooserOpen = false;
}

bool ExportActions::exportSoundTo(int sound, const juce::File& chosen)
{
    // "kick.aif" becomes "kick.wav" and a bare "kick" gains the ending, so the status names the
    // path really written.
    const auto file = chosen.withFileExtension("wav");
    const bool written = writeSound(sound, file);
    report((written ? "Saved " : "Couldn't write ") + file.getFullPathName(), !written);
    return written;
}

bool ExportActions::exportKitTo(const juce::File& folder)
{
    // Anything but an existing folder ends here without a status report.
    if (!folder.isDirectory())
        return false;
    const auto preset = processor.presetLibrary.getCurrentName();
    const auto& pads = processor.descriptor->pads;
    const int count = static_cast<int>(pads.size());
    int written = 0;
    // One failed sound doesn't stop the rest: with 8 pads and one failure, 7 files remain and the
    // status says 7 of 8.
    for (int s = 0; s < count; ++s)
        if (writeSound(s, folder.getChildFile(
                              exportFileName(preset, pads[static_cast<std::size_t>(s)].name))))
            ++written;

    const auto path = folder.getFullPathName();
    if (written == count)
        report("Saved the kit (" + juce::String(count) + " WAVs) to " + path, false);
    else
        report("Only " + juce::String(written) + " of " + juce::String(count) +
                   " WAVs could be written to " + path,
               true);
    return written == count;
}

bool ExportActions::writeSound(int sound, const juce::File& file)
{
    // exportSoundTo passes its index on unchecked, so the range is tested here before rendering.
    if (padOf(processor, sound) == nullptr)
        return false;
    // The render and the file get the same rate; if they differed, the WAV would play at the wrong
    // pitch.
    const auto buffer = processor.renderSoundOffline(sound, exportRate, true, exportSeconds);
    return writeWavFile(buffer, file, exportRate);
}

void ExportActions::openChooser(const juce::String& title, const juce::File& start,
                                const juce::String& pattern, int flags,
                                std::function<void(const juce::File&)> onChosen)
{
    chooser = std::make_unique<juce::FileChooser>(title, start, pattern);
    chooserOpen = true;
    // The chooser owns this callback and is owned here, so it never outlives this object.
    chooser->launchAsync(flags,
                         [this, onChosen = std::move(onChosen)](const juce::FileChooser& returned)
                         {
                             // Cleared before onChosen, so isChooserOpen is already false while
                             // the files are rendered and written.
                             chooserOpen = false;
                             onChosen(returned.getResult());
                         });
}

} // namespace sorrelin
