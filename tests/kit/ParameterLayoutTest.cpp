/*
 * Pins down the parameters that ParameterHost exposes: their order, ids, defaults, shown names,
 * value texts and the reading of typed text. One literal table holds ids and defaults in host
 * order; a second, shared by two tests, pairs values with texts that must come out the same with
 * and without a decimal-comma locale. Values move between a parameter's own units and the 0 to 1
 * scale hosts use, so the checks convert in, ask the parameter, and convert back. Further tests
 * cover unreadable text, text round trips, switches, and ranges, steps and choice lists.
 */
#include "kit/ParameterLayout.h"
#include "kit/SoundCatalogue.h"
#include "support/DecimalCommaLocale.h"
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
    // GoogleTest builds a new fixture object for each test, so a value written by one test never
    // reaches another, and a test that writes nothing sees the parameters at their defaults.
    ParameterHost host;
};

struct SavedParameter
{
    const char* id;
    float defaultValue; // in the parameter's own units
};

// What every saved project, preset and host automation lane is keyed on, written out as literals
// rather than built from the catalogue: a renamed, reordered or re-defaulted parameter must fail
// here before it strands a user's settings.
constexpr SavedParameter savedParameters[] = {
    {"odaikoTune", 58},       {"odaikoSkin", 35},      {"odaikoStick", 45},
    {"odaikoBody", 1600},     {"odaikoPlayers", 1},    {"odaikoSpread", 20},
    {"odaikoRoll", 0},        {"odaikoDrive", 15},     {"odaikoCrush", 0},
    {"odaikoCrushFade", 0},   {"odaikoDistance", 30},  {"odaikoLevel", -2},
    {"odaikoPan", 0},         {"odaikoSpace", 40},     {"odaikoLiving", 20},
    {"odaikoLivPitch", 1},    {"odaikoLivTone", 1},    {"odaikoLivEnv", 1},
    {"odaikoLivTiming", 1},   {"odaikoMute", 0},       {"odaikoOwnOut", 0},
    {"nagadoTune", 115},      {"nagadoSkin", 55},      {"nagadoStick", 55},
    {"nagadoBody", 800},      {"nagadoPlayers", 1},    {"nagadoSpread", 15},
    {"nagadoRoll", 0},        {"nagadoDrive", 15},     {"nagadoCrush", 0},
    {"nagadoCrushFade", 0},   {"nagadoDistance", 20},  {"nagadoLevel", -3},
    {"nagadoPan", -15},       {"nagadoSpace", 30},     {"nagadoLiving", 25},
    {"nagadoLivPitch", 1},    {"nagadoLivTone", 1},    {"nagadoLivEnv", 1},
    {"nagadoLivTiming", 1},   {"nagadoMute", 0},       {"nagadoOwnOut", 0},
    {"okedoTune", 185},       {"okedoSkin", 60},       {"okedoStick", 50},
    {"okedoBody", 450},       {"okedoPlayers", 1},     {"okedoSpread", 15},
    {"okedoRoll", 0},         {"okedoDrive", 10},      {"okedoCrush", 0},
    {"okedoCrushFade", 0},    {"okedoDistance", 20},   {"okedoLevel", -4},
    {"okedoPan", 20},         {"okedoSpace", 30},      {"okedoLiving", 25},
    {"okedoLivPitch", 1},     {"okedoLivTone", 1},     {"okedoLivEnv", 1},
    {"okedoLivTiming", 1},    {"okedoMute", 0},        {"okedoOwnOut", 0},
    {"shimeTune", 420},       {"shimeSkin", 90},       {"shimeStick", 70},
    {"shimeBody", 160},       {"shimePlayers", 1},     {"shimeSpread", 10},
    {"shimeRoll", 0},         {"shimeDrive", 10},      {"shimeCrush", 0},
    {"shimeCrushFade", 0},    {"shimeDistance", 15},   {"shimeLevel", -6},
    {"shimePan", -25},        {"shimeSpace", 20},      {"shimeLiving", 30},
    {"shimeLivPitch", 1},     {"shimeLivTone", 1},     {"shimeLivEnv", 1},
    {"shimeLivTiming", 1},    {"shimeMute", 0},        {"shimeOwnOut", 0},
    {"kachiTune", 1800},      {"kachiDecay", 40},      {"kachiTone", 40},
    {"kachiPlayers", 1},      {"kachiSpread", 10},     {"kachiRoll", 0},
    {"kachiDrive", 0},        {"kachiCrush", 0},       {"kachiCrushFade", 0},
    {"kachiDistance", 15},    {"kachiLevel", -10},     {"kachiPan", 30},
    {"kachiSpace", 20},       {"kachiLiving", 30},     {"kachiLivPitch", 1},
    {"kachiLivTone", 1},      {"kachiLivEnv", 1},      {"kachiLivTiming", 1},
    {"kachiMute", 0},         {"kachiOwnOut", 0},      {"ensembleTune", 92},
    {"ensembleSkin", 50},     {"ensembleStick", 55},   {"ensembleBody", 1100},
    {"ensemblePlayers", 5},   {"ensembleSpread", 35},  {"ensembleRoll", 0},
    {"ensembleDrive", 20},    {"ensembleCrush", 0},    {"ensembleCrushFade", 0},
    {"ensembleDistance", 35}, {"ensembleLevel", -3},   {"ensemblePan", 0},
    {"ensembleSpace", 45},    {"ensembleLiving", 40},  {"ensembleLivPitch", 1},
    {"ensembleLivTone", 1},   {"ensembleLivEnv", 1},   {"ensembleLivTiming", 1},
    {"ensembleMute", 0},      {"ensembleOwnOut", 0},   {"impactSub", 80},
    {"impactDrop", 24},       {"impactDropTime", 250}, {"impactCrack", 60},
    {"impactMetal", 35},      {"impactBody", 2000},    {"impactTone", 50},
    {"impactDrive", 30},      {"impactCrush", 0},      {"impactCrushFade", 0},
    {"impactDistance", 0},    {"impactLevel", -3},     {"impactPan", 0},
    {"impactSpace", 50},      {"impactLiving", 15},    {"impactLivPitch", 1},
    {"impactLivTone", 1},     {"impactLivEnv", 1},     {"impactLivTiming", 1},
    {"impactMute", 0},        {"impactOwnOut", 0},     {"swellLength", 2},
    {"swellRise", 60},        {"swellTone", 60},       {"swellRiser", 40},
    {"swellHit", 70},         {"swellReverse", 0},     {"swellDrive", 0},
    {"swellCrush", 0},        {"swellCrushFade", 0},   {"swellDistance", 10},
    {"swellLevel", -4},       {"swellPan", 0},         {"swellSpace", 40},
    {"swellLiving", 0},       {"swellLivPitch", 1},    {"swellLivTone", 1},
    {"swellLivEnv", 1},       {"swellLivTiming", 1},   {"swellMute", 0},
    {"swellOwnOut", 0},       {"reverbSize", 75},      {"reverbGate", 0},
    {"reverbReturn", 60},     {"velocity", 70},        {"output", 0},
    {"reverbOwnOut", 0}};

