#pragma once

#include "editor/DrumLookAndFeel.h"
#include "processor/MidiLearn.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace sorrelin
{

/** A control whose right-click (or Ctrl-click) opens its parameter's menu instead of moving it. */
template <class Control>
class WithParameterMenu : public Control
{
public:
    using Control::Control;

    std::function<void()> onContextMenu;

    void mouseDown(const juce::MouseEvent& event) override
    {
        if (event.mods.isPopupMenu() && onContextMenu)
        {
            onContextMenu();
            return;
        }
        Control::mouseDown(event);
    }

    // A right-click leaves the control as it was: no drag, no click.
    void mouseDrag(const juce::MouseEvent& event) override
    {
        if (!event.mods.isPopupMenu())
            Control::mouseDrag(event);
    }

    void mouseUp(const juce::MouseEvent& event) override
    {
        if (!event.mods.isPopupMenu())
            Control::mouseUp(event);
    }
};

/** The right-click menu of a parameter's control, in our look: "Learn MIDI CC", "Forget MIDI
    CC", "Set to default", then what the host offers for the parameter (its automation
    entries, say). Each choice is a gesture, so undo takes it back like any other edit. */
class ParameterMenus
{
public:
    ParameterMenus(juce::AudioProcessorEditor& editor, MidiLearn& midiLearn);
    ~ParameterMenus();

    void show(juce::Component& control, juce::RangedAudioParameter& parameter);
    /** What a control's tooltip adds for its parameter: the controller that moves it, if any. */
    juce::String tooltipNote(const juce::RangedAudioParameter& parameter) const;
    int mapVersion() const { return learn.mapVersion(); }

    /** True while a menu of ours is on screen. */
    bool hasOpenMenu() const { return menuWindow != nullptr; }
    void closeMenu();

private:
    juce::AudioProcessorEditor& editor;
    MidiLearn& learn;
    DrumLookAndFeel look;
    juce::Component::SafePointer<juce::Component> menuWindow;
};

} // namespace sorrelin
