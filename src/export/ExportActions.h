#pragma once

#include "export/ReplaceQuestion.h"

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
    chooser and the question asked before files are replaced, so closing them (or destroying it
    with the editor) drops an answer still to come. Nothing the user has is replaced without a
    "Replace" from them: the drag tile writes under a new name instead. */
class ExportActions
{
public:
    /** Questions are centred over dialogParent (the editor), or on the screen without one. */
    ExportActions(KitProcessor& processor, ExportStatus status,
                  juce::Component* dialogParent = nullptr);
    ~ExportActions();

    ExportActions(const ExportActions&) = delete;
    ExportActions& operator=(const ExportActions&) = delete;

    /** Asks where to save the sound, then writes it there. Ignored while a chooser or a question
        is open. */
    void exportSelectedSound(int sound);
    /** Asks for a folder, then writes every sound into it. Ignored while a chooser or a question
        is open. */
    void exportKit();
    /** Writes the sound into the Exports folder for a drag, under its export file name or, when
        another file has that name, a numbered one; a file that already holds exactly this
        render is offered as it is. An empty file when that failed. */
    juce::File writeDragFile(int sound);
    /** Reports what became of a drag of that file once the desktop's drag is over. */
    void dragFinished(const juce::File& file, bool started);

    bool isChooserOpen() const { return chooserOpen; }
    /** The desktop's own file chooser where it has one (the default), else JUCE's. */
    void setDesktopChooser(bool use) { desktopChooser = use; }
    /** The replace question while it is on screen, else null. */
    juce::AlertWindow* getOpenQuestion() const { return question.getWindow(); }
    /** Dismisses the open chooser and question; an answer that still comes is dropped. */
    void closeChooser();

    /** The steps after the chooser: the file or folder chosen, asked about when the export would
        replace files there. */
    void soundFileChosen(int sound, const juce::File& chosen);
    void kitFolderChosen(const juce::File& folder);

    /** The writes themselves, replacing what is there: true when everything was written. */
    bool exportSoundTo(int sound, const juce::File& file);
    bool exportKitTo(const juce::File& folder);

private:
    struct DragFile
    {
        juce::File file;
        bool reused = false;  // it already held this render, so nothing was written
        bool renamed = false; // another file had the export file name
    };

    bool isBusy() const { return chooserOpen || question.isOpen(); }
    juce::Array<juce::File> kitFiles(const juce::File& folder) const;
    bool writeSound(int sound, const juce::File& file);
    void openChooser(const juce::String& title, const juce::File& start,
                     const juce::String& pattern, int flags,
                     std::function<void(const juce::File&)> onChosen);

    KitProcessor& processor;
    ExportStatus report;
    juce::Component::SafePointer<juce::Component> dialogParent;
    std::unique_ptr<juce::FileChooser> chooser;
    bool chooserOpen = false;
    bool desktopChooser = true;
    ReplaceQuestion question;
    DragFile lastDrag;
};

} // namespace sorrelin