// Walks the host's list and the literal table side by side by index. A parameter inserted in the
// middle therefore fails at its own position and at those after it, not only in the total.
TEST_F(ParameterLayoutTest, HoldsAllParametersInHostOrder)
{
    const auto& params = host.getParameters();
    // Both size checks must stop the test rather than merely report, because the loop indexes
    // savedParameters with the host's count. With 173 parameters against the table's 172 rows it
    // would read past the end of the array.
    ASSERT_EQ(params.size(), numParameters);
    ASSERT_EQ(std::size(savedParameters), static_cast<std::size_t>(numParameters));
    for (int i = 0; i < params.size(); ++i)
    {
        const auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        const auto& saved = savedParameters[i];
        EXPECT_EQ(p->getParameterID(), saved.id) << "at " << i;
        // The default is stored on the 0 to 1 scale, so converting it back loses a little float
        // precision in proportion to its size. The tolerance grows with the value: 0.18 for
        // kachiTune at 1800, but never below 0.0001, which is what a default of 0 gets.
        EXPECT_NEAR(p->convertFrom0to1(p->getDefaultValue()), saved.defaultValue,
                    1.0e-4f * std::max(1.0f, std::abs(saved.defaultValue)))
            << saved.id;
        // JUCE uses the version hint when it orders Audio Unit parameters, so a changed hint can
        // disturb saved automation even though id and position stay the same.
        EXPECT_EQ(p->getVersionHint(), 1);
    }
    EXPECT_EQ(params[0]->getName(64), "O-daiko Tune");
    EXPECT_EQ(params[params.size() - 1]->getName(64), "Reverb Own Output");
    // Label and id may differ: impactBody is shown as "Impact Decay". The label can be reworded,
    // while the id must stay because saved settings are found by it.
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

// Built on the first call and then shared, so the plain test and the decimal-comma test compare
// against exactly the same rows. The rows sit on both sides of each change of format, such as 999
// ms against 1.00 s for odaikoCrushFade.
const std::vector<TextCase>& textCases()
{
    static const std::vector<TextCase> cases{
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
    return cases;
}

// Runs under whatever locale the caller has set, so a caller that wants another one must put it in
// place first and keep it there until this returns.
void expectTextCases(ParameterHost& host)
{
    for (const auto& c : textCases())
    {
        auto& p = host.param(c.id);
        // NAN marks "use the default" and needs isnan, since it compares unequal even to itself.
        // getDefaultValue is already on the 0 to 1 scale and must not be converted again; an
        // explicit value such as 799 Hz must be.
        const float normalised =
            std::isnan(c.value) ? p.getDefaultValue() : p.convertTo0to1(c.value);
        EXPECT_EQ(p.getText(normalised, 64), c.text) << c.id << " at " << c.value;
    }
}

TEST_F(ParameterLayoutTest, ValueTextsMatchTheirFormats)
{
    expectTextCases(host);
}

// A host under a decimal-comma locale shows the same texts.
TEST_F(ParameterLayoutTest, ValueTextsIgnoreADecimalCommaLocale)
{
    // A named object, so it lasts until the end of the test; an unnamed temporary would be gone
    // before the texts are made.
    const test::DecimalCommaLocale comma;
    // Without the locale the texts would match anyway and the test would prove nothing, so failing
    // to set it fails the test.
    ASSERT_TRUE(comma.failure().isEmpty()) << comma.failure();
    expectTextCases(host);
}

// What a user types into a host's value field: the shown text, the number alone, or the number
// with a decimal comma, under either locale.
TEST_F(ParameterLayoutTest, TypedTextsReadAsTheirValues)
{
    struct Typed
    {
        const char* id;
        const char* text;
        float value;
    };
    const Typed cases[] = {
        {"kachiTune", "1.8 kHz", 1800},
        {"kachiTune", "1,8 kHz", 1800},
        {"kachiTune", "2500", 2500},
        {"shimeTune", "799 Hz", 799},
        {"odaikoCrushFade", "Off", 0},
        {"odaikoCrushFade", "250 ms", 250},
        {"odaikoCrushFade", "1,50 s", 1500},
        {"odaikoCrushFade", "2.25 S", 2250},
        {"nagadoPan", "L15", -15},
        {"okedoPan", "r20", 20},
        {"odaikoPan", "C", 0},
        {"odaikoPan", "-30", -30},
        {"odaikoLevel", "-2,0 dB", -2},
        {"output", "+3.5 dB", 3.5f},
        {"impactDrop", "24,0 st", 24},
        {"odaikoSpread", "12,5 ms", 12.5f},
        {"reverbGate", "Off", 0},
        {"reverbGate", "350 ms", 350},
        {"ensemblePlayers", " 4 ", 4},
        {"odaikoSkin", "45 %", 45},
    };
    // Kept as a lambda so that the same rows run twice: first under the locale the test started
    // with, then again once the decimal-comma locale exists. Both "1.8 kHz" and "1,8 kHz" must
    // give 1800 each time.
    auto readAll = [&]
    {
        for (const auto& c : cases)
        {
            auto& p = host.param(c.id);
            // getValueForText answers on the 0 to 1 scale, so the result is converted back to the
            // parameter's units before comparing. For "1,50 s" on odaikoCrushFade that means 1500,
            // as the unit scales the number to milliseconds.
            EXPECT_NEAR(p.convertFrom0to1(p.getValueForText(c.text)), c.value, 1e-3f)
                << c.id << " from \"" << c.text << "\"";
        }
    };
    readAll();
    const test::DecimalCommaLocale comma;
    ASSERT_TRUE(comma.failure().isEmpty()) << comma.failure();
    readAll();
}

// Text that holds no value leaves the parameter where it was, whatever the format; numbers out
// of range clamp and units still read.
TEST_F(ParameterLayoutTest, TextThatIsNoValueKeepsTheValue)
{
    struct Case
    {
        const char* id;
        // The value the parameter holds when the text arrives. Where the text has no meaning for
        // that parameter, before and after are equal: "off" leaves odaikoLevel at -2, yet sets
        // odaikoCrushFade from 250 to 0.
        float before;
        const char* text;
        float after;
    };
    const Case cases[] = {
        {"odaikoLevel", -2, "abc", -2},
        {"odaikoLevel", -2, "-inf", -2},
        {"odaikoLevel", -2, "", -2},
        {"odaikoLevel", -2, "nan", -2},
        {"odaikoLevel", -2, "off", -2},
        {"odaikoLevel", -2, "-60", -24},
        {"odaikoLevel", -2, "1e9", 6},
        {"odaikoTune", 58, "abc", 58},
        {"odaikoTune", 58, " ", 58},
        {"odaikoTune", 58, "60hz", 60},
        {"odaikoTune", 58, "inf Hz", 58},
        {"odaikoPan", -30, "abc", -30},
        {"odaikoPan", -30, "L", -30},
        {"odaikoPan", -30, "r30", 30},
        {"odaikoPan", -30, "c", 0},
        {"odaikoCrushFade", 250, "abc", 250},
        {"odaikoCrushFade", 250, "off", 0},
        {"reverbGate", 350, "Off", 0},
        {"reverbGate", 350, "none", 350},
        {"odaikoSkin", 45, "%", 45},
        {"odaikoSpread", 20, "12,5 ms", 12.5f},
    };
    for (const auto& c : cases)
    {
        auto& p = host.param(c.id);
        // Must come before the text is read, because unreadable text is answered with the
        // parameter's current value. Only the returned value is checked; the parameter itself
        // stays at the starting value.
        p.setValueNotifyingHost(p.convertTo0to1(c.before));
        // The tolerance stays below the 0.1 step of odaikoSpread, so landing one step away from
        // 12.5 would still fail.
        EXPECT_NEAR(p.convertFrom0to1(p.getValueForText(c.text)), c.after, 0.051f)
            << c.id << " from " << c.before << " given \"" << c.text << "\"";
    }
}

// Every text a float parameter shows reads back to a value that shows the same text, so a host
// that round-trips a value through its text keeps it.
TEST_F(ParameterLayoutTest, EveryShownTextReadsBackToItself)
{
    const test::DecimalCommaLocale comma;
    ASSERT_TRUE(comma.failure().isEmpty()) << comma.failure();
    int checked = 0;
    for (auto* parameter : host.getParameters())
    {
        // Switches and choices show words or list entries rather than formatted numbers, so only
        // float parameters are read back here.
        if (dynamic_cast<juce::AudioParameterFloat*>(parameter) == nullptr)
            continue;
        const auto& p = dynamic_cast<juce::RangedAudioParameter&>(*parameter);
        // These are positions on the 0 to 1 scale, not values in units: both ends, three points
        // between and the default. The default counts as a sixth check even where it coincides
        // with another.
        for (const float v : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f, p.getDefaultValue()})
        {
            const auto text = p.getText(v, 64);
            EXPECT_FALSE(text.containsChar(',')) << p.paramID << ": " << text;
            // Texts are compared rather than values because showing a value rounds it. With two
            // decimals in seconds, 1504 ms shows as "1.50 s", reads back as 1500 ms and shows
            // "1.50 s" again, which is what a host needs.
            EXPECT_EQ(p.getText(p.getValueForText(text), 64), text) << p.paramID;
            ++checked;
        }
    }
    // Guards against a loop that silently skips parameters. With the table's 172 entries, less 50
    // switches and 7 choices, 115 float parameters remain, giving 690 checks.
    EXPECT_EQ(checked, 6 * (numParameters - 50 - 7)); // all but the switches and choices
}

// A host may write any normalised value to a switch (an automation ramp across it, say); the
// switch acts on it as on or off and reports exactly that, also after a restore that finds the
// switch already in the restored state.
TEST_F(ParameterLayoutTest, SwitchesReportExactlyZeroOrOne)
{
    int switches = 0;
    for (auto* p : host.getParameters())
    {
        const auto* sw = dynamic_cast<juce::AudioParameterBool*>(p);
        if (sw == nullptr)
            continue;
        ++switches;
        const auto id = sw->paramID;
        // 0.76 is on the "on" side but is not 1, so a switch that kept the raw number would be
        // caught here. The parameter, its bool and the tree's raw value must all agree.
        p->setValueNotifyingHost(0.76f);
        EXPECT_EQ(p->getValue(), 1.0f) << id;
        EXPECT_TRUE(sw->get()) << id;
        EXPECT_EQ(host.tree.getRawParameterValue(id)->load(), 1.0f) << id;
        const auto saved = host.tree.copyState();

        // The switch stays on, so the restore has no on/off change to make. It must still report
        // exactly 1, not the 0.9 just written.
        p->setValueNotifyingHost(0.9f);
        // A ValueTree is a shared reference and replaceState adopts the one it is given. Without
        // the copy, later parameter changes would be written into saved, and the second restore
        // would no longer bring back "on".
        host.tree.replaceState(saved.createCopy());
        EXPECT_EQ(p->getValue(), 1.0f) << id;

        // Now the switch really goes off, so the restore that follows has to turn it on again.
        p->setValueNotifyingHost(0.2f);
        EXPECT_EQ(p->getValue(), 0.0f) << id;
        EXPECT_EQ(host.tree.getRawParameterValue(id)->load(), 0.0f) << id;
        host.tree.replaceState(saved.createCopy());
        EXPECT_EQ(p->getValue(), 1.0f) << id;
        EXPECT_EQ(p->getText(p->getValue(), 8), "On") << id;
    }
    // Eight sounds with six switches each (four LivX, Mute and OwnOut) make 48; swellReverse and
    // reverbOwnOut bring it to 50. Adding a switch means changing this number and the one in the
    // read-back test.
    EXPECT_EQ(switches, 50);
}

TEST_F(ParameterLayoutTest, RangesStepsAndDefaults)
{
    auto* spread = dynamic_cast<juce::AudioParameterFloat*>(&host.param("odaikoSpread"));
    ASSERT_NE(spread, nullptr);
    EXPECT_FLOAT_EQ(spread->range.interval, 0.1f);
    EXPECT_FLOAT_EQ(spread->get(), 20.0f);

    auto* body = dynamic_cast<juce::AudioParameterFloat*>(&host.param("odaikoBody"));
    EXPECT_FLOAT_EQ(body->range.interval, 1.0f);
    // A skew below 1 gives the low end of the range more of the knob's travel. Changing it moves
    // where a stored 0 to 1 position lands, even with the same limits.
    EXPECT_FLOAT_EQ(body->range.skew, 0.4f);
    // The reference form of dynamic_cast throws on a wrong type, so the test fails there without a
    // separate null check.
    EXPECT_FLOAT_EQ(
        dynamic_cast<juce::AudioParameterFloat&>(host.param("impactDrop")).range.interval, 0.5f);
    EXPECT_FLOAT_EQ(dynamic_cast<juce::AudioParameterFloat&>(host.param("nagadoPan")).get(),
                    -15.0f);
    EXPECT_FLOAT_EQ(dynamic_cast<juce::AudioParameterFloat&>(host.param("ensembleDistance")).get(),
                    35.0f);

    auto* length = dynamic_cast<juce::AudioParameterChoice*>(&host.param("swellLength"));
    ASSERT_NE(length, nullptr);
    // Index 2 is the default listed for swellLength in the table above, and the next line ties it
    // to its name. Inserting a choice before "1 bar" would shift what that index means.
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
        // The joined id is a temporary String, and its raw pointer is valid only until the full
        // expression ends. Keep the call to host.param inside that expression rather than storing
        // the pointer.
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
