#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace sorrelin
{

class KitProcessor;

/** How an export went, for the editor's status line: the text, and whether it is a failure. */
using ExportStatus = std::function<void(const juce::String& text, bool failed)>;

/** "Export...", "Export Kit..." and the drag tile's file: offline renders of the processor's
    sounds written as WAVs, each outcome reported through the status callback. It owns the file
    chooser, so closing it (or destroying it with the editor) drops a result still to come. */
class ExportActions
{
public:
    ExportActions(KitProcessor& processor, ExportStatus status);
    ~ExportActions();

    ExportActions(const ExportActions&) = delete;
    ExportActions& operator=(const ExportActions&) = delete;

    /** Asks where to save the sound, then writes it there. Ignored while a chooser is open. */
    void exportSelectedSound(int sound);
    /** Asks for a folder, then writes every sound into it. Ignored while a chooser is open. */
    void exportKit();
    /** Writes the sound into the Exports folder for a drag; an empty file when that failed. */
    juce::File writeDragFile(int sound);

    bool isChooserOpen() const { return chooserOpen; }
    /** Dismisses the open chooser; its result, if any still comes, is dropped. */
    void closeChooser();

    /** The steps after the chooser: true when everything was written. */
    bool exportSoundTo(int sound, const juce::File& file);
    bool exportKitTo(const juce::File& folder);

private:
    bool writeSound(int sound, const juce::File& file);
    void openChooser(const juce::String& title, const juce::File& start,
                     const juce::String& pattern, int flags,
                     std::function<void(const juce::File&)> onChosen);

    KitProcessor& processor;
    ExportStatus report;
    std::unique_ptr<juce::FileChooser> chooser;
    bool chooserOpen = false;
};

} // namespace sorrelin
