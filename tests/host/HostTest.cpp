/*
 * Checks how a host sees the built plug-in and whether it plays, through instances that loadVst3
 * and loadLv2 load from its bundles. The VST3 tests share one instance, loaded once for the suite,
 * and read its description, buses, programs, parameters and tail, so a value changed in one test
 * would still be there in the next. The LV2 test loads an instance of its own. Both formats finish
 * in playBlocks, which feeds in notes and checks the samples of every block.
 */
#include "host/HostedPlugin.h"
#include "support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

// Order matters: entry i is compared with output bus i. Ten stereo buses make the 20 channels
// expected below.
const juce::StringArray busNames{"Main",  "O-daiko",  "Nagado", "Okedo", "Shime",
                                 "Kachi", "Ensemble", "Impact", "Swell", "Reverb"};

// The name must match exactly and the first match wins. The result is null when nothing matches,
// so callers assert on it before using it.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName(128) == name)
            return param;
    return nullptr;
}

// Also fails on a sample beyond full scale; exactly 1.0 passes. The isfinite test is needed
// because NaN compares false with everything and would slip past the magnitude test.
bool allFinite(const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (!std::isfinite(b.getSample(ch, i)) || std::abs(b.getSample(ch, i)) > 1.0f)
                return false;
    return true;
}

// Plays a few bars of notes through the instance and checks that the output stays sane.
void playBlocks(juce::AudioPluginInstance& p)
{
    p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(p.getTotalNumOutputChannels(), 512);
    // 200 blocks of 512 are 102400 samples, about 2.1 seconds at 48 kHz.
    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer midi;
        // Notes cycle through 36 to 48 while the hit moves 37 samples further into each block and
        // wraps: block 13 hits at 481, block 14 at 518 - 512 = 6. The remainder keeps it inside
        // the buffer.
        midi.addEvent(juce::MidiMessage::noteOn(1, 36 + (block % 13), (juce::uint8)100),
                      (block * 37) % 512);
        // Releases the note struck eight blocks earlier: block 8 lets go of 36, played in block 0.
        // Before that, the note-offs name notes not yet played.
        midi.addEvent(juce::MidiMessage::noteOff(1, 36 + ((block + 5) % 13)), 100);
        p.processBlock(buffer, midi);
        ASSERT_TRUE(allFinite(buffer)) << "block " << block;
    }
    p.releaseResources();
}

class Vst3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { hosted = std::make_unique<HostedPlugin>(loadVst3()); }
    static void TearDownTestSuite() { hosted.reset(); }

    // A fatal failure here keeps the test body from running, so plugin() can dereference the
    // instance without a check.
    void SetUp() override { ASSERT_NE(hosted->instance, nullptr) << hosted->error; }

    juce::AudioPluginInstance& plugin() { return *hosted->instance; }

    static inline std::unique_ptr<HostedPlugin> hosted;
};

TEST_F(Vst3Host, ScanListsOneDrumInstrument)
{
    EXPECT_EQ(hosted->typesFound, 1);
    const auto& d = hosted->description;
    EXPECT_EQ(d.name, "Vellmark Sorrelin");
    EXPECT_EQ(d.manufacturerName, "Pelloran");
    EXPECT_EQ(d.category, "Instrument|Drum");
    EXPECT_EQ(d.version, "0.2.0");
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.numInputChannels, 0);
    EXPECT_EQ(d.numOutputChannels, 20);
}

TEST_F(Vst3Host, SeesMidiInputAndTenStereoOutputs)
{
    auto& p = plugin();
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_EQ(p.getBusCount(true), 0);
    // Fatal, because the loop dereferences getBus for every expected name.
    ASSERT_EQ(p.getBusCount(false), busNames.size());
    for (int i = 0; i < busNames.size(); ++i)
    {
        auto* bus = p.getBus(false, i);
        EXPECT_EQ(bus->getName(), busNames[i]);
        EXPECT_EQ(bus->getCurrentLayout(), juce::AudioChannelSet::stereo()) << i;
        EXPECT_TRUE(bus->isEnabled()) << i;
    }
    EXPECT_EQ(p.getName(), "Vellmark Sorrelin");
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_TRUE(p.getProgramName(i).isNotEmpty()) << i;
}

TEST_F(Vst3Host, ParametersComeInLayoutOrderWithTheirTexts)
{
    auto& p = plugin();
    const auto& params = p.getParameters();
    // A lower bound, not an exact count: the wrapper may append parameters of its own. It also
    // covers index 171 below.
    ASSERT_GE(params.size(), 172);
    // Fixed indexes pin the order: a parameter inserted before Nagado Tune would move it to 22 and
    // fail here.
    EXPECT_EQ(params[0]->getName(128), "O-daiko Tune");
    EXPECT_EQ(params[1]->getName(128), "O-daiko Skin");
    EXPECT_EQ(params[6]->getName(128), "O-daiko Roll");
    EXPECT_EQ(params[21]->getName(128), "Nagado Tune");
    EXPECT_EQ(params[171]->getName(128), "Reverb Own Output");
    EXPECT_EQ(params[166]->getName(128), "Reverb Size");

    struct Case
    {
        const char* name;
        const char* text;
    };
    // Texts of the values the shared instance holds now, so this relies on no test in the suite
    // setting a parameter.
    const Case cases[] = {{"O-daiko Tune", "58 Hz"}, {"Nagado Pan", "L15"},
                          {"Kachi Tune", "1.8 kHz"}, {"O-daiko Spread", "20.0 ms"},
                          {"Swell Length", "1 bar"}, {"Impact Decay", "2000 ms"},
                          {"Output", "0.0 dB"},      {"Reverb Gate", "Off"}};
    for (const auto& c : cases)
    {
        auto* param = findParameter(p, c.name);
        ASSERT_NE(param, nullptr) << c.name;
        EXPECT_EQ(param->getCurrentValueAsText(), c.text) << c.name;
    }
}

