#include "engine/ImpactModel.h"

#include <cmath>

namespace sorrelin
{
namespace
{

constexpr std::array<float, 4> metalFrequencies{1130.0f, 1720.0f, 2390.0f, 3110.0f};

} // namespace

void setupImpactVoice(Voice& v, const HitSetup& hit, RandomGenerator& random)
{
    const auto& values = hit.values;
    const float sr = hit.sampleRate;
    const float brightness = std::clamp(values[ControlId::Tone] + 0.3f * hit.tone, 0.0f, 1.0f);
    const float seconds = values[ControlId::Body] * 0.001f * hit.envelope;

    const float endHz = 38.0f * std::pow(2.0f, hit.pitch / 12.0f);
    const float startHz =
        std::min(endHz * std::pow(2.0f, values[ControlId::Drop] / 12.0f), 0.45f * sr);
    v.glideEnd = endHz / sr;
    v.glideStart = startHz / sr;
    v.glideSamples = std::max(values[ControlId::DropTime] * 0.001f * sr, 1.0f);
    v.subAmount = values[ControlId::Sub];
    v.level[0] = 1.0f;
    v.decay[0] = decayFactor(seconds, sr);

    v.partialCount = 5;
    const float metalShift = std::pow(2.0f, (brightness - 0.5f) * 0.5f + 0.3f * hit.tone);
    for (std::size_t j = 1; j <= metalFrequencies.size(); ++j)
    {
        const float frequency = metalFrequencies[j - 1] * metalShift;
        v.increment[j] = frequency / sr;
        v.amplitude[j] = frequency < 0.45f * sr ? 0.3f * values[ControlId::Metal] : 0.0f;
        v.level[j] = 1.0f;
        v.decay[j] = decayFactor(seconds / (0.15f * static_cast<float>(j) + 1.0f), sr);
        v.phase[j] = random.next(); // each hit's metal starts at its own phases
    }
    v.audiblePartials = v.partialCount;

    v.noiseAmount = 1.4f * values[ControlId::Crack] * hit.brightness;
    v.noiseLevel = 1.0f;
    v.noiseDecay = decayFactor(0.09, sr);
    const float crackCentre =
        std::max(std::min(900.0f * std::pow(2.0f, 2.0f * brightness), 0.4f * sr), 10.0f);
    configureSvf(v.filter1, crackCentre, sr, 1.6666666f);

    v.rumbleAmount = 0.4f * values[ControlId::Sub];
    v.rumbleLevel = 1.0f;
    v.rumbleDecay = decayFactor(0.3f * seconds + 0.4f, sr);
    configureSvf(v.filter2, std::min(0.45f * sr, 150.0f), sr, 1.0f / 0.707f);
}

} // namespace sorrelin
