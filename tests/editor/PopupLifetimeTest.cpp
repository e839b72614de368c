// Call-out boxes delete their content only later, from the message loop. A popup still open
// when its owner and then the processor go must by then hold nothing bound to the processor's
// parameter tree; the AddressSanitizer run turns any such leftover into a failure.
#include "editor/ComponentsFixture.h"
#include "editor/ControlPage.h"
#include "editor/OpenPopups.h"
#include "editor/ToggleListPopup.h"
#include "processor/KitProcessor.h"

#include <gtest/gtest.h>

namespace sorrelin
{
namespace
{

std::vector<juce::Component::SafePointer<ToggleListPopup>> popupsOnScreen()
{
    std::vector<juce::Component::SafePointer<ToggleListPopup>> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*>(desktop.getComponent(i)))
            for (auto* child : box->getChildren())
                if (auto* popup = dynamic_cast<ToggleListPopup*>(child))
                    found.emplace_back(popup);
    return found;
}

TEST(PopupLifetime, OpenPopupsOutliveTheirOwnersAndTheProcessorSafely)
{
    auto processor = std::make_unique<KitProcessor>();
    const auto& descriptor = *processor->descriptor;
    auto page = std::make_unique<ControlPage>(processor->parameters, descriptor.pages[0].page,
                                              descriptor.pages[0].accentColour);
    page->setBounds(0, 0, 1060, 272);
    // The editor's own list, opening the outputs popup as its Outputs... button does.
    auto editorPopups = std::make_unique<OpenPopups>();

    for (int i = 0; i < page->getNumItems(); ++i)
        if (auto* targets = page->getItem(i).targetsButton)
            targets->triggerClick();
    editorPopups->launch(makeOutputsPopup(processor->parameters, descriptor), {500, 40, 84, 28});
    ASSERT_TRUE(test::runMessageLoopUntil([] { return test::callOutBoxesOnScreen() == 2; }));
    ASSERT_EQ(page->getNumOpenPopups(), 1);
    ASSERT_EQ(editorPopups->count(), 1);
    const auto popups = popupsOnScreen();
    ASSERT_EQ(popups.size(), 2u);

    page.reset();
    editorPopups.reset();
    processor.reset();

    // The boxes are still on screen; a click on a switch now must reach nothing.
    for (const auto& popup : popups)
    {
        ASSERT_NE(popup.getComponent(), nullptr) << "the boxes close later, from the loop";
        auto& toggle = popup->getToggle(0);
        toggle.setToggleState(!toggle.getToggleState(), juce::sendNotificationSync);
    }
    EXPECT_TRUE(test::runMessageLoopUntil([] { return test::callOutBoxesOnScreen() == 0; }));
    for (const auto& popup : popups)
        EXPECT_EQ(popup.getComponent(), nullptr) << "closing the box deletes its popup";
}

} // namespace
} // namespace sorrelin
