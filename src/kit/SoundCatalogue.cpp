/*
 * Defines the kit's sounds as a table of ids, names, notes, models, control ranges and defaults.
 * buildCatalogue() makes each entry with makeSound(), from a control list that suits the sound's
 * model and a set of shared defaults. getSoundCatalogue() builds the table once and returns the
 * same object from then on. A sound's place in the table is the index that parameters, pads and
 * notes use, so the order matters as much as the contents.
 */
#include "kit/SoundCatalogue.h"

namespace sorrelin
{
namespace
{

constexpr auto playersTip = "How many drummers play each hit: more is a bigger, looser ensemble";
constexpr auto spreadTip = "How far apart in time the players hit";
constexpr auto rollTip = "Hold the note for a tempo-synced roll that swells in. Build speeds up "
                         "from 1/8 to 1/32 over 2 bars";

// Filled by position, so reordering the fields would change every drum. {60, 200, 92, 50, 55,
// 1100, 5, 35} means 60 to 200 Hz starting at 92, skin 50, stick 55, body 1100 ms, five players
// and a spread of 35 ms.
struct DrumSettings
{
    float tuneMin, tuneMax, tune, skin, stick, body, players, spread;
};

// Each row gives control, label, minimum, maximum, default, skew, format and tooltip. The drums
// differ in their Tune range and their defaults; the other ranges are common to them. Body's skew
// of 0.4 puts mid-travel at 150 + 4850 * 0.177, about 1007 ms.
std::vector<ControlDef> drumControls(const DrumSettings& d)
{
    using F = ControlFormat;
    return {
        {ControlId::Tune, "Tune", d.tuneMin, d.tuneMax, d.tune, 0.5f, F::Hertz, "The drum's pitch"},
        {ControlId::Skin, "Skin", 0, 100, d.skin, 1, F::Percent,
         "Loose and deep (down) through to tight and ringing (up)"},
        {ControlId::Stick, "Stick", 0, 100, d.stick, 1, F::Percent,
         "Soft felt beater (down) through to a hard wooden stick (up)"},
        {ControlId::Body, "Body", 150, 5000, d.body, 0.4f, F::Milliseconds,
         "How long the drum rings"},
        {ControlId::Players, "Players", 1, 6, d.players, 1, F::Count, playersTip},
        {ControlId::Spread, "Spread", 0, 80, d.spread, 1, F::Milliseconds, spreadTip},
        {ControlId::Roll, "Roll", 0, 4, 0, 1, F::Choice, rollTip},
    };
}

// Takes no settings, as a single sound uses this list. Tune's skew of 0.5 puts mid-travel at 800 +
// 3200 * 0.25 = 1600 Hz, a little under the default of 1800.
std::vector<ControlDef> kachiControls()
{
    using F = ControlFormat;
    return {
        {ControlId::Tune, "Tune", 800, 4000, 1800, 0.5f, F::Hertz, "Pitch of the wooden click"},
        {ControlId::Decay, "Decay", 10, 250, 40, 0.5f, F::Milliseconds, "How long it rings"},
        {ControlId::Tone, "Tone", 0, 100, 40, 1, F::Percent,
         "Stick on rim (down) through to stick on stick (up)"},
        {ControlId::Players, "Players", 1, 6, 1, 1, F::Count, playersTip},
        {ControlId::Spread, "Spread", 0, 80, 10, 1, F::Milliseconds, spreadTip},
        {ControlId::Roll, "Roll", 0, 4, 0, 1, F::Choice, rollTip},
    };
}

// The control labelled "Decay" is ControlId::Body, so its parameter id is "impactBody", and
// findControl(ControlId::Decay) returns nullptr for this sound.
std::vector<ControlDef> impactControls()
{
    using F = ControlFormat;
    return {
        {ControlId::Sub, "Sub", 0, 100, 80, 1, F::Percent, "The deep boom"},
        {ControlId::Drop, "Drop", 0, 48, 24, 1, F::Semitones, "How far the boom falls in pitch"},
        {ControlId::DropTime, "Drop Time", 20, 1500, 250, 0.5f, F::Milliseconds,
         "How long the fall takes"},
        {ControlId::Crack, "Crack", 0, 100, 60, 1, F::Percent, "The sharp front of the hit"},
        {ControlId::Metal, "Metal", 0, 100, 35, 1, F::Percent, "A metallic ring on top"},
        {ControlId::Body, "Decay", 200, 8000, 2000, 0.4f, F::Milliseconds,
         "How long the boom and its rumble ring out (up to 8 s)"},
        {ControlId::Tone, "Tone", 0, 100, 50, 1, F::Percent, "Darker (down) or brighter (up)"},
    };
}

// For a Choice the maximum is the last index of its list, 4 for the five lengths, and the default
// 2 is "1 bar". For a Switch 0 and 1 stand for off and on.
std::vector<ControlDef> swellControls()
{
    using F = ControlFormat;
    return {
        {ControlId::Length, "Length", 0, 4, 2, 1, F::Choice,
         "How long the swell rises before it lands. Play the note this much before the hit"},
        {ControlId::Rise, "Rise", 0, 100, 60, 1, F::Percent,
         "Even rise (down) or holding back and rushing at the end (up)"},
        {ControlId::Tone, "Tone", 0, 100, 60, 1, F::Percent, "How bright it gets by the end"},
        {ControlId::Riser, "Riser", 0, 100, 40, 1, F::Percent, "A rising tone inside the noise"},
        {ControlId::Hit, "Hit", 0, 100, 70, 1, F::Percent,
         "The boom it lands on (0 = no hit, just the swell)"},
        {ControlId::Reverse, "Reverse", 0, 1, 0, 1, F::Switch,
         "Backwards: the boom hits straight away and the swell falls away over Length"},
    };
}

// Also filled by position: {0.3f, 0, 0, -3, 0, 0.5f, 0.15f} is drive 30 %, no crush, no distance,
// -3 dB, centred, space 50 % and living 15 %.
struct SharedDefaults
{
    float drive, crush, distance, level, pan, space, living;
};

SoundDef makeSound(const char* id, const char* name, std::uint32_t colour, int note,
                   SoundModel model, std::vector<ControlDef> controls, const SharedDefaults& s)
{
    SoundDef def;
    def.id = id;
    def.name = name;
    def.colour = colour;
    def.defaultNote = note;
    def.model = model;
    def.controls = std::move(controls);
    def.drive = s.drive;
    def.crush = s.crush;
    def.distance = s.distance;
    def.level = s.level;
    def.pan = s.pan;
    def.space = s.space;
    def.living = s.living;
    return def;
}

// The number of entries must equal numSounds, because internEngineIds() counts to numSounds while
// the pads and parameters follow the catalogue's size. The first text of each entry starts all of
// that sound's parameter ids, so changing it renames them all.
SoundCatalogue buildCatalogue()
{
    using M = SoundModel;
    SoundCatalogue c;
    c.push_back(makeSound("odaiko", "O-daiko", 0xFFE0453A, 36, M::Drum,
                          drumControls({35, 120, 58, 35, 45, 1600, 1, 20}),
                          {0.15f, 0, 0.3f, -2, 0, 0.4f, 0.2f}));
    c.push_back(makeSound("nagado", "Nagado", 0xFFFF7A45, 38, M::Drum,
                          drumControls({60, 250, 115, 55, 55, 800, 1, 15}),
                          {0.15f, 0, 0.2f, -3, -0.15f, 0.3f, 0.25f}));
    c.push_back(makeSound("okedo", "Okedo", 0xFFFFB03A, 40, M::Drum,
                          drumControls({100, 400, 185, 60, 50, 450, 1, 15}),
                          {0.1f, 0, 0.2f, -4, 0.2f, 0.3f, 0.25f}));
    c.push_back(makeSound("shime", "Shime", 0xFFFFE066, 41, M::Drum,
                          drumControls({220, 800, 420, 90, 70, 160, 1, 10}),
                          {0.1f, 0, 0.15f, -6, -0.25f, 0.2f, 0.3f}));
    c.push_back(makeSound("kachi", "Kachi", 0xFFC8B48C, 43, M::Kachi, kachiControls(),
                          {0, 0, 0.15f, -10, 0.3f, 0.2f, 0.3f}));
    c.push_back(makeSound("ensemble", "Ensemble", 0xFFD94F8C, 45, M::Drum,
                          drumControls({60, 200, 92, 50, 55, 1100, 5, 35}),
                          {0.2f, 0, 0.35f, -3, 0, 0.45f, 0.4f}));
    c.push_back(makeSound("impact", "Impact", 0xFF8C7BFF, 47, M::Impact, impactControls(),
                          {0.3f, 0, 0, -3, 0, 0.5f, 0.15f}));
    c.push_back(makeSound("swell", "Swell", 0xFF4FC3F7, 48, M::Swell, swellControls(),
                          {0, 0, 0.1f, -4, 0, 0.4f, 0}));
    return c;
}

} // namespace

// A linear search is enough, as no sound here has more than seven controls. The pointer leads into
// this object's own list and is valid only while that list stays unchanged.
const ControlDef* SoundDef::findControl(ControlId wanted) const
{
    for (const auto& c : controls)
        if (c.control == wanted)
            return &c;
    return nullptr;
}

const SoundCatalogue& getSoundCatalogue()
{
    static const SoundCatalogue catalogue = buildCatalogue();
    return catalogue;
}

const juce::StringArray& rollChoices()
{
    // The parameter's value is a position in this list: 0, the default in the control tables, must
    // stay "Off", and the tables' maximum of 4 must stay the last index.
    static const juce::StringArray choices{"Off", "1/8", "1/16", "1/32", "Build"};
    return choices;
}

const juce::StringArray& lengthChoices()
{
    static const juce::StringArray choices{"1 beat", "2 beats", "1 bar", "2 bars", "4 bars"};
    return choices;
}

} // namespace sorrelin
