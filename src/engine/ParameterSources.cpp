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
    boundValues = 0;
    for (int s = 0; s < numSounds; ++s)
    {
        for (int i = 0; i < numControlIds; ++i)
        {
            auto* source = lookUp(makeParameterId(s, controlAt(i)));
            if (source == nullptr)
                continue; // the value keeps what it holds
            bindings[static_cast<std::size_t>(boundValues++)] = {
                source, static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(i),
                engineHoldsAsFraction(s, controlAt(i)) ? 100.0f : 1.0f};
        }
        constexpr std::array<std::string_view, 4> toggleNames{"LivPitch", "LivTone", "LivEnv",
                                                              "LivTiming"};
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

void ParameterSources::read(std::array<SoundValues, numSounds>& values, GlobalValues& globals)
{
    for (int b = 0; b < boundValues; ++b)
    {
        auto& binding = bindings[static_cast<std::size_t>(b)];
        const float raw = binding.source->load(std::memory_order_relaxed);
        if (raw == binding.lastRaw)
            continue;
        binding.lastRaw = raw;
        values[binding.sound].value[binding.control] = raw / binding.divisor;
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
