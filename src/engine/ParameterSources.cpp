/*
 * Turns raw parameter values from the plugin's parameter tree into the units the engine works in.
 * bind looks up the atomics by id once and packs the per-sound controls it finds into consecutive
 * slots, each with a destination and a divisor. read then compares those slots, four at a time,
 * with the raw values last converted and hands the changed ones to convert. Toggles and globals
 * skip that comparison and are loaded on every read. Since an unchanged control is not written
 * again, read must be given the same values array from call to call.
 */
#include "engine/ParameterSources.h"

#include "kit/ParameterIds.h"
#include "kit/SoundCatalogue.h"
#include "simd/Simd.h"

#include <limits>

namespace sorrelin
{
namespace
{

// What the slots past the last bound value read.
const std::atomic<float> constantZero{0.0f};

const SoundDef& soundAt(int sound)
{
    return getSoundCatalogue()[static_cast<std::size_t>(sound)];
}

void readInto(std::atomic<float>* source, float& target, float divisor)
{
    if (source != nullptr)
        target = source->load(std::memory_order_relaxed) / divisor;
}

bool readToggle(std::atomic<float>* source)
{
    // A toggle the tree lacks counts as on, while a value of exactly 0.5 counts as off.
    return source == nullptr || source->load(std::memory_order_relaxed) > 0.5f;
}

/** Whether the engine holds this control of this sound as a fraction of its percent value. */
bool engineHoldsAsFraction(int sound, ControlId control)
{
    // The format in the sound's own control list decides first, so a Drive listed there as
    // something other than Percent is not divided. The switch covers only controls the sound does
    // not list.
    if (const auto* def = soundAt(sound).findControl(control))
        return def->format == ControlFormat::Percent;
    switch (control)
    {
    case ControlId::Drive:
    case ControlId::Crush:
    case ControlId::Distance:
    case ControlId::Pan:
    case ControlId::Space:
    case ControlId::Living:
        return true;
    default:
        return false;
    }
}

} // namespace

SoundValues defaultSoundValues(int sound)
{
    const auto& def = soundAt(sound);
    SoundValues v;
    for (const auto& control : def.controls)
        v[control.control] = control.format == ControlFormat::Percent
                                 ? control.defaultValue / 100.0f
                                 : control.defaultValue;
    // These seven are taken undivided from the sound's definition and written last, so they win
    // over an entry for the same control in the list above.
    v[ControlId::Drive] = def.drive;
    v[ControlId::Crush] = def.crush;
    v[ControlId::Distance] = def.distance;
    v[ControlId::Level] = def.level;
    v[ControlId::Pan] = def.pan;
    v[ControlId::Space] = def.space;
    v[ControlId::Living] = def.living;
    return v;
}

void ParameterSources::bind(juce::AudioProcessorValueTreeState& tree)
{
    auto lookUp = [&tree](ParamId id) { return tree.getRawParameterValue(id); };
    boundValues = 0;
    // With a zero source and a zero lastRaw, the spare slots of the last register compare equal
    // and never cause a conversion.
    sources.fill(&constantZero);
    lastRaw.fill(0.0f);
    for (int s = 0; s < numSounds; ++s)
    {
        for (int i = 0; i < numControlIds; ++i)
        {
            auto* source = lookUp(makeParameterId(s, controlAt(i)));
            if (source == nullptr)
                continue; // the value keeps what it holds
            // Only found parameters take a slot, so there are no gaps: if the second lookup fails,
            // the third parameter lands in slot 1.
            const auto b = static_cast<std::size_t>(boundValues++);
            sources[b] = source;
            targets[b] = {static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(i),
                          engineHoldsAsFraction(s, controlAt(i)) ? 100.0f : 1.0f};
            // Not a number, so that the first read converts it.
            lastRaw[b] = std::numeric_limits<float>::quiet_NaN();
        }
        constexpr std::array<std::string_view, 4> toggleNames{"LivPitch", "LivTone", "LivEnv",
                                                              "LivTiming"};
        // The position in toggleNames is the index read uses, so the two orders must change
        // together.
        for (std::size_t t = 0; t < toggleNames.size(); ++t)
            toggles[static_cast<std::size_t>(s)][t] =
                lookUp(makeSoundParameterId(s, toggleNames[t]));
    }
    reverbSize = lookUp(internId("reverbSize"));
    reverbGate = lookUp(internId("reverbGate"));
    reverbReturn = lookUp(internId("reverbReturn"));
    velocity = lookUp(internId("velocity"));
    bound = true;
}

void ParameterSources::convert(std::size_t b, float raw, std::array<SoundValues, numSounds>& values)
{
    // Remembers the undivided value, since read compares raw with raw: 75 with divisor 100 is kept
    // here as 75 and stored below as 0.75.
    lastRaw[b] = raw;
    const auto& target = targets[b];
    values[target.sound].value[target.control] = raw / target.divisor;
}

void ParameterSources::read(std::array<SoundValues, numSounds>& values, GlobalValues& globals)
{
    // Each source is read once; a register of them is compared with what was last converted,
    // and only the ones that moved are converted again. The register is built from the
    // values as they are read, never through memory, which would stall its load.
    using simd::floats;
    static_assert(lanes == simd::floatLanes);
    const auto used = static_cast<std::size_t>(boundValues);
    for (std::size_t first = 0; first < used; first += lanes)
    {
        // With 6 bound values the second step loads slots 4 to 7, the last two from constantZero,
        // so no pointer needs a null check.
        const auto* const* from = sources.data() + first;
        const floats raw{
            from[0]->load(std::memory_order_relaxed), from[1]->load(std::memory_order_relaxed),
            from[2]->load(std::memory_order_relaxed), from[3]->load(std::memory_order_relaxed)};
        if (!xsimd::any(raw != floats::load_aligned(lastRaw.data() + first)))
            continue;
        alignas(16) std::array<float, lanes> lanesOf{};
        raw.store_aligned(lanesOf.data());
        for (std::size_t k = 0; k < lanes && first + k < used; ++k)
            if (!(lanesOf[k] == lastRaw[first + k]))
                convert(first + k, lanesOf[k], values);
    }
    for (std::size_t s = 0; s < values.size(); ++s)
    {
        auto& v = values[s];
        v.livPitch = readToggle(toggles[s][0]);
        v.livTone = readToggle(toggles[s][1]);
        v.livEnv = readToggle(toggles[s][2]);
        v.livTiming = readToggle(toggles[s][3]);
    }
    readInto(reverbSize, globals.reverbSize, 100.0f);
    readInto(reverbGate, globals.reverbGateMs, 1.0f);
    readInto(reverbReturn, globals.reverbReturn, 100.0f);
    readInto(velocity, globals.velocitySensitivity, 100.0f);
}

} // namespace sorrelin
