/*
 * Assembles the kit's description: pads, control pages, factory notes, presets and the functions
 * that make its parameters and engine. getKitDescriptor() builds it on first use from the sound
 * catalogue, whose order sets the sound index s that runs through pads, pages and parameter ids.
 * buildSoundPage() puts a sound's own controls above the sections that all sounds share. Building
 * also fills the intern pool, so the finished descriptor holds plain pointers into it.
 */
#include "kit/KitDescriptor.h"

#include "engine/SorrelinEngine.h"
#include "kit/ParameterLayout.h"
#include "kit/SoundCatalogue.h"

namespace sorrelin
{
namespace
{

// The five numeric formats fall through to a slider, as would a format added later.
ControlKind kindForFormat(ControlFormat format)
{
    switch (format)
    {
    case ControlFormat::Choice:
        return ControlKind::Choice;
    case ControlFormat::Switch:
        return ControlKind::Toggle;
    default:
        return ControlKind::Slider;
    }
}

ControlDefinition slider(int s, ControlId id, const char* label, const char* tooltip)
{
    return {ControlKind::Slider, makeParameterId(s, id), label, tooltip, {}};
}

std::vector<PageSection> sharedSections(int s)
{
    PageSection character{
        "CHARACTER",
        {slider(s, ControlId::Drive, "Drive", "Saturation: warmer, then louder and grittier"),
         slider(s, ControlId::Crush, "Crush",
                "Bitcrusher: lower sample rate and bit depth for a broken, "
                "digital edge"),
         slider(s, ControlId::CrushFade, "Crush Fade",
                "Each hit starts clean and the crush fades in to the Crush level "
                "over this time. Off = full crush from the start. A held roll "
                "fades in once, from its first stroke"),
         slider(s, ControlId::Distance, "Distance",
                "Close and punchy (down) through to far away, darker and roomier "
                "(up)")}};
    PageSection output{"OUTPUT",
                       {slider(s, ControlId::Level, "Level", "Level"),
                        slider(s, ControlId::Pan, "Pan", "Left / right"),
                        slider(s, ControlId::Space, "Space", "Send to the reverb")}};

    // The one control with targets. Its four suffixes must match those in addSharedControls() and
    // internEngineIds(): a misspelt id raises no error, it is just interned as a new text.
    ControlDefinition living{
        ControlKind::SliderWithTargets,
        makeParameterId(s, ControlId::Living),
        "Living",
        "Small random changes on every hit (and every roll stroke)",
        {{makeSoundParameterId(s, "LivPitch"), "Pitch"},
         {makeSoundParameterId(s, "LivTone"), "Tone"},
         {makeSoundParameterId(s, "LivEnv"), "Envelope (length)"},
         {makeSoundParameterId(s, "LivTiming"), "Timing (players and rolls)"}}};
    return {character, output, PageSection{"LIVING", {living}}};
}

// Every id an engine binds is interned here, while the descriptor is built, so that binding
// later only finds texts already in the pool.
void internEngineIds()
{
    for (int s = 0; s < numSounds; ++s)
    {
        // All 27 names are interned for each sound, even those it has no control for, such as
        // "odaikoSub". With the six suffixes and six globals that makes 8 * 33 + 6 = 270 texts.
        for (int c = 0; c < numControlIds; ++c)
            makeParameterId(s, controlAt(c));
        for (const auto* suffix : {"LivPitch", "LivTone", "LivEnv", "LivTiming", "Mute", "OwnOut"})
            makeSoundParameterId(s, suffix);
    }
    for (const auto* id :
         {"reverbSize", "reverbGate", "reverbReturn", "velocity", "output", "reverbOwnOut"})
        internId(id);
}

std::vector<DefaultNoteEntry> factoryNoteMap(const SoundCatalogue& sounds)
{
    std::vector<DefaultNoteEntry> notes;
    for (int s = 0; s < static_cast<int>(sounds.size()); ++s)
        notes.push_back({sounds[static_cast<std::size_t>(s)].defaultNote, s, 0, 0});
    // Notes 24 to 35 go to pad 0, transposed by 0 to 11 semitones, so note 31 is 7 up. They end
    // just below 36, the lowest default note.
    for (int note = 24; note <= 35; ++note)
        notes.push_back({note, 0, 0, note - 24});
    // The same for pad 1 over two octaves: note 72 gives 12 semitones. Default notes stop at 48,
    // so no note is entered twice.
    for (int note = 60; note <= 84; ++note)
        notes.push_back({note, 1, 0, note - 60});
    return notes;
}

KitDescriptor buildDescriptor()
{
    const auto& sounds = getSoundCatalogue();
    KitDescriptor d;
    d.productName = "Vellmark Sorrelin";
    d.presetExtension = ".vlsor";
    d.soundNoun = "drum";

    for (int s = 0; s < static_cast<int>(sounds.size()); ++s)
    {
        const auto& sound = sounds[static_cast<std::size_t>(s)];
        d.pads.push_back({sound.name, sound.colour, sound.defaultNote,
                          makeSoundParameterId(s, "Mute"), makeSoundParameterId(s, "OwnOut"), s});
        d.pages.push_back({buildSoundPage(s), sound.colour});
    }
    d.defaultNotes = factoryNoteMap(sounds);
    internEngineIds();

    // Kept as a function because a layout owns its parameters and can't be copied; each call makes
    // a new one.
    d.parameterLayout = [] { return createParameterLayout(); };
    d.engineFactory = [](std::int64_t seed) { return createSorrelinEngine(seed); };
    d.factoryPresets = buildFactoryPresets();
    d.factoryVersion = 3;
    d.padColumns = 4;
    d.tailSeconds = 8.0;
    return d;
}

} // namespace

// The index isn't checked here and must lie within the catalogue.
PageDefinition buildSoundPage(int s)
{
    const auto& sound = getSoundCatalogue()[static_cast<std::size_t>(s)];
    PageSection own{sound.name.toUpperCase(), {}};
    for (const auto& c : sound.controls)
        own.controls.push_back(
            {kindForFormat(c.format), makeParameterId(s, c.control), c.label, c.tooltip, {}});

    PageDefinition page;
    page.rows.push_back({own});
    page.rows.push_back(sharedSections(s));
    return page;
}

const KitDescriptor& getKitDescriptor()
{
    // Built once by the first caller, even if several threads arrive together; that call bears the
    // cost of the interning and of building the presets.
    static const KitDescriptor descriptor = buildDescriptor();
    return descriptor;
}

} // namespace sorrelin
