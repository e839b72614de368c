/*
 * Turns the user's export and drag requests into WAV files. A dialog export goes from the chooser
 * to soundFileChosen or kitFolderChosen, which put the replace question in between when files are
 * in the way, and then to exportSoundTo or exportKitTo; nothing is rendered until that last step.
 * A drag skips both dialogs: it renders into memory first, so the bytes can be compared with files
 * already on disk, and leaves its outcome in lastDrag for dragFinished to word the final status.
 */
#include "export/ExportActions.h"

#include "export/ExportFiles.h"
#include "export/WavFile.h"
#include "presets/FolderChild.h"
#include "presets/SafeFileWriter.h"
#include "processor/KitProcessor.h"

namespace sorrelin
{
namespace
{

// Shared by writeDragFile and writeSound, so a dragged sound and a saved one are asked for at the
// same rate and length.
constexpr double exportRate = 44100.0;
constexpr double exportSeconds = 12.0;
// Enough numbered drags of one sound for any session; past them the drag reports a failure.
constexpr int maxDragNumber = 999;

// Null for an index below zero or past the last pad: with 8 pads, 7 is the highest accepted. The
// pointer refers into the descriptor's own list, so it is not to be deleted.
const PadInfo* padOf(const KitProcessor& processor, int sound)
{
    const auto& pads = processor.descriptor->pads;
    return sound >= 0 && sound < static_cast<int>(pads.size())
               ? &pads[static_cast<std::size_t>(sound)]
               : nullptr;
}

bool holdsBytes(const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Comparing sizes first rejects most other files without reading them. A file that can't be
    // read counts as different, so dragTarget moves on to another name.
    if (!file.existsAsFile() || file.getSize() != static_cast<juce::int64>(bytes.getSize()))
        return false;
    juce::MemoryBlock held;
    return file.loadFileAsData(held) && held == bytes;
}

/** "<name> 2.wav" for the second file of a name, and so on. */
juce::File numberedSibling(const juce::File& file, int number)
{
    // Only the number goes between name and extension, so "Kick.wav" with 2 becomes "Kick 2.wav".
    return fileInsideFolder(file.getParentDirectory(), file.getFileNameWithoutExtension() + " " +
                                                           juce::String(number) +
                                                           file.getFileExtension());
}

/** The first of "<name>.wav", "<name> 2.wav" and so on that is free or already holds these
    bytes. Any other file there is someone else's, or an earlier drag's that a host's project
    may still play. */
juce::File dragTarget(const juce::File& base, const juce::MemoryBlock& bytes)
{
    auto file = base;
    // Each candidate is built from base, not from the one before, so numbers don't pile up. With
    // "Kick.wav" and "Kick 2.wav" taken by other sounds the result is "Kick 3.wav". Once number
    // 999 is taken too, the empty File ends the loop, since it doesn't exist, and the caller
    // treats it as a failure.
    for (int number = 2; file.exists() && !holdsBytes(file, bytes); ++number)
        file = number <= maxDragNumber ? numberedSibling(base, number) : juce::File();
    return file;
}

} // namespace

// A missing status callback becomes one that does nothing, so report can be called everywhere
// without a check.
ExportActions::ExportActions(KitProcessor& p, ExportStatus status, juce::Component* parent)
    : processor(p)
    , report(status ? std::move(status) : [](const juce::String&, bool) {})
    , dialogParent(parent)
{
}

ExportActions::~ExportActions()
{
    // The pending callbacks capture this, so they are dropped while the members are still alive.
    closeChooser();
}

void ExportActions::exportSelectedSound(int sound)
{
    const auto* pad = padOf(processor, sound);
    // A second chooser would take the place of the open one and lose its answer, so the request is
    // refused.
    if (pad == nullptr || isBusy())
        return;
    const auto start =
        exportFileIn(exportsFolder(), processor.presetLibrary.getCurrentName(), pad->name);
    // No overwrite warning from the chooser: it would check the name typed, which may lack the
    // ".wav" that the written file gets; soundFileChosen asks about the real one.
    openChooser("Export " + pad->name + " as WAV", start, "*.wav",
                juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                [this, sound](const juce::File& chosen)
                {
                    // A cancelled chooser hands back an empty File, which must stop here before an
                    // extension is put on it.
                    if (chosen != juce::File())
                        soundFileChosen(sound, chosen);
                });
}

void ExportActions::exportKit()
{
    if (isBusy())
        return;
    openChooser("Choose a folder for the kit", exportsFolder(), {},
                juce::FileBrowserComponent::openMode |
                    juce::FileBrowserComponent::canSelectDirectories,
                [this](const juce::File& chosen) { kitFolderChosen(chosen); });
}

juce::File ExportActions::writeDragFile(int sound)
{
    const auto* pad = padOf(processor, sound);
    if (pad == nullptr)
        return {};
    const auto base =
        exportFileIn(exportsFolder(), processor.presetLibrary.getCurrentName(), pad->name);
    // The search for a reusable file compares whole files, so it finds one only when the same
    // sound renders to the same bytes again.
    const auto bytes = wavFileBytes(
        processor.renderSoundOffline(sound, exportRate, true, exportSeconds), exportRate);
    // Cleared before anything can fail, so dragFinished never words its note from an earlier drag.
    lastDrag = {};
    const auto file = bytes.isEmpty() ? juce::File() : dragTarget(base, bytes);
    // dragTarget returns an existing file only when it already holds these bytes, so existing here
    // means there is nothing to write.
    const bool reused = file.exists();
    if (file == juce::File() ||
        (!reused && !replaceFileSafely(file, bytes.getData(), bytes.getSize())))
    {
        // Without a usable target there is no path to show, so the message names the file first
        // wanted.
        report("Couldn't write " + (file == juce::File() ? base : file).getFullPathName(), true);
        return {};
    }
    // Both flags can be true, as when "Kick 2.wav" already holds this render; dragFinished then
    // mentions only the reuse.
    lastDrag = {file, reused, file != base};
    report("Dragging " + file.getFullPathName(), false);
    return file;
}

void ExportActions::dragFinished(const juce::File& file, bool started)
{
    const auto path = file.getFullPathName();
    if (!started)
    {
        report("The drag couldn't start; the WAV is at " + path, true);
        return;
    }
    juce::String note;
    // The note applies only if the finished drag is of the file written last; another file is
    // reported without one.
    if (file == lastDrag.file && lastDrag.reused)
        note = " (it already held this sound)";
    else if (file == lastDrag.file && lastDrag.renamed)
        note = " (a new name: the file already there is kept)";
    report("Dragged " + path + note, false);
}

void ExportActions::closeChooser()
{
    chooser.reset(); // drops the pending callback with it
    // The dropped callback would have cleared this flag. Left set, it would make isBusy refuse
    // every later export.
    chooserOpen = false;
    question.close();
}

void ExportActions::soundFileChosen(int sound, const juce::File& chosen)
{
    // The extension is settled before the check, so the question concerns the file that will
    // really be written: "Kick" and "Kick.aif" both become "Kick.wav".
    const auto file = chosen.withFileExtension("wav");
    if (!file.existsAsFile())
    {
        exportSoundTo(sound, file);
        return;
    }
    question.ask({file}, dialogParent, [this, sound, file] { exportSoundTo(sound, file); });
}

void ExportActions::kitFolderChosen(const juce::File& folder)
{
    // Also catches a cancelled chooser, whose empty File is no folder.
    if (!folder.isDirectory())
        return;
    // Only files already present are collected, so the question names just what would be lost, not
    // the whole kit.
    juce::Array<juce::File> existing;
    for (const auto& file : kitFiles(folder))
        if (file.existsAsFile())
            existing.add(file);
    if (existing.isEmpty())
    {
        exportKitTo(folder);
        return;
    }
    question.ask(existing, dialogParent, [this, folder] { exportKitTo(folder); });
}

bool ExportActions::exportSoundTo(int sound, const juce::File& chosen)
{
    // Repeated for callers that come here directly; a name already ending in ".wav" is unchanged.
    const auto file = chosen.withFileExtension("wav");
    const bool written = writeSound(sound, file);
    report((written ? "Saved " : "Couldn't write ") + file.getFullPathName(), !written);
    return written;
}

bool ExportActions::exportKitTo(const juce::File& folder)
{
    if (!folder.isDirectory())
        return false;
    const auto files = kitFiles(folder);
    int written = 0;
    // The index serves as both file and sound number, as kitFiles adds one entry per pad in pad
    // order. A failed write doesn't stop the rest, so the count may end at, say, 7 of 8.
    for (int s = 0; s < files.size(); ++s)
        if (writeSound(s, files.getReference(s)))
            ++written;

    const auto path = folder.getFullPathName();
    if (written == files.size())
        report("Saved the kit (" + juce::String(written) + " WAVs) to " + path, false);
    else
        report("Only " + juce::String(written) + " of " + juce::String(files.size()) +
                   " WAVs could be written to " + path,
               true);
    return written == files.size();
}

juce::Array<juce::File> ExportActions::kitFiles(const juce::File& folder) const
{
    const auto preset = processor.presetLibrary.getCurrentName();
    juce::Array<juce::File> files;
    // A name that can't be placed in the folder still adds its invalid File, which keeps later
    // entries lined up with their pads; writeSound refuses that one.
    for (const auto& pad : processor.descriptor->pads)
        files.add(exportFileIn(folder, preset, pad.name));
    return files;
}

bool ExportActions::writeSound(int sound, const juce::File& file)
{
    if (padOf(processor, sound) == nullptr || file == juce::File())
        return false;
    const auto buffer = processor.renderSoundOffline(sound, exportRate, true, exportSeconds);
    // The samples go to a temporary file that is renamed over the target only when complete, so a
    // failed write leaves an older WAV as it was.
    return writeWavFile(buffer, file, exportRate);
}

void ExportActions::openChooser(const juce::String& title, const juce::File& start,
                                const juce::String& pattern, int flags,
                                std::function<void(const juce::File&)> onChosen)
{
    chooser = std::make_unique<juce::FileChooser>(title, start, pattern, desktopChooser);
    chooserOpen = true;
    // The chooser owns this callback and is owned here, so it never outlives this object.
    chooser->launchAsync(flags,
                         [this, onChosen = std::move(onChosen)](const juce::FileChooser& returned)
                         {
                             // Cleared before the answer is handled, and on a cancel too, since
                             // both arrive here.
                             chooserOpen = false;
                             onChosen(returned.getResult());
                         });
}

} // namespace sorrelin
