#include "engine/SwellModel.h"

namespace sorrelin
{

int swellBeats(float lengthChoice)
{
    constexpr std::array<int, 5> beats{1, 2, 4, 8, 16};
    return beats[static_cast<std::size_t>(std::clamp(roundHalfEven(lengthChoice), 0, 4))];
}

void setupSwellVoice(Voice& v, const HitSetup& hit)
{
    const auto& values = hit.values;
    const float sr = hit.sampleRate;

    const double samplesPerBeat = 60.0 / hit.tempo * static_cast<double>(sr);
    v.riseSamples =
        std::max(1, static_cast<int>(samplesPerBeat * swellBeats(values[ControlId::Length])));
    // 1 is an even rise; higher values hold back and rush at the end.
    v.riseCurve = 1.0f + 5.0f * values[ControlId::Rise];
    v.riseCutoff = std::min(
        (1500.0f + 9000.0f * values[ControlId::Tone]) * std::pow(2.0f, 0.4f * hit.tone), 0.4f * sr);

    v.riserAmount = 0.5f * values[ControlId::Riser];
    v.riserStartHz = 110.0f * std::pow(2.0f, hit.pitch / 12.0f);
    v.riserEndHz = 4.0f * v.riserStartHz;

    v.hitAmount = values[ControlId::Hit];
    v.glideStart = 90.0f / sr;
    v.glideEnd = 42.0f / sr;
    v.glideSamples = 0.15f * sr;
    v.level[0] = 1.0f;
    v.decay[0] = decayFactor(1.6f * hit.envelope, sr);
    v.noiseLevel = 1.0f;
    v.noiseDecay = decayFactor(0.12, sr);
    setSvf(v.filter1, std::min(0.4f * sr, 1800.0f), sr, 0.6f);

    v.reverse = values[ControlId::Reverse] > 0.5f;
}

} // namespace sorrelin
