#include "editor/ComponentsFixture.h"

#include "editor/Palette.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{

juce::Image snapshot(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

void saveArtefact(const juce::Image& image, const juce::String& fileName)
{
    const juce::File folder(SORRELIN_EDITOR_ARTEFACTS);
    folder.createDirectory();
    const auto file = folder.getChildFile(fileName);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(image, stream))
        ADD_FAILURE() << "could not write " << fileName;
}

bool isNear(juce::Colour actual, std::uint32_t expectedArgb, int tolerance)
{
    const juce::Colour expected(expectedArgb);
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(actual.getAlpha(), expected.getAlpha()) &&
           close(actual.getRed(), expected.getRed()) &&
           close(actual.getGreen(), expected.getGreen()) &&
           close(actual.getBlue(), expected.getBlue());
}

int countPixelsNear(const juce::Image& image, juce::Rectangle<int> area, std::uint32_t argb,
                    int tolerance)
{
    int count = 0;
    const auto clipped = area.getIntersection(image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (isNear(image.getPixelAt(x, y), argb, tolerance))
                ++count;
    return count;
}

bool xdotool(const juce::StringArray& arguments)
{
    const bool ran = runXdotool(arguments);
    // Let the events the X server now holds reach the windows.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    return ran;
}

DesktopWindow::DesktopWindow(juce::Component& contentToShow, juce::Point<int> screenPosition)
    : content(contentToShow)
{
    setOpaque(true);
    addAndMakeVisible(content);
    setBounds(content.getBounds().withZeroOrigin().expanded(10).withPosition(screenPosition));
    content.setTopLeftPosition(10, 10);
    addToDesktop(juce::ComponentPeer::windowHasDropShadow);
    setVisible(true);
    toFront(true);
    // The first paint follows the X server's expose event: only then is the window mapped and
    // ready for input, which on a loaded machine can take a while after it says it is showing.
    runMessageLoopUntil([this] { return isShowing() && painted; }, 5000);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
}

DesktopWindow::~DesktopWindow()
{
    removeChildComponent(&content);
}

void DesktopWindow::paint(juce::Graphics& g)
{
    painted = true;
    g.fillAll(juce::Colour(Palette::background));
}

bool DesktopWindow::clickAt(const juce::Component& target)
{
    const auto centre = target.getScreenBounds().getCentre();
    // A pause before the click, so the pointer has arrived, and a pixel's move after it: Xlib can
    // leave the release among events already read off the connection, handled only when the next
    // one arrives.
    const bool clicked =
        xdotool({"mousemove", juce::String(centre.x), juce::String(centre.y), "sleep", "0.05",
                 "click", "1", "sleep", "0.05", "mousemove_relative", "--", "1", "0"});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    return clicked;
}

int callOutBoxesOnScreen()
{
    int boxes = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::CallOutBox*>(desktop.getComponent(i)) != nullptr)
            ++boxes;
    return boxes;
}

} // namespace sorrelin::test

namespace sorrelin::test
{

HostRecorder::HostRecorder(juce::AudioProcessor& processorToWatch)
    : processor(processorToWatch)
{
    processor.addListener(this);
}

HostRecorder::~HostRecorder()
{
    processor.removeListener(this);
}

void HostRecorder::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float)
{
    events.add("change " + juce::String(index));
}

void HostRecorder::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    events.add("begin " + juce::String(index));
}

void HostRecorder::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    events.add("end " + juce::String(index));
}

juce::StringArray HostRecorder::foldedEvents() const
{
    juce::StringArray folded;
    for (const auto& event : events)
        if (folded.isEmpty() || folded[folded.size() - 1] != event)
            folded.add(event);
    return folded;
}

} // namespace sorrelin::test
