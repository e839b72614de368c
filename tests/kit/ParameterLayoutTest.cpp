#include "kit/ParameterLayout.h"
#include "kit/SoundCatalogue.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

namespace sorrelin
{
namespace
{

using test::ParameterHost;

class ParameterLayoutTest : public ::testing::Test
{
protected:
    ParameterHost host;
};

juce::StringArray expectedOrder()
{
    const juce::StringArray shared{"Drive",  "Crush",     "CrushFade", "Distance", "Level",
                                   "Pan",    "Space",     "Living",    "LivPitch", "LivTone",
                                   "LivEnv", "LivTiming", "Mute",      "OwnOut"};
    juce::StringArray ids;
    for (const auto& sound : getSoundCatalogue())
    {
        for (const auto& c : sound.controls)
            ids.add(sound.id +
                    juce::String(controlName(c.control).data(), controlName(c.control).size()));
        for (const auto& suffix : shared)
            ids.add(sound.id + suffix);
    }
    ids.addArray(
        {"reverbSize", "reverbGate", "reverbReturn", "velocity", "output", "reverbOwnOut"});
    return ids;
}

TEST_F(ParameterLayoutTest, HoldsAllParametersInHostOrder)
{
    const auto& params = host.getParameters();
    ASSERT_EQ(params.size(), numParameters);
    const auto ids = expectedOrder();
    ASSERT_EQ(ids.size(), numParameters);
    for (int i = 0; i < params.size(); ++i)
    {
        const auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), ids[i]) << "at " << i;
        EXPECT_EQ(p->getVersionHint(), 1);
    }
    EXPECT_EQ(params[0]->getName(64), "O-daiko Tune");
    EXPECT_EQ(params[params.size() - 1]->getName(64), "Reverb Own Output");
    EXPECT_EQ(host.param("impactBody").getName(64), "Impact Decay");
    EXPECT_EQ(host.param("impactDropTime").getName(64), "Impact Drop Time");
    EXPECT_EQ(host.param("shimeLivEnv").getName(64), "Shime Living: Envelope");
    EXPECT_EQ(host.param("kachiOwnOut").getName(64), "Kachi Own Output");
}

struct TextCase
{
    const char* id;
    float value; // in the parameter's own units; NAN = its default
    const char* text;
};

TEST_F(ParameterLayoutTest, ValueTextsMatchTheirFormats)
{
    const TextCase cases[] = {
        {"odaikoTune", NAN, "58 Hz"},
        {"kachiTune", NAN, "1.8 kHz"},
        {"shimeTune", 799, "799 Hz"},
        {"odaikoSpread", NAN, "20.0 ms"},
        {"odaikoBody", NAN, "1600 ms"},
        {"odaikoSkin", NAN, "35 %"},
        {"nagadoPan", NAN, "L15"},
        {"okedoPan", NAN, "R20"},
        {"odaikoPan", NAN, "C"},
        {"impactDrop", NAN, "24.0 st"},
        {"impactDrop", 12.5f, "12.5 st"},
        {"odaikoCrushFade", 0, "Off"},
        {"odaikoCrushFade", 1, "1 ms"},
        {"odaikoCrushFade", 999, "999 ms"},
        {"odaikoCrushFade", 1000, "1.00 s"},
        {"odaikoCrushFade", 1500, "1.50 s"},
        {"output", 6, "6.0 dB"},
        {"output", NAN, "0.0 dB"},
        {"odaikoLevel", NAN, "-2.0 dB"},
        {"reverbGate", 0, "Off"},
        {"reverbGate", 350, "350 ms"},
        {"ensemblePlayers", NAN, "5"},
        {"reverbSize", NAN, "75 %"},
        {"velocity", NAN, "70 %"},
        {"impactDropTime", NAN, "250 ms"},
        {"kachiSpread", NAN, "10.0 ms"},
    };
    for (const auto& c : cases)
    {
        auto& p = host.param(c.id);
        const float normalised =
            std::isnan(c.value) ? p.getDefaultValue() : p.convertTo0to1(c.value);
        EXPECT_EQ(p.getText(normalised, 64), c.text) << c.id << " at " << c.value;
    }
}

TEST_F(ParameterLayoutTest, RangesStepsAndDefaults)
{
    auto* spread = dynamic_cast<juce::AudioParameterFloat*>(&host.param("odaikoSpread"));
    ASSERT_NE(spread, nullptr);
    EXPECT_FLOAT_EQ(spread->range.interval, 0.1f);
    EXPECT_FLOAT_EQ(spread->get(), 20.0f);

    auto* body = dynamic_cast<juce::AudioParameterFloat*>(&host.param("odaikoBody"));
    EXPECT_FLOAT_EQ(body->range.interval, 1.0f);
    EXPECT_FLOAT_EQ(body->range.skew, 0.4f);
    EXPECT_FLOAT_EQ(
        dynamic_cast<juce::AudioParameterFloat&>(host.param("impactDrop")).range.interval, 0.5f);
    EXPECT_FLOAT_EQ(dynamic_cast<juce::AudioParameterFloat&>(host.param("nagadoPan")).get(),
                    -15.0f);
    EXPECT_FLOAT_EQ(dynamic_cast<juce::AudioParameterFloat&>(host.param("ensembleDistance")).get(),
                    35.0f);

    auto* length = dynamic_cast<juce::AudioParameterChoice*>(&host.param("swellLength"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->getIndex(), 2);
    EXPECT_EQ(length->getCurrentChoiceName(), "1 bar");
    EXPECT_EQ(length->choices, lengthChoices());

    auto* roll = dynamic_cast<juce::AudioParameterChoice*>(&host.param("kachiRoll"));
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->getCurrentChoiceName(), "Off");
    EXPECT_EQ(roll->choices, rollChoices());

    auto* reverse = dynamic_cast<juce::AudioParameterBool*>(&host.param("swellReverse"));
    ASSERT_NE(reverse, nullptr);
    EXPECT_FALSE(reverse->get());
    for (const auto& sound : getSoundCatalogue())
    {
        EXPECT_TRUE(
            dynamic_cast<juce::AudioParameterBool&>(host.param((sound.id + "LivPitch").toRawUTF8()))
                .get());
        EXPECT_FALSE(
            dynamic_cast<juce::AudioParameterBool&>(host.param((sound.id + "Mute").toRawUTF8()))
                .get());
    }
}

} // namespace
} // namespace sorrelin
