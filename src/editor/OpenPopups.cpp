#include "editor/OpenPopups.h"

namespace sorrelin
{

OpenPopups::~OpenPopups()
{
    closeAll();
}

namespace
{

/** Where a box of this size may go: the window's part of the screen when it fits there (a
    host's window may be no larger than the editor), else the whole screen. */
juce::Rectangle<int> areaToFitIn(juce::Rectangle<int> screenArea, juce::Rectangle<int> keepWithin,
                                 juce::Rectangle<int> box)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(screenArea);
    const auto screen = display != nullptr ? display->userArea : keepWithin;
    const auto window = keepWithin.getIntersection(screen);
    return box.getWidth() <= window.getWidth() && box.getHeight() <= window.getHeight() ? window
                                                                                        : screen;
}

} // namespace

juce::CallOutBox& OpenPopups::launch(std::unique_ptr<juce::Component> content,
                                     juce::Rectangle<int> screenArea,
                                     juce::Rectangle<int> keepWithin)
{
    forgetClosed();
    auto* detachable = dynamic_cast<DetachablePopup*>(content.get());
    juce::Component::SafePointer<juce::Component> contentPointer(content.get());
    auto& box = juce::CallOutBox::launchAsynchronously(std::move(content), screenArea, nullptr);
    if (!keepWithin.isEmpty())
        box.updatePosition(screenArea, areaToFitIn(screenArea, keepWithin, box.getBounds()));
    entries.push_back({&box, contentPointer, detachable});
    return box;
}

void OpenPopups::closeAll()
{
    for (auto& entry : entries)
    {
        if (entry.content != nullptr && entry.detachable != nullptr)
            entry.detachable->detach();
        if (entry.box != nullptr)
            entry.box->dismiss();
    }
    entries.clear();
}

int OpenPopups::count() const
{
    return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                          [](const Entry& e) { return e.box != nullptr; }));
}

void OpenPopups::forgetClosed()
{
    std::erase_if(entries, [](const Entry& e) { return e.box == nullptr; });
}

} // namespace sorrelin
