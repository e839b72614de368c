#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

const juce::StringArray programNames{
    "Init",          "Sorrelin Default", "Trailer Taiko", "Crushed War Drums", "Intimate Taiko",
    "Epic Ensemble", "Dark Impacts",     "Gated Hits",    "Roll Builder"};

// The plug-in's own state, as the host keeps it: the VST3 component's block inside the host's
// XML, holding the processor's block.
std::unique_ptr<juce::XmlElement> savedState(juce::AudioPluginInstance& p)
{
    juce::MemoryBlock hostState;
    p.getStateInformation(hostState);
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary(
        hostState.getData(), static_cast<int>(hostState.getSize()));
    if (hostXml == nullptr)
        return nullptr;
    juce::MemoryBlock component;
    component.fromBase64Encoding(hostXml->getChildElementAllSubText("IComponent", {}));
    return juce::AudioProcessor::getXmlFromBinary(component.getData(),
                                                  static_cast<int>(component.getSize()));
}

double savedValue(const juce::XmlElement& state, const juce::String& id)
{
    for (const auto* param : state.getChildWithTagNameIterator("PARAM"))
        if (param->getStringAttribute("id") == id)
            return param->getDoubleAttribute("value");
    return -1.0e9;
}

// A host's program list offers Init and the factory presets; choosing one loads it as the
// preset bar does, so its values and its name (the bar's) are what the plug-in then saves.
TEST(Vst3Programs, HostListsInitAndTheFactoryPresetsAndChoosingOneLoadsIt)
{
    const auto hosted = loadVst3();
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    auto& p = *hosted.instance;

    ASSERT_EQ(p.getNumPrograms(), programNames.size());
    for (int i = 0; i < programNames.size(); ++i)
        EXPECT_EQ(p.getProgramName(i), programNames[i]) << i;

    struct Case
    {
        int program;
        juce::String savedName;
        juce::String parameter;
        double value;
    };
    const Case cases[] = {{8, "Factory/Roll Builder", "kachiRoll", 2},
                          {8, "Factory/Roll Builder", "nagadoRoll", 4},
                          {6, "Factory/Dark Impacts", "odaikoTune", 45},
                          {6, "Factory/Dark Impacts", "kachiRoll", 0},
                          {2, "Factory/Trailer Taiko", "reverbSize", 85},
                          {0, "Init", "reverbSize", 75},
                          {0, "Init", "odaikoTune", 58}};
    for (const auto& c : cases)
    {
        p.setCurrentProgram(c.program);
        const auto state = savedState(p);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getStringAttribute("presetName"), c.savedName);
        EXPECT_DOUBLE_EQ(savedValue(*state, c.parameter), c.value)
            << programNames[c.program] << " " << c.parameter;
        EXPECT_EQ(p.getCurrentProgram(), c.program);
    }
}

} // namespace
} // namespace sorrelin::test
