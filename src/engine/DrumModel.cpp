/*
 * Works out the starting state of a drum or click hit and makes no sound itself. The control
 * values and the hit's own variations become phase increments, decay factors and filter settings
 * for one sample rate. drumVoice takes its partials from drumPartials and adds the pitch drop,
 * stick noise and rumble, while kachiVoice fills in two partials and a burst directly.
 * renderDrumVoice then advances the returned state block by block.
 */
#include "engine/DrumModel.h"

#include <cmath>

namespace sorrelin
{
namespace
{

// Ratios to the fundamental, matched by index with the weights below. The first weight goes
// unread, as partial 0 always gets amplitude 1 before normalising.
constexpr std::array<float, maxPartials> drumRatios{1.0f, 1.5f, 1.98f, 2.44f, 2.88f, 3.35f};
constexpr std::array<float, maxPartials> drumWeights{1.0f, 0.5f, 0.35f, 0.25f, 0.18f, 0.12f};

float semitoneRatio(float semitones)
{
    return std::pow(2.0f, semitones / 12.0f);
}

Partials drumPartials(const HitSetup& hit, float skin, float stick)
{
    const auto& values = hit.values;
    const float sr = hit.sampleRate;
    const float fundamental = values[ControlId::Tune] * semitoneRatio(hit.pitch);
    // Scales each overtone's distance from the fundamental, which itself stays put: the ratio 1.5
    // becomes 1.425 at skin 0 and 1.575 at skin 1.
    const float stretch = 0.85f + 0.3f * skin;
    const float overtoneGain = (0.25f + 0.45f * skin + 0.45f * stick) * (1.0f + 0.4f * hit.tone);

    Partials p;
    p.count = maxPartials;
    float amplitudeSum = 0.0f;
    for (std::size_t i = 0; i < static_cast<std::size_t>(maxPartials); ++i)
    {
        const float frequency = fundamental * ((drumRatios[i] - 1.0f) * stretch + 1.0f);
        p.increment[i] = frequency / sr;
        // Mutes partials close to or above half the sample rate, which would alias. At 44100 Hz
        // the limit is 19845 Hz.
        if (frequency >= 0.45f * sr)
            p.amplitude[i] = 0.0f;
        else
            p.amplitude[i] = i == 0 ? 1.0f : overtoneGain * drumWeights[i];
        amplitudeSum += p.amplitude[i];

        // Higher partials die sooner, the more so the tighter the skin.
        const float seconds = values[ControlId::Body] * 0.001f * hit.envelope /
                              ((skin + 0.5f) * static_cast<float>(i) + 1.0f);
        p.level[i] = 1.0f;
        // At skin 0.5 the divisor above is i + 1, so partial 1 gets half the fundamental's time
        // and partial 5 a sixth.
        p.decay[i] = decayFactor(seconds, sr);
        p.phase[i] = 0.0;
    }

    // With skin and stick at 0.5 and a neutral tone the amplitudes add up to 1.98, so all are
    // divided by 1.188. The floor of 1 keeps a sparse mix from being boosted.
    const float normaliser = std::max(0.6f * amplitudeSum, 1.0f);
    for (auto& a : p.amplitude)
        a /= normaliser;
    p.audible = p.count;
    return p;
}

} // namespace

DrumVoice drumVoice(const HitSetup& hit)
{
    DrumVoice v;
    const auto& values = hit.values;
    const float sr = hit.sampleRate;
    const float skin = values[ControlId::Skin];
    const float stick = values[ControlId::Stick];

    v.partials = drumPartials(hit, skin, stick);

    // A loose skin starts 6 semitones sharp and settles slowly; a tight one barely drops.
    v.dropSemitones = (1.0f - skin) * 5.0f + 1.0f;
    // From 115 ms at skin 0 down to 25 ms at skin 1.
    v.dropSamples = ((1.0f - skin) * 0.09f + 0.025f) * sr;
    // A soft beater fades the partials in.
    v.attackSamples = static_cast<int>((1.0f - stick) * 0.006f * sr);

    v.stick.amount = (0.25f + 0.9f * stick) * hit.brightness;
    v.stick.level = 1.0f;
    // A harder stick is louder but shorter: 24 ms at stick 0, 4 ms at stick 1.
    v.stick.decay = decayFactor((1.0f - stick) * 0.02f + 0.004f, sr);
    // Two octaves up over the stick's range, from 1500 Hz to 6000 Hz at a neutral tone, held below
    // the limit the sample rate sets.
    const float noiseCentre = std::max(
        std::min(1500.0f * std::pow(2.0f, 2.0f * stick + 0.6f * hit.tone), 0.4f * sr), 10.0f);
    configureSvf(v.stick.filter, noiseCentre, sr, 1.25f);

    // Zero at skin 1, where the renderer then draws no rumble noise at all.
    v.rumble.amount = (1.0f - skin) * 0.6f;
    v.rumble.level = 1.0f;
    v.rumble.decay = decayFactor((1.0f - skin) * 0.1f + 0.15f, sr);
    configureSvf(v.rumble.filter, std::min(0.45f * sr, 220.0f), sr, 1.0f / 0.707f);
    return v;
}

// The pitch drop, attack and rumble keep the defaults of DrumVoice.
DrumVoice kachiVoice(const HitSetup& hit)
{
    DrumVoice v;
    auto& p = v.partials;
    const auto& values = hit.values;
    const float sr = hit.sampleRate;
    const float f = values[ControlId::Tune] * semitoneRatio(hit.pitch);

    p.count = 2;
    p.increment[0] = f / sr;
    p.amplitude[0] = 1.0f;
    p.increment[1] = 2.4f * f / sr;
    // Ranges from 0.3 to 0.9 with the tone, or is zero where the partial would come too near half
    // the sample rate.
    p.amplitude[1] =
        2.4f * f < 0.45f * sr
            ? 0.3f + 0.6f * std::clamp(values[ControlId::Tone] + 0.3f * hit.tone, 0.0f, 1.0f)
            : 0.0f;

    const float seconds = values[ControlId::Decay] * 0.001f * hit.envelope;
    p.level[0] = 1.0f;
    p.level[1] = 1.0f;
    p.decay[0] = decayFactor(seconds, sr);
    p.decay[1] = decayFactor(0.6f * seconds, sr);
    // The click starts at the sine's peak.
    p.phase[0] = 0.25;
    p.phase[1] = 0.25;
    p.audible = p.count;

    v.stick.amount = 0.4f * hit.brightness;
    v.stick.level = 1.0f;
    v.stick.decay = decayFactor(0.002, sr);
    // Set from the fundamental, so the burst follows the click's tuning.
    setSvf(v.stick.filter, std::min(0.4f * sr, 2.0f * f), sr, 0.7f);
    return v;
}

} // namespace sorrelin
