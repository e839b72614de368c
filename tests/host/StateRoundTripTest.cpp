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
