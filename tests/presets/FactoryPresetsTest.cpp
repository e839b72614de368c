/*
 * Checks the factory preset table held by processor.descriptor, first against the parameters it
 * names and then through the files made from it. The fixture's processor writes those files while
 * it is constructed, so the tests can load "Factory/..." names at once. Expected values come from
 * the table, and a parameter that a preset does not list is expected at its default.
 */
#include "PersistenceFixture.h"

#include <set>

namespace sorrelin::test
{
namespace
{

class FactoryPresetsTest : public PersistenceTest
{
protected:
    // Converts the normalised default to the parameter's own units, so that it can be compared
    // with plainValue. The id must name an existing parameter, as the pointer is used unchecked.
    float defaultOf(const juce::String& id)
    {
        const auto* p = processor.parameters.getParameter(id);
        return p->convertFrom0to1(p->getDefaultValue());
    }
};

TEST_F(FactoryPresetsTest, TableNamesRealParametersWithLegalValues)
{
    const auto& table = processor.descriptor->factoryPresets;
    // Stops the test if the size is wrong, before table[0] is read.
    ASSERT_EQ(table.size(), 8u);
    EXPECT_EQ(processor.descriptor->factoryVersion, 3);
    EXPECT_TRUE(table[0].values.empty());
    for (const auto& preset : table)
    {
        // Started afresh for each preset: insert reports false for an id already present, so a
        // parameter listed twice in one preset fails.
        std::set<juce::String> seen;
        for (const auto& value : preset.values)
        {
            const auto* p = processor.parameters.getParameter(value.parameterId);
            ASSERT_NE(p, nullptr) << preset.name << " " << value.parameterId;
            EXPECT_TRUE(seen.insert(value.parameterId).second) << value.parameterId;
            // A value outside the range would be clamped and one between steps would be snapped,
            // so exact equality after the round trip shows that the table value is legal as
            // written.
            EXPECT_EQ(p->convertFrom0to1(p->convertTo0to1(value.value)), value.value)
                << preset.name << " " << value.parameterId;
        }
    }
}

TEST_F(FactoryPresetsTest, LoadingOneSetsItsListAndDefaultsEverythingElse)
{
    // Set before the first load, so a parameter that a preset does not list has to be sent to its
    // default rather than keep the value it got here.
    for (const auto& pad : processor.descriptor->pads)
    {
        setPlain(processor, pad.muteParamId, 1.0f);
        setPlain(processor, pad.ownOutParamId, 1.0f);
    }
    setPlain(processor, "reverbOwnOut", 1.0f);
    setPlain(processor, "impactLevel", 3.0f);

    // The presets are loaded one over another without a reset, which also catches values left over
    // from the previous one.
    for (const auto& preset : processor.descriptor->factoryPresets)
    {
        ASSERT_TRUE(processor.presetLibrary.loadPreset("Factory/" + preset.name)) << preset.name;
        EXPECT_EQ(processor.presetLibrary.getCurrentName(), "Factory/" + preset.name);
        std::map<juce::String, float> expected;
        for (const auto& value : preset.values)
            expected[value.parameterId] = value.value;
        for (auto* parameter : processor.getParameters())
        {
            // The processor's list holds base-class pointers that have no paramID, hence the cast.
            const auto& id = dynamic_cast<juce::RangedAudioParameter*>(parameter)->paramID;
            const auto listed = expected.find(id);
            EXPECT_EQ(plainValue(processor, id),
                      listed != expected.end() ? listed->second : defaultOf(id))
                << preset.name << " " << id;
        }
    }
}

// A reordered choice list could keep the table's numbers legal and still select something else, so
// the displayed texts are checked too.
TEST_F(FactoryPresetsTest, RollBuilderShowsItsChoiceTexts)
{
    ASSERT_TRUE(processor.presetLibrary.loadPreset("Factory/Roll Builder"));
    auto text = [&](const char* id)
    { return processor.parameters.getParameter(id)->getCurrentValueAsText(); };
    EXPECT_EQ(text("nagadoRoll"), "Build");
    EXPECT_EQ(text("shimeRoll"), "Build");
    EXPECT_EQ(text("kachiRoll"), "1/16");
}

TEST_F(FactoryPresetsTest, FilesCarryTheVersionAndEveryParameter)
{
    const auto xml = juce::parseXML(presetsFolder().getChildFile("Factory/Sorrelin Default.vlsor"));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "VellmarkSorrelin");
    EXPECT_EQ(xml->getIntAttribute("factoryVersion"), 3);
    // The exact count leaves no room for a NOTES child: a preset file holds parameters and nothing
    // more.
    EXPECT_EQ(xml->getNumChildElements(), static_cast<int>(processor.getParameters().size()));

    ASSERT_TRUE(processor.presetLibrary.loadPreset("Factory/Dark Impacts"));
    ASSERT_TRUE(processor.presetLibrary.savePreset("Mine"));
    const auto saved = juce::parseXML(presetsFolder().getChildFile("Mine.vlsor"));
    ASSERT_NE(saved, nullptr);
    // The version comes along with the loaded preset's state, so a user preset saved from it
    // carries it as well.
    EXPECT_EQ(saved->getIntAttribute("factoryVersion"), 3);
}

} // namespace
} // namespace sorrelin::test
