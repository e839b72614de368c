#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

// A project saved with one hosted instance reopens in a second one with every parameter as it
// was, and the second instance saves exactly the same bytes back.
TEST(Vst3HostState, StateSavedFromOneInstanceRestoresInAnother)
{
    auto first = loadVst3();
    ASSERT_NE(first.instance, nullptr) << first.error;
    auto& a = *first.instance;
    const auto& params = a.getParameters();
    ASSERT_GE(params.size(), 172);
    for (int i = 0; i < 172; ++i)
    {
        // Switches and choices take their ends; continuous parameters spread over their range.
        const bool stepped = params[i]->getNumSteps() <= 16;
        const float value =
            stepped ? static_cast<float>(i % 2) : static_cast<float>((i * 3) % 6) / 5.0f;
        params[i]->setValueNotifyingHost(value);
    }

    juce::MemoryBlock saved;
    a.getStateInformation(saved);
    ASSERT_GT(saved.getSize(), 1000u);

    auto second = loadVst3();
    ASSERT_NE(second.instance, nullptr) << second.error;
    auto& b = *second.instance;
    b.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));

    // The first instance snapped what the host set to each parameter's steps.
    for (int i = 0; i < 172; ++i)
        EXPECT_NEAR(b.getParameters()[i]->getValue(), params[i]->getValue(), 0.02)
            << params[i]->getName(64);

    juce::MemoryBlock resaved;
    b.getStateInformation(resaved);
    EXPECT_EQ(resaved, saved);
}

// A host may write any value to a switch, as an automation ramp across it does. Whatever it wrote
// before saving and whatever it writes after, restoring brings back the switch's saved state as
// exactly 0 or 1.
TEST(Vst3HostState, SwitchesRestoreAsExactlyZeroOrOne)
{
    auto hosted = loadVst3();
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    auto& p = *hosted.instance;
    // The plug-in's own 172 come first; the wrapper's bypass switch follows them.
    juce::Array<juce::AudioProcessorParameter*> switches;
    for (int i = 0; i < 172; ++i)
        if (auto* param = p.getParameters()[i]; param->getNumSteps() == 2 && param->isDiscrete())
            switches.add(param);
    ASSERT_EQ(switches.size(), 50);

    struct Case
    {
        float beforeSave, afterSave, restored;
    };
    const Case cases[] = {
        {0.76f, 0.2f, 1.0f}, {0.76f, 0.9f, 1.0f}, {0.3f, 0.45f, 0.0f}, {0.3f, 0.8f, 0.0f}};
    for (const auto& c : cases)
    {
        for (auto* s : switches)
            s->setValueNotifyingHost(c.beforeSave);
        juce::MemoryBlock saved;
        p.getStateInformation(saved);
        for (auto* s : switches)
            s->setValueNotifyingHost(c.afterSave);
        p.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        for (auto* s : switches)
            EXPECT_EQ(s->getValue(), c.restored)
                << s->getName(64) << ": " << c.beforeSave << ", saved, " << c.afterSave;
    }
}

TEST(Vst3HostState, GarbageStateChangesNothing)
{
    auto hosted = loadVst3();
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    auto& p = *hosted.instance;
    juce::MemoryBlock before;
    p.getStateInformation(before);

    const char garbage[] = "VC2!\x05\x00\x00\x00<not";
    p.setStateInformation(garbage, sizeof(garbage));
    juce::MemoryBlock after;
    p.getStateInformation(after);
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace sorrelin::test
