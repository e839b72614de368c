#include "editor/ComponentsFixture.h"
#include "editor/ControlPage.h"
#include "editor/EditorFrameFixture.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

juce::CallOutBox* openBox()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*>(desktop.getComponent(i)))
            if (box->isVisible())
                return box;
    return nullptr;
}

juce::Button* targetsButton(ControlPage& page)
{
    for (int i = 0; i < page.getNumItems(); ++i)
        if (auto* button = page.getItem(i).targetsButton)
            return button;
    return nullptr;
}

/** The editor on the desktop at a screen position, as a host's window shows it. */
struct ShownEditor
{
    ShownEditor(KitEditor& e, juce::Point<int> position)
        : editor(e)
    {
        editor.setTopLeftPosition(position);
        editor.addToDesktop(0);
        editor.setVisible(true);
        runMessageLoopUntil([&] { return editor.isShowing(); });
    }
    ~ShownEditor() { editor.removeFromDesktop(); }

    KitEditor& editor;
};

// Each popup opens inside the editor's window, pointing at the button that opened it, also
// with the window against the screen's right edge: a host's window no larger than the editor
// shows all of it.
TEST(PopupPlacement, PopupsStayInsideTheEditorPointingAtTheirButton)
{
    const juce::Point<int> positions[] = {{40, 40}, {1920 - 1100, 1200 - 782}};
    for (const auto position : positions)
    {
        EditorRig rig;
        auto& e = *rig.editor;
        ShownEditor shown(e, position);
        auto* targets = targetsButton(e.controlPage(0));
        ASSERT_NE(targets, nullptr);

        struct Case
        {
            const char* what;
            juce::Component& button;
            std::function<void()> open;
        };
        const Case cases[] = {
            {"Notes", e.getNotesButton(), [&] { e.showNotesPopup(); }},
            {"Outputs", e.getOutputsButton(), [&] { e.showOutputsPopup(); }},
            {"Living targets", *targets, [&] { targets->triggerClick(); }},
        };
        for (const auto& c : cases)
        {
            c.open();
            ASSERT_TRUE(runMessageLoopUntil([] { return openBox() != nullptr; })) << c.what;
            const auto box = openBox()->getScreenBounds();
            EXPECT_TRUE(e.getScreenBounds().contains(box))
                << c.what << " at " << position.toString() << ": " << box.toString() << " outside "
                << e.getScreenBounds().toString();
            EXPECT_TRUE(box.expanded(24).intersects(c.button.getScreenBounds()))
                << c.what << ": " << box.toString();
            e.getOpenPopups().closeAll();
            e.controlPage(0).closePopups();
            ASSERT_TRUE(runMessageLoopUntil([] { return openBox() == nullptr; })) << c.what;
        }
    }
}

// A popup larger than the window it belongs to still opens whole on the screen.
TEST(PopupPlacement, APopupLargerThanItsWindowStaysOnScreen)
{
    OpenPopups popups;
    auto content = std::make_unique<juce::Component>();
    content->setSize(700, 500);
    const juce::Rectangle<int> button{1800, 20, 60, 24};
    auto& box = popups.launch(std::move(content), button, {1700, 0, 220, 300});
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE(screen.contains(box.getScreenBounds())) << box.getScreenBounds().toString();
    EXPECT_GE(box.getWidth(), 700);
    popups.closeAll();
    runMessageLoopUntil([] { return openBox() == nullptr; });
}

} // namespace
} // namespace sorrelin::test
