#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace sorrelin
{

/** Content of a call-out box that holds parameter attachments or a processor reference.

    A call-out box deletes its content only later, from the message loop, so when its owner goes
    the content must let go of everything it is bound to at once. */
class DetachablePopup
{
public:
    virtual ~DetachablePopup() = default;

    /** Drops every attachment and processor reference now; the content stays paintable. */
    virtual void detach() = 0;
};

/** The call-out boxes one surface has opened. Closing (or destroying) the list detaches the
    content of every box still open and dismisses it, so nothing it holds outlives the owner. */
class OpenPopups
{
public:
    OpenPopups() = default;
    ~OpenPopups();

    /** Shows the content in an asynchronously launched call-out box on the desktop, pointing at
        an area in screen coordinates. The box owns the content. It stays inside `keepWithin`
        (the window's screen bounds) where it fits there, and on the screen in any case. */
    juce::CallOutBox& launch(std::unique_ptr<juce::Component> content,
                             juce::Rectangle<int> screenArea, juce::Rectangle<int> keepWithin = {},
                             float scale = 1.0f);

    /** The same, pointing at a component on screen, and drawn at the scale the window draws that
        component at (the window's own size and the host's content scale). */
    juce::CallOutBox& launch(std::unique_ptr<juce::Component> content,
                             const juce::Component& pointedAt, juce::Rectangle<int> keepWithin);

    void closeAll();

    /** Boxes still on screen. */
    int count() const;

private:
    struct Entry
    {
        juce::Component::SafePointer<juce::CallOutBox> box;
        juce::Component::SafePointer<juce::Component> content;
        DetachablePopup* detachable = nullptr;
    };

    void forgetClosed();

    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE(OpenPopups)
};

} // namespace sorrelin
