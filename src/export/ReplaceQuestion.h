#pragma once

#include "editor/DrumLookAndFeel.h"

#include <functional>

namespace sorrelin
{

/** The title and text of the question asked before files that are already there are replaced:
    the file's name and folder for one, a count and the first few names for several. */
struct ReplaceQuestionText
{
    juce::String title;
    juce::String message;
};
ReplaceQuestionText replaceQuestionText(const juce::Array<juce::File>& files);

/** Asks once, in the editor's look and centred over the editor, whether files may be replaced.
    The answer runs the action only when "Replace" was pressed while the question was still
    open: closing it (as its owner's destructor does) drops the action unanswered. */
class ReplaceQuestion
{
public:
    ReplaceQuestion() = default;
    ~ReplaceQuestion();

    ReplaceQuestion(const ReplaceQuestion&) = delete;
    ReplaceQuestion& operator=(const ReplaceQuestion&) = delete;

    /** Replaces a question still open. */
    void ask(const juce::Array<juce::File>& files, juce::Component* over,
             std::function<void()> onReplace);
    void close();

    bool isOpen() const { return window != nullptr; }
    juce::AlertWindow* getWindow() const { return window.getComponent(); }

private:
    // Declared before the window's pointer: the window is drawn with it until it is closed.
    DrumLookAndFeel look;
    juce::Component::SafePointer<juce::AlertWindow> window;
};

} // namespace sorrelin
