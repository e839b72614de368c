#pragma once

#include "editor/KitEditor.h"
#include "processor/KitProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace sorrelin::test
{

/** A processor prepared to play and the editor it shows. */
struct EditorRig
{
    EditorRig();
    ~EditorRig();

    void openEditor();
    void closeEditor() { editor.reset(); }

    /** One block of audio with the given MIDI, as the host's audio thread would run it. */
    void playBlock(juce::MidiBuffer midi = {});

    /** A hit of the sound from its pad's press request, as clicking the pad makes one. */
    void hit(int sound);

    void setParameter(const char* id, float normalisedValue);

    KitProcessor processor;
    juce::AudioBuffer<float> buffer;
    std::unique_ptr<KitEditor> editor;
};

/** Counts the paints of the components it watches. A component with an effect is painted
    through it, so every paint of the component (and only those) goes past the effect. */
class PaintCounter
{
public:
    ~PaintCounter();

    void watch(juce::Component& component, const juce::String& name);
    void reset();
    /** The names of the watched components painted since the last reset, comma-separated. */
    juce::String painted() const;

private:
    struct Counter : juce::ImageEffectFilter
    {
        void applyEffect(juce::Image& image, juce::Graphics& g, float, float alpha) override;

        juce::Component::SafePointer<juce::Component> component;
        juce::String name;
        int paints = 0;
    };

    std::vector<std::unique_ptr<Counter>> counters;
};

/** The part of the desktop that holds the editor and every call-out box on screen, each drawn
    where it stands, so a person sees the window as a user would. */
juce::Image snapshotWithPopups(KitEditor& editor);

} // namespace sorrelin::test
