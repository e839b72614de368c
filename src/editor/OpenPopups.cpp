#include "editor/OpenPopups.h"

#include <cmath>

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

/** A popup's content drawn at a scale: the box sizes itself by this holder, which owns the
    content under a transform. */
class ScaledContent final : public juce::Component
{
public:
    ScaledContent(std::unique_ptr<juce::Component> scaled, float scale)
        : content(std::move(scaled))
    {
        content->setTransform(juce::AffineTransform::scale(scale));
        addAndMakeVisible(*content);
        setSize(juce::roundToInt(static_cast<float>(content->getWidth()) * scale),
                juce::roundToInt(static_cast<float>(content->getHeight()) * scale));
    }

private:
    std::unique_ptr<juce::Component> content;
};

/** The scale the component is drawn at by the transforms above it, the desktop's aside. */
float drawnScale(const juce::Component& component)
{
    float scale = 1.0f;
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->isTransformed())
            scale *= std::sqrt(std::abs(c->getTransform().getDeterminant()));
    return scale;
}

} // namespace

juce::CallOutBox& OpenPopups::launch(std::unique_ptr<juce::Component> content,
                                     const juce::Component& pointedAt,
                                     juce::Rectangle<int> keepWithin)
{
    return launch(std::move(content), pointedAt.getScreenBounds(), keepWithin,
                  drawnScale(pointedAt));
}

juce::CallOutBox& OpenPopups::launch(std::unique_ptr<juce::Component> content,
                                     juce::Rectangle<int> screenArea,
                                     juce::Rectangle<int> keepWithin, float scale)
{
    forgetClosed();
    auto* detachable = dynamic_cast<DetachablePopup*>(content.get());
    juce::Component::SafePointer<juce::Component> contentPointer(content.get());
    if (std::abs(scale - 1.0f) > 1.0e-3f && scale > 0.0f)
        content = std::make_unique<ScaledContent>(std::move(content), scale);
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
