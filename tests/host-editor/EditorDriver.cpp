#include "host-editor/EditorDriver.h"

#include <chrono>

namespace sorrelin::test
{

AudioThread::AudioThread(juce::AudioPluginInstance& hosted)
    : instance(hosted)
    , thread([this] { run(); })
{
}

AudioThread::~AudioThread()
{
    running.store(false);
    thread.join();
}

void AudioThread::run()
{
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> buffer(instance.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    while (running.load())
    {
        buffer.clear();
        midi.clear();
        if (const int note = pendingNote.exchange(-1); note >= 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
        if (const int cc = pendingController.exchange(-1); cc >= 0)
            midi.addEvent(juce::MidiMessage::controllerEvent(1, cc / 128, cc % 128), 0);
        instance.processBlock(buffer, midi);
        float blockPeak = 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            blockPeak = std::max(blockPeak, buffer.getMagnitude(ch, 0, blockSize));
        // A compare-exchange, so a reset from the message thread is never overwritten.
        float seen = peak.load();
        while (blockPeak > seen && !peak.compare_exchange_weak(seen, blockPeak))
        {
        }
        blocks.fetch_add(1);
        // About real time at 48 kHz, as a host's audio callback would run.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

EditorWindow::EditorWindow(juce::AudioPluginInstance& instance)
{
    editor.reset(instance.createEditorIfNeeded());
    if (editor == nullptr)
        return;
    window = std::make_unique<juce::DocumentWindow>("Hosted editor", juce::Colours::black, 0);
    // JUCE's own title bar, so the window's layout does not depend on a window manager.
    window->setUsingNativeTitleBar(false);
    window->setContentNonOwned(editor.get(), true);
    window->setTopLeftPosition(40, 40);
    window->setVisible(true);
    window->toFront(true);
    // Lets the plug-in map, lay out and paint its window before anything is measured or clicked.
    keepRunning(1500);
}

EditorWindow::~EditorWindow()
{
    if (window != nullptr)
        window->clearContentComponent();
    editor.reset();
    window.reset();
    keepRunning(200);
}

juce::Rectangle<int> EditorWindow::editorBounds() const
{
    return editor != nullptr ? editor->getScreenBounds() : juce::Rectangle<int>{};
}

void EditorWindow::resizeEditor(int width, int height)
{
    if (editor == nullptr)
        return;
    editor->setSize(width, height);
    // The plug-in's window follows, then the host's, and the plug-in keeps the size it settles.
    keepRunning(1000);
}

juce::Point<int> EditorWindow::onScreen(juce::Point<int> editorPosition) const
{
    return editorBounds().getPosition() + editorPosition;
}

namespace
{

juce::StringArray moveTo(juce::Point<int> p)
{
    // Not --sync: it waits for the pointer to move, forever when it is already there.
    return {"mousemove", juce::String(p.x), juce::String(p.y), "sleep", "0.05"};
}

} // namespace

bool EditorWindow::pressAt(juce::Point<int> editorPosition)
{
    auto args = moveTo(onScreen(editorPosition));
    args.addArray({"mousedown", "1"});
    return runXdotool(args);
}

bool EditorWindow::release()
{
    // Then a pixel's move, as a hand never stops dead: a plug-in can leave the release among
    // events Xlib has already read off its connection, handled only when the next one arrives.
    return runXdotool({"mouseup", "1", "sleep", "0.05", "mousemove_relative", "--", "1", "0"});
}

bool EditorWindow::dragBy(juce::Point<int> editorPosition, juce::Point<int> offset)
{
    if (!pressAt(editorPosition))
        return false;
    keepRunning(100);
    // In steps, as a hand moves, so the plug-in sees a drag and not a jump.
    constexpr int steps = 6;
    for (int i = 1; i <= steps; ++i)
    {
        if (!runXdotool(moveTo(onScreen(editorPosition + offset * i / steps))))
            return false;
        keepRunning(40);
    }
    const bool released = release();
    keepRunning(200);
    return released;
}

bool EditorWindow::clickAt(juce::Point<int> editorPosition)
{
    if (!pressAt(editorPosition))
        return false;
    keepRunning(80);
    const bool released = release();
    keepRunning(300);
    return released;
}

bool EditorWindow::rightClickAt(juce::Point<int> editorPosition)
{
    auto args = moveTo(onScreen(editorPosition));
    args.addArray({"click", "3"});
    const bool clicked = runXdotool(args);
    keepRunning(400);
    return clicked;
}

bool EditorWindow::type(const juce::String& text)
{
    const bool typed = runXdotool({"type", "--delay", "60", "--", text});
    keepRunning(200);
    return typed;
}

bool EditorWindow::pressKey(const juce::String& keyName)
{
    const bool pressed = runXdotool({"key", keyName});
    keepRunning(300);
    return pressed;
}

void keepRunning(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

} // namespace sorrelin::test
