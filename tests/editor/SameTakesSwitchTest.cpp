#include "editor/ComponentsFixture.h"
#include "editor/ControlPage.h"
#include "editor/EditorFrameFixture.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

/** Counts what the host is told of state outside the parameters. */
struct StateChangeRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        nonParameterChanges += details.nonParameterStateChanged ? 1 : 0;
    }
    int nonParameterChanges = 0;
};

// The master area's switch shows the processor's setting, a real click turns it off and tells
// the host its project changed, and a project the host restores brings its switch back.
TEST(SameTakesSwitch, AClickSetsTheProcessorAndARestoreShowsIt)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& button = e.getSameTakesSwitch();
    EXPECT_EQ(button.getButtonText(), "Same takes");
    EXPECT_TRUE(button.getTooltip().startsWith("Same takes on every playback"));
    EXPECT_TRUE(button.getToggleState());
    EXPECT_TRUE(e.getLocalBounds().contains(button.getBounds()));
    // Beside the MASTER box, level with its knobs, clear of the export section.
    const auto& page = e.getReverbPage();
    const auto& master = page.getSectionBoxes().back();
    ASSERT_EQ(master.title, "MASTER");
    EXPECT_GE(button.getX(), page.getX() + master.x + master.width + 6);
    EXPECT_LT(button.getRight(), e.getExportButton().getX());
    EXPECT_GT(button.getY(), page.getY());
    EXPECT_LT(button.getBottom(), page.getBottom());

    juce::MemoryBlock withSwitchOn;
    rig.processor.getStateInformation(withSwitchOn);

    StateChangeRecorder host;
    rig.processor.addListener(&host);
    DesktopWindow window(e, {40, 40});
    ASSERT_TRUE(DesktopWindow::clickAt(button));
    EXPECT_FALSE(button.getToggleState());
    EXPECT_FALSE(rig.processor.sameTakes());
    EXPECT_EQ(host.nonParameterChanges, 1);
    rig.processor.removeListener(&host);

    rig.processor.setStateInformation(withSwitchOn.getData(),
                                      static_cast<int>(withSwitchOn.getSize()));
    e.tick();
    EXPECT_TRUE(button.getToggleState());
}

} // namespace
} // namespace sorrelin::test
