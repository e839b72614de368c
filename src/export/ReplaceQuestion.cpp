/*
 * Words the replace question and shows it as a modal window without blocking: ask returns at once
 * and the button pressed later decides whether the action runs. The modal manager owns the window,
 * while this class keeps only a pointer that turns null when the window is deleted, which is also
 * how isOpen knows.
 */
#include "export/ReplaceQuestion.h"

namespace sorrelin
{
namespace
{

constexpr int namesListed = 4;
// Has to differ from Cancel's 0, because the callback runs the action for this result alone.
constexpr int replaceAnswer = 1;

} // namespace

ReplaceQuestionText replaceQuestionText(const juce::Array<juce::File>& files)
{
    if (files.isEmpty())
        return {};
    // The first file's folder stands for all of them, so callers pass files from a single folder.
    const auto folder = files.getFirst().getParentDirectory().getFullPathName();
    if (files.size() == 1)
        return {"Replace the file?", "\"" + files.getFirst().getFileName() + "\" is already in\n" +
                                         folder + "\n\nReplacing it loses what it holds now."};
    juce::StringArray lines;
    for (int i = 0; i < std::min(files.size(), namesListed); ++i)
        lines.add(files.getReference(i).getFileName());
    // Six files show four names and "and 2 more"; exactly four show no such line.
    if (files.size() > namesListed)
        lines.add("and " + juce::String(files.size() - namesListed) + " more");
    return {"Replace " + juce::String(files.size()) + " files?",
            "These are already in\n" + folder + ":\n\n" + lines.joinIntoString("\n") +
                "\n\nReplacing them loses what they hold now."};
}

ReplaceQuestion::~ReplaceQuestion()
{
    // The window draws with look, so it has to be gone before the members are destroyed.
    close();
}

void ReplaceQuestion::ask(const juce::Array<juce::File>& files, juce::Component* over,
                          std::function<void()> onReplace)
{
    // An earlier question goes first, and its action is dropped without running.
    close();
    const auto text = replaceQuestionText(files);
    auto shown = std::make_unique<juce::AlertWindow>(text.title, text.message,
                                                     juce::MessageBoxIconType::NoIcon, over);
    shown->setLookAndFeel(&look);
    shown->addButton("Replace", replaceAnswer, juce::KeyPress(juce::KeyPress::returnKey));
    shown->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // Set before the release below, because the callback captures this pointer to tell whether its
    // window still exists.
    window = shown.get();
    // The modal manager deletes the window after its callback; a window closed before it was
    // answered is gone by then, and its action with it.
    shown.release()->enterModalState(
        true,
        juce::ModalCallbackFunction::create(
            [answered = window, action = std::move(onReplace)](int result)
            {
                if (answered != nullptr && result == replaceAnswer && action)
                    action();
            }),
        true);
}

void ReplaceQuestion::close()
{
    // Does nothing when no window is open, so it can be called at any time.
    window.deleteAndZero();
}

} // namespace sorrelin