// Hosts see how many steps a control moves in: one player, a tenth of a millisecond or decibel,
// a half semitone, a percent, a choice, a switch. A host spaces the steps evenly over the
// normalised range, so the skewed controls (Tune, the decays) stay continuous to it (0 here):
// there even steps would skip some of the plug-in's values.
TEST_F(Vst3Host, SteppedParametersReportTheirStepCount)
{
    struct Case
    {
        const char* name;
        int stepCount;
    };
    // The count is range over step: Impact Drop's 96 half semitones span 48 semitones, O-daiko
    // Level's 300 tenths span 30 dB.
    const Case cases[] = {
        {"O-daiko Players", 5}, {"O-daiko Spread", 800}, {"O-daiko Level", 300},
        {"Impact Drop", 96},    {"Reverb Size", 100},    {"Nagado Pan", 200},
        {"Reverb Gate", 600},   {"O-daiko Roll", 4},     {"Swell Length", 4},
        {"O-daiko Mute", 1},    {"O-daiko Tune", 0},     {"Kachi Tune", 0},
        {"O-daiko Body", 0},    {"Impact Drop Time", 0}, {"O-daiko Crush Fade", 0}};
    for (const auto& c : cases)
    {
        auto* param = findParameter(plugin(), c.name);
        ASSERT_NE(param, nullptr) << c.name;
        EXPECT_EQ(param->isDiscrete(), c.stepCount > 0) << c.name;
        if (c.stepCount > 0)
        {
            // getNumSteps counts positions, the table counts the moves between them: a switch has
            // two positions and one step.
            EXPECT_EQ(param->getNumSteps() - 1, c.stepCount) << c.name;
        }
    }
}

// Linux hosts run under their user's locale. Under a decimal-comma one the host still shows the
// plug-in's texts with a decimal point, and a value typed with either reads as meant.
TEST_F(Vst3Host, TextsIgnoreTheHostsDecimalCommaLocale)
{
    const DecimalCommaLocale comma;
    ASSERT_TRUE(comma.failure().isEmpty()) << comma.failure();
    struct Case
    {
        const char* name;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{"Kachi Tune", "2,5 kHz", "2.5 kHz"},
                          {"Kachi Tune", "1.8 kHz", "1.8 kHz"},
                          {"O-daiko Spread", "12,5 ms", "12.5 ms"},
                          {"O-daiko Level", "-2,5 dB", "-2.5 dB"},
                          {"Impact Drop", "12,5 st", "12.5 st"},
                          {"O-daiko Crush Fade", "1,5 s", "1.50 s"},
                          {"Output", "-3.5", "-3.5 dB"},
                          {"Nagado Pan", "R30", "R30"}};
    for (const auto& c : cases)
    {
        auto* param = findParameter(plugin(), c.name);
        ASSERT_NE(param, nullptr) << c.name;
        // Text goes to a normalised value and back without being set, so the shared instance is
        // unchanged. The shown text is rebuilt from the value, which is why "1,5 s" returns as
        // "1.50 s" and a bare "-3.5" gains its unit.
        EXPECT_EQ(param->getText(param->getValueForText(c.typed), 64), c.shown)
            << c.name << " typed as " << c.typed;
    }
}

TEST_F(Vst3Host, ReportsAnEightSecondTailAndPlaysMidi)
{
    auto& p = plugin();
    p.prepareToPlay(48000.0, 512);
    // VST3 gives the tail in samples, so the seconds depend on the rate prepared above: 384000 /
    // 48000 = 8.0.
    EXPECT_NEAR(p.getTailLengthSeconds(), 8.0, 1e-3);
    playBlocks(p);
}

TEST(Lv2Host, LoadsWithItsPortsAndPlaysMidi)
{
    const auto hosted = loadLv2();
    ASSERT_NE(hosted.instance, nullptr) << hosted.error;
    const auto& d = hosted.description;
    EXPECT_EQ(d.name, "Vellmark Sorrelin");
    EXPECT_EQ(d.manufacturerName, "Pelloran");
    EXPECT_TRUE(d.isInstrument);
    auto& p = *hosted.instance;
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_EQ(p.getTotalNumOutputChannels(), 20);
    EXPECT_EQ(p.getTotalNumInputChannels(), 0);
    EXPECT_NE(findParameter(p, "O-daiko Tune"), nullptr);
    playBlocks(p);
}

} // namespace
} // namespace sorrelin::test
