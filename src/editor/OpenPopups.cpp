/*
 * Tracks call-out boxes through SafePointers, which turn null by themselves once the box or its
 * content is deleted, so an entry needs no removal at the moment its box closes.
 */
#include "editor/OpenPopups.h"

namespace sorrelin
{

OpenPopups::~OpenPopups()
{
    closeAll();
}

juce::CallOutBox& OpenPopups::launch(std::unique_ptr<juce::Component> content,
                                     juce::Rectangle<int> screenArea)
{
    forgetClosed();
    auto* detachable = dynamic_cast<DetachablePopup*>(content.get());
    // Taken before the move below empties content.
    juce::Component::SafePointer<juce::Component> contentPointer(content.get());
    auto& box = juce::CallOutBox::launchAsynchronously(std::move(content), screenArea, nullptr);
    entries.push_back({&box, contentPointer, detachable});
    return box;
}

void OpenPopups::closeAll()
{
    for (auto& entry : entries)
    {
        // The detachable pointer points into the content and does not clear itself, so the content
        // pointer is tested first.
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
