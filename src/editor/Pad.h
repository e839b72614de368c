#pragma once

#include "editor/KitEditor.h"
#include "kit/KitDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace sorrelin
{

/** The velocity of a press at a height on a pad: 1.0 at its top edge down to 0.15 at its bottom,
    so soft hits can be auditioned too. */
float padPressVelocity(float y, int padHeight);

/** One sound's pad: pressing it auditions and selects the sound; it shows the name, the notes
    that play it, a Mute toggle, the trigger flash, the selection and one status badge. The
    editor tells it what to show; it never reads the processor itself. */
class KitEditor::Pad : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** onPress gets the pad's index and the velocity of where it was pressed. */
    Pad(int index, const PadInfo& info, const juce::String& soundNoun,
        juce::AudioProcessorValueTreeState& parameters, std::function<void(int, float)> onPress,
        std::function<void(int)> onRelease);
    ~Pad() override;

    // Each setter repaints the pad only when the value changes.
    void setSelected(bool shouldBeSelected);
    void setOwnOutput(bool ownOutput, bool ownOutputActive);
    void setLearning(bool isLearning);
    void setFlash(float level);
    void setNotesText(const juce::String& text);

    bool isSelected() const { return selected; }
    bool isOwnOutput() const { return ownOut; }
    bool isOwnOutputActive() const { return ownOutActive; }
    bool isLearning() const { return learning; }
    float getFlash() const { return flash; }
    const juce::String& getNotesText() const { return notesText; }
    bool isMuted() const { return muteButton.getToggleState(); }
    juce::Button& getMuteButton() { return muteButton; }

    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::Colour tint() const;
    void paintBadge(juce::Graphics& g, juce::Colour padTint) const;

    int index;
    PadInfo info;
    std::function<void(int, float)> onPress;
    std::function<void(int)> onRelease;
    juce::TextButton muteButton{"M"};
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> muteAttachment;
    bool selected = false;
    bool ownOut = false;
    bool ownOutActive = true;
    bool learning = false;
    float flash = 0.0f;
    juce::String notesText;

    // Built once per size, so painting builds no shapes or fonts of its own.
    juce::Path card, thinOutline, thickOutline, learningOutline, strip;
    juce::Font nameFont, notesFont, badgeFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Pad)
};

/** The line under a pad's name: the Keys range for the Keys sound, else the primary note (the
    default note when it plays the sound, otherwise the lowest) and how many more there are. */
juce::String padNotesText(const std::vector<int>& notes, int defaultNote, bool isKeysSound,
                          int keysFrom, int keysTo);

} // namespace sorrelin
