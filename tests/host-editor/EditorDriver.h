#pragma once

#include "support/XInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace sorrelin::test
{

/** Plays a hosted instance from a thread of its own, the way a host's audio thread does, and
    keeps the loudest sample it has seen since the last reset. */
class AudioThread
{
public:
    explicit AudioThread(juce::AudioPluginInstance& instance);
    ~AudioThread();

    /** Has the next block start the note, as a host passes on a MIDI note-on. */
    void playNote(int note) { pendingNote.store(note); }
    /** Has the next block carry a controller message, as a host passes on MIDI CC. */
    void sendController(int controller, int value)
    {
        pendingController.store(controller * 128 + value);
    }
    void resetPeak() { peak.store(0.0f); }
    float peakSinceReset() const { return peak.load(); }
    int blocksPlayed() const { return blocks.load(); }

private:
    void run();

    juce::AudioPluginInstance& instance;
    std::atomic<bool> running{true};
    std::atomic<int> pendingNote{-1};
    std::atomic<int> pendingController{-1};
    std::atomic<float> peak{0.0f};
    std::atomic<int> blocks{0};
    std::thread thread;
};

/** The plug-in's editor in a real desktop window, and real pointer and keyboard input sent to
    the X server with xdotool. Every wait keeps the message loop running, so both the host's and
    the plug-in's events are handled meanwhile. */
class EditorWindow
{
public:
    explicit EditorWindow(juce::AudioPluginInstance& instance);
    ~EditorWindow();

    bool isOpen() const { return editor != nullptr; }
    juce::Rectangle<int> editorBounds() const;

    /** Sizes the editor as a host does when the user drags its window's edge. */
    void resizeEditor(int width, int height);

    /** Screen point of a position inside the editor. */
    juce::Point<int> onScreen(juce::Point<int> editorPosition) const;

    bool pressAt(juce::Point<int> editorPosition);
    bool release();
    bool dragBy(juce::Point<int> editorPosition, juce::Point<int> offset);
    bool clickAt(juce::Point<int> editorPosition);
    bool rightClickAt(juce::Point<int> editorPosition);
    bool type(const juce::String& text);
    bool pressKey(const juce::String& keyName);

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

/** Runs the message loop for a while. */
void keepRunning(int milliseconds);

} // namespace sorrelin::test
