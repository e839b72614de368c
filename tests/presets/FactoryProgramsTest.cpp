#include "presets/PersistenceFixture.h"

namespace sorrelin::test
{
namespace
{

constexpr int rollBuilder = 8;

// A host's program choice loads the factory preset as the preset bar does, also when the user
// has deleted or spoiled its file since the plug-in wrote it; Init resets as the bar's button
// does; a choice outside the list changes nothing.
TEST_F(PersistenceTest, ChoosingAProgramLoadsItsPresetWhateverBecameOfItsFile)
{
    using Damage = void (*)(const juce::File&);
    const Damage damages[] = {[](const juce::File&) {}, [](const juce::File& f) { f.deleteFile(); },
                              [](const juce::File& f) { f.replaceWithText("<VellmarkSorr"); }};
    const auto file = processor.presetLibrary.presetFile("Factory/Roll Builder");
    ASSERT_TRUE(file.existsAsFile());
    for (const auto damage : damages)
    {
        processor.setCurrentProgram(0);
        EXPECT_EQ(processor.presetLibrary.getCurrentName(), "Init");
        EXPECT_EQ(plainValue(processor, "kachiRoll"), 0.0f);
        EXPECT_EQ(processor.getCurrentProgram(), 0);

        damage(file);
        processor.setCurrentProgram(rollBuilder);
        EXPECT_EQ(processor.presetLibrary.getCurrentName(), "Factory/Roll Builder");
        EXPECT_EQ(plainValue(processor, "kachiRoll"), 2.0f);
        EXPECT_EQ(plainValue(processor, "nagadoRoll"), 4.0f);
        EXPECT_EQ(processor.getCurrentProgram(), rollBuilder);
    }

    for (const int outside : {-1, processor.getNumPrograms()})
    {
        processor.setCurrentProgram(outside);
        EXPECT_EQ(processor.presetLibrary.getCurrentName(), "Factory/Roll Builder") << outside;
        EXPECT_EQ(processor.getProgramName(outside), "") << outside;
    }
}

} // namespace
} // namespace sorrelin::test
