/*
 * Builds the plug-in's host parameters from the sound catalogue. For each sound in turn the
 * controls it declares come first, then the block shared by every sound, and the globals follow at
 * the end; all are appended to one vector that is finally moved into the JUCE layout. A control's
 * format picks its range, step and texts, and float controls then go through one function that
 * chooses the parameter class by the range's skew. The order of the appends is the order hosts
 * see, and the edit history finds parameters by that index, so moving a call renumbers them.
 */
#include "kit/ParameterLayout.h"

#include "kit/ParameterIds.h"
#include "kit/SoundCatalogue.h"
#include "kit/SteppedParameter.h"
#include "kit/SwitchParameter.h"
#include "kit/ValueText.h"

namespace sorrelin
{
namespace
{

using Params = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

/** How a float parameter shows its value and reads back what a host or a user types. */
struct Texts
{
    std::function<juce::String(float, int)> show;
    std::function<float(const juce::String&)> read = valuetext::readGeneric;
};

// The 1 is JUCE's version hint, which Audio Unit builds use to order parameters; one added in a
// later release needs a higher hint to keep the existing order there.
juce::ParameterID pid(ParamId id)
{
    return juce::ParameterID{id, 1};
}

// The lambda keeps its own copies of the decimals and the unit, because the parameter calls it
// long after this function has returned. With 1 and "dB", -2 shows as "-2.0 dB".
Texts genericText(int decimals, juce::String unit)
{
    return {[decimals, unit](float v, int) { return valuetext::generic(v, decimals, unit); }};
}

void addFloat(Params& out, ParamId id, const juce::String& name, juce::NormalisableRange<float> r,
              float defaultValue, const juce::String& unit, Texts texts)
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel(unit)
                          .withStringFromValueFunction(std::move(texts.show))
                          .withValueFromStringFunction(std::move(texts.read));
    // A host spaces a VST3 parameter's steps evenly over its normalised range, which on a skewed
    // range (Tune, decays) would skip some of the plug-in's values and repeat others: those
    // stay continuous to hosts, and the plug-in snaps what it gets to its steps.
    if (r.skew != 1.0f)
        out.push_back(std::make_unique<juce::AudioParameterFloat>(pid(id), name, r, defaultValue,
                                                                  attributes));
    else
        out.push_back(
            std::make_unique<SteppedParameter>(pid(id), name, r, defaultValue, attributes));
}

void addSwitch(Params& out, ParamId id, const juce::String& name, bool on)
{
    out.push_back(std::make_unique<SwitchParameter>(pid(id), name, on));
}

// Works in 0 to 100, not in fractions. Steps of 1 without skew make it a stepped parameter of 101
// values.
void addPercent(Params& out, ParamId id, const juce::String& name, float defaultValue)
{
    addFloat(out, id, name, {0, 100, 1, 1}, defaultValue, "%", genericText(0, "%"));
}

void addOwnControl(Params& out, int s, const SoundDef& sound, const ControlDef& c)
{
    const auto id = makeParameterId(s, c.control);
    const auto name = sound.name + " " + c.label;
    switch (c.format)
    {
    case ControlFormat::Hertz:
        addFloat(out, id, name, {c.minimum, c.maximum, 1, c.skew}, c.defaultValue, "Hz",
                 {[](float v, int) { return valuetext::hertz(v); }, valuetext::readHertz});
        break;
    case ControlFormat::Semitones:
        addFloat(out, id, name, {c.minimum, c.maximum, 0.5f, 1}, c.defaultValue, "st",
                 genericText(1, "st"));
        break;
    case ControlFormat::Milliseconds:
    {
        // A range that starts low needs tenths: a minimum of 5 gives steps of 0.1 and shows "5.0
        // ms", a minimum of 20 gives whole milliseconds and "20 ms".
        const bool fine = c.minimum < 10.0f;
        addFloat(out, id, name, {c.minimum, c.maximum, fine ? 0.1f : 1.0f, c.skew}, c.defaultValue,
                 "ms", genericText(fine ? 1 : 0, "ms"));
        break;
    }
    case ControlFormat::Percent:
        addPercent(out, id, name, c.defaultValue);
        break;
    case ControlFormat::Count:
        addFloat(out, id, name, {c.minimum, c.maximum, 1, 1}, c.defaultValue, {},
                 genericText(0, {}));
        break;
    case ControlFormat::Choice:
        // The default is an index into the choices, stored as a float. Any choice control other
        // than Roll gets the length list, so a new kind of choice needs a branch of its own here.
        out.push_back(std::make_unique<juce::AudioParameterChoice>(
            pid(id), name, c.control == ControlId::Roll ? rollChoices() : lengthChoices(),
            static_cast<int>(c.defaultValue)));
        break;
    case ControlFormat::Switch:
        addSwitch(out, id, name, c.defaultValue > 0.5f);
        break;
    }
}

// The catalogue holds these defaults as fractions, so they are scaled by 100 to match the percent
// ranges: a drive of 0.25 becomes 25. Level is already in dB and goes in unscaled.
void addSharedControls(Params& out, int s, const SoundDef& sound)
{
    const auto& n = sound.name;
    addPercent(out, makeParameterId(s, ControlId::Drive), n + " Drive", 100 * sound.drive);
    addPercent(out, makeParameterId(s, ControlId::Crush), n + " Crush", 100 * sound.crush);
    // The skew of 0.4 gives short fades more of the knob's travel: halfway round is 4000 *
    // 0.5^2.5, about 707 ms. The default of 0 shows as "Off".
    addFloat(out, makeParameterId(s, ControlId::CrushFade), n + " Crush Fade", {0, 4000, 1, 0.4f},
             0, "ms",
             {[](float v, int) { return valuetext::crushFade(v); }, valuetext::readCrushFade});
    addPercent(out, makeParameterId(s, ControlId::Distance), n + " Distance", 100 * sound.distance);
    addFloat(out, makeParameterId(s, ControlId::Level), n + " Level", {-24, 6, 0.1f, 1},
             sound.level, "dB", genericText(1, "dB"));
    // A catalogue pan of -0.3 becomes -30 and shows as "L30".
    addFloat(out, makeParameterId(s, ControlId::Pan), n + " Pan", {-100, 100, 1, 1},
             100 * sound.pan, {},
             {[](float v, int) { return valuetext::pan(v); }, valuetext::readPan});
    addPercent(out, makeParameterId(s, ControlId::Space), n + " Space", 100 * sound.space);
    addPercent(out, makeParameterId(s, ControlId::Living), n + " Living", 100 * sound.living);
    // These switches have no ControlId, so their ids are built from a text suffix instead.
    addSwitch(out, makeSoundParameterId(s, "LivPitch"), n + " Living: Pitch", true);
    addSwitch(out, makeSoundParameterId(s, "LivTone"), n + " Living: Tone", true);
    addSwitch(out, makeSoundParameterId(s, "LivEnv"), n + " Living: Envelope", true);
    addSwitch(out, makeSoundParameterId(s, "LivTiming"), n + " Living: Timing", true);
    addSwitch(out, makeSoundParameterId(s, "Mute"), n + " Mute", false);
    addSwitch(out, makeSoundParameterId(s, "OwnOut"), n + " Own Output", false);
}

// Global ids carry no sound prefix, so they are interned directly.
void addGlobals(Params& out)
{
    addPercent(out, internId("reverbSize"), "Reverb Size", 75);
    addFloat(out, internId("reverbGate"), "Reverb Gate", {0, 600, 1, 1}, 0, "ms",
             {[](float v, int) { return valuetext::gate(v); }});
    addPercent(out, internId("reverbReturn"), "Reverb Return", 60);
    addPercent(out, internId("velocity"), "Velocity", 70);
    addFloat(out, internId("output"), "Output", {-24, 6, 0.1f, 1}, 0, "dB", genericText(1, "dB"));
    addSwitch(out, internId("reverbOwnOut"), "Reverb Own Output", false);
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Params params;
    const auto& sounds = getSoundCatalogue();
    // The index goes into makeParameterId along with the sound, so both must come from the same
    // catalogue position.
    for (int s = 0; s < static_cast<int>(sounds.size()); ++s)
    {
        const auto& sound = sounds[static_cast<std::size_t>(s)];
        for (const auto& c : sound.controls)
            addOwnControl(params, s, sound, c);
        addSharedControls(params, s, sound);
    }
    addGlobals(params);
    // Move iterators, since the vector holds unique_ptrs, which cannot be copied.
    return {std::make_move_iterator(params.begin()), std::make_move_iterator(params.end())};
}

} // namespace sorrelin
