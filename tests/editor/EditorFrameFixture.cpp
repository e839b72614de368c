/*
 * Runs a processor and its editor without a host, and records what the editor paints. The rig
 * prepares the processor before opening an editor on it, then feeds it blocks on the calling
 * thread through one reused buffer. Paint counts come from effects attached to components, and
 * snapshots combine the window with its visible call-out boxes.
 */
#include "editor/EditorFrameFixture.h"

#include "editor/EditorScale.h"

namespace sorrelin::test
{

EditorRig::EditorRig()
    : buffer(2, 512)
{
    processor.prepareToPlay(48000.0, 512);
    // processBlock gets the channels of all output buses in one buffer, so the initial two may be
    // too few.
    buffer.setSize(processor.getTotalNumOutputChannels(), 512);
    // A size another test left for the user would open this editor at it.
    editorSettingsFile(processor.presetLibrary.productFolder()).deleteFile();
    openEditor();
}

EditorRig::~EditorRig()
{
    editor.reset();
    processor.releaseResources();
}

void EditorRig::openEditor()
{
    editor = std::make_unique<KitEditor>(processor);
}

void EditorRig::playBlock(juce::MidiBuffer midi)
{
    buffer.clear();
    processor.processBlock(buffer, midi);
}

// Press and release each get a block of their own, so the processor never meets both in the same
// one.
void EditorRig::hit(int sound)
{
    processor.requestPress(sound);
    playBlock();
    processor.requestRelease(sound);
    playBlock();
}

void EditorRig::setParameter(const char* id, float normalisedValue)
{
    processor.parameters.getParameter(id)->setValueNotifyingHost(normalisedValue);
}

// A component keeps only a raw pointer to its effect, so it must let go before the counters are
// freed; one already destroyed reads as null here.
PaintCounter::~PaintCounter()
{
    for (auto& counter : counters)
        if (counter->component != nullptr)
            counter->component->setComponentEffect(nullptr);
}

void PaintCounter::watch(juce::Component& component, const juce::String& name)
{
    auto counter = std::make_unique<Counter>();
    counter->component = &component;
    counter->name = name;
    component.setComponentEffect(counter.get());
    counters.push_back(std::move(counter));
}

void PaintCounter::reset()
{
    for (auto& counter : counters)
        counter->paints = 0;
}

juce::String PaintCounter::painted() const
{
    juce::StringArray names;
    for (const auto& counter : counters)
        if (counter->paints > 0)
            names.add(counter->name);
    return names.joinIntoString(",");
}

// With an effect set, JUCE leaves the drawing to it, so without this draw the component would
// vanish.
void PaintCounter::Counter::applyEffect(juce::Image& image, juce::Graphics& g, float, float alpha)
{
    ++paints;
    g.setOpacity(alpha);
    g.drawImageAt(image, 0, 0);
}

juce::Image snapshotWithPopups(KitEditor& editor)
{
    juce::Array<juce::CallOutBox*> boxes;
    auto area = editor.getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*>(desktop.getComponent(i)))
            if (box->isVisible())
            {
                boxes.add(box);
                area = area.getUnion(box->getScreenBounds());
            }

    // The part of the desktop that holds the window and its popups, in a plain desktop grey.
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::darkslategrey);
    auto drawAt = [&](juce::Component& c)
    {
        const auto shot = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
        // With the editor at x 60 and a popup reaching left to x 40, the editor lands at 20.
        g.drawImageAt(shot, c.getScreenX() - area.getX(), c.getScreenY() - area.getY());
    };
    drawAt(editor);
    for (auto* box : boxes)
        drawAt(*box);
    return image;
}

} // namespace sorrelin::test
