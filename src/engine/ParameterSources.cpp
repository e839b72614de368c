#include "engine/ParameterSources.h"

#include "kit/ParameterIds.h"
#include "kit/SoundCatalogue.h"

namespace sorrelin
{
namespace
{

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
    return source == nullptr || source->load(std::memory_order_relaxed) > 0.5f;
}

} // namespace

bool engineHoldsAsFraction(int sound, ControlId control)
{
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

SoundValues defaultSoundValues(int sound)
{
    const auto& def = soundAt(sound);
    SoundValues v;
    for (const auto& control : def.controls)
        v[control.control] = control.format == ControlFormat::Percent
                                 ? control.defaultValue / 100.0f
                                 : control.defaultValue;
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
    for (int s = 0; s < numSounds; ++s)
    {
        auto& sound = sounds[static_cast<std::size_t>(s)];
        for (int i = 0; i < numControlIds; ++i)
        {
            const auto index = static_cast<std::size_t>(i);
            sound.values[index] = lookUp(makeParameterId(s, controlAt(i)));
            sound.isPercent[index] = engineHoldsAsFraction(s, controlAt(i));
        }
        constexpr std::array<std::string_view, 4> toggleNames{"LivPitch", "LivTone", "LivEnv",
                                                              "LivTiming"};
        for (std::size_t t = 0; t < toggleNames.size(); ++t)
            sound.toggles[t] = lookUp(makeSoundParameterId(s, toggleNames[t]));
    }
    reverbSize = lookUp(internId("reverbSize"));
    reverbGate = lookUp(internId("reverbGate"));
    reverbReturn = lookUp(internId("reverbReturn"));
    velocity = lookUp(internId("velocity"));
    bound = true;
}

void ParameterSources::read(std::array<SoundValues, numSounds>& values, GlobalValues& globals) const
{
    for (std::size_t s = 0; s < values.size(); ++s)
    {
        const auto& sources = sounds[s];
        auto& v = values[s];
        for (std::size_t i = 0; i < sources.values.size(); ++i)
        {
            if (sources.values[i] == nullptr)
                continue;
            const float raw = sources.values[i]->load(std::memory_order_relaxed);
            v.value[i] = sources.isPercent[i] ? raw / 100.0f : raw;
        }
        v.livPitch = readToggle(sources.toggles[0]);
        v.livTone = readToggle(sources.toggles[1]);
        v.livEnv = readToggle(sources.toggles[2]);
        v.livTiming = readToggle(sources.toggles[3]);
    }
    readInto(reverbSize, globals.reverbSize, 100.0f);
    readInto(reverbGate, globals.reverbGateMs, 1.0f);
    readInto(reverbReturn, globals.reverbReturn, 100.0f);
    readInto(velocity, globals.velocitySensitivity, 100.0f);
}

} // namespace sorrelin
