#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/XInput.h"

#include <cstdint>
#include <functional>

namespace sorrelin::test
{

/** What the component looks like on screen, at scale 1. */
juce::Image snapshot(juce::Component& component);

/** Writes the image as a PNG into the editor artefacts folder, for a person to look at. */
void saveArtefact(const juce::Image& image, const juce::String& fileName);

/** Every channel (alpha included) within `tolerance` of the expected colour. */
bool isNear(juce::Colour actual, std::uint32_t expectedArgb, int tolerance = 2);

/** Pixels of the area within `tolerance` of the colour, e.g. to find text of one colour. */
int countPixelsNear(const juce::Image& image, juce::Rectangle<int> area, std::uint32_t argb,
                    int tolerance = 24);

/** Runs xdotool with the arguments (real X input events through XTEST) while the message loop
    keeps running, so the events reach our windows. False when xdotool failed or is missing. */
bool xdotool(const juce::StringArray& arguments);

/** A real desktop window at a fixed screen position with the component inside, painted on the
    editor's background. */
class DesktopWindow : public juce::Component
{
public:
    DesktopWindow(juce::Component& content, juce::Point<int> screenPosition);
    ~DesktopWindow() override;

    void paint(juce::Graphics& g) override;

    /** Moves the real pointer to the centre of a part of the content and clicks it. */
    static bool clickAt(const juce::Component& target);

private:
    juce::Component& content;
    bool painted = false;
};

/** Number of call-out boxes currently on the desktop. */
int callOutBoxesOnScreen();

} // namespace sorrelin::test

namespace sorrelin::test
{

/** What a host hears of the parameters: changes and the gestures around them, in order, as
    "begin 12", "change 12", "end 12". */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder(juce::AudioProcessor& processor);
    ~HostRecorder() override;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;

    /** The events with repeated changes folded into one, so a drag reads begin, change, end. */
    juce::StringArray foldedEvents() const;

    juce::StringArray events;

private:
    juce::AudioProcessor& processor;
};

} // namespace sorrelin::test
