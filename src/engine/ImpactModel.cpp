#include "engine/ImpactModel.h"

#include "engine/Boom.h"
#include "engine/DrumModel.h"

#include "engine/FastBlocks.h"

#include <cmath>

namespace sorrelin
{
namespace
{

constexpr std::array<float, 4> metalFrequencies{1130.0f, 1720.0f, 2390.0f, 3110.0f};

/** The metal partials from their start phases, and the boom's phasor slot (0) once it holds
    its pitch. */
void startMetalPhasors(Voice& v)
{
    for (std::size_t j = 1; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        setPhasor(v, j, v.increment[j]);
        v.partialGain[j] =
            j < 5 ? static_cast<double>(v.level[j]) * static_cast<double>(v.amplitude[j]) : 0.0;
        v.partialDecay[j] = v.decay[j];
    }
    v.rotating = true;
}

void startBoomPhasor(Voice& v)
{
    setPhasor(v, 0, v.glideEnd);
    v.partialGain[0] = 1.0; // marks the boom as rotating
}

/** The boom's shape from its sine s and cosine c: sin 2x = 2 sin x cos x and
    sin 3x = sin x (3 - 4 sin^2 x). */
float boomOf(double s, double c)
{
    return static_cast<float>(s + 0.35 * (2.0 * s * c) + 0.18 * (s * (3.0 - 4.0 * s * s)));
}

/** The boom's shape (sine plus second and third harmonic) while its pitch still falls, for
    at most `limit` samples from voice time t0; returns how many. The phase moves on over
    them all: a voice that ends sooner is not played again. */
int glideShapes(Voice& v, int t0, int limit, float* shape)
{
    std::array<double, 256> phases;
    const int gliding = fallingBoomPhases(v, t0, limit, phases.data());
    std::array<double, 256> quarterOn;
    for (std::size_t k = 0; k < static_cast<std::size_t>(gliding); ++k)
        quarterOn[k] = phases[k] + 0.25;
    std::array<float, 256> sines;
    std::array<float, 256> cosines;
    fastmath::sinCyclesOf(phases.data(), sines.data(), gliding);
    fastmath::sinCyclesOf(quarterOn.data(), cosines.data(), gliding);
    for (std::size_t k = 0; k < static_cast<std::size_t>(gliding); ++k)
        shape[k] = boomOf(sines[k], cosines[k]);
    return gliding;
}

/** The shaped signal with the metal spread across the image, gain and pan, into the sound's
    buffers. */
void addSpread(const Voice& v, const float* __restrict shaped, const float* __restrict metal,
               float* __restrict left, float* __restrict right, int n)
{
    const float gain = v.gain;
    const float panLeft = v.gainLeft;
    const float panRight = v.gainRight;
    for (int i = 0; i < n; ++i)
    {
        left[i] += gain * (shaped[i] + 0.3f * metal[i]) * panLeft;
        right[i] += gain * (shaped[i] - 0.3f * metal[i]) * panRight;
    }
}

} // namespace

void renderImpactVoice(Voice& v, float* __restrict left, float* __restrict right, int n,
                       RandomGenerator& random)
{
    if (!v.rotating)
        startMetalPhasors(v);

    const int limit = std::min(n, 256);
    std::array<float, 260> metal; // room for a last four sums
    metalPartialSums(v, metal.data(), limit);
    std::array<float, 256> glide;
    const int gliding = glideShapes(v, v.age, limit, glide.data());
    const bool rotates = gliding < limit;
    if (rotates && v.partialGain[0] == 0.0)
        startBoomPhasor(v);

    // The boom's shape for every sample of the block: while it glides, then from its phasor.
    if (rotates)
    {
        std::array<double, 256> sines;
        std::array<double, 256> cosines;
        runBoomPhasor(v, limit - gliding, sines.data(), cosines.data());
        for (int k = gliding; k < limit; ++k)
        {
            const auto j = static_cast<std::size_t>(k - gliding);
            glide[static_cast<std::size_t>(k)] = boomOf(sines[j], cosines[j]);
        }
    }

    // The envelopes, and the crack and rumble with their drawn-ahead noise, all in one loop so
    // that their feedback delays overlap.
    std::array<float, 256> shaped;
    int count = 0;
    bool finished = false;
    {
        BurstAndRumble bursts(v);
        DrawnAhead draws(random, mostDraws(v, true, limit));
        while (count < limit && !finished)
        {
            const auto k = static_cast<std::size_t>(count);
            if (!bursts.burstSounds() && bursts.rumbleSounds())
            {
                // Most of the voice: the crack is over and the rumble runs on, which keeps the
                // voice going until it has decayed.
                float level0 = v.level[0];
                float level1 = v.level[1];
                const float decay0 = v.decay[0];
                const float decay1 = v.decay[1];
                const float sub = v.subAmount;
                count += bursts.rumbleAlone(
                    draws, limit - count,
                    [&](int j, float rumble)
                    {
                        const auto i = k + static_cast<std::size_t>(j);
                        const float envelope = level0;
                        level0 *= decay0;
                        level1 *= decay1;
                        shaped[i] = 1.3f * (metal[i] + glide[i] * envelope * sub + rumble);
                    });
                v.level[0] = level0;
                v.level[1] = level1;
                finished = level0 < silentLevel && !bursts.rumbleSounds() && level1 < silentLevel;
                continue;
            }
            if (!bursts.burstSounds() && !bursts.rumbleSounds())
            {
                // The last of the voice: only the boom and the metal ring on.
                float level0 = v.level[0];
                float level1 = v.level[1];
                const float decay0 = v.decay[0];
                const float decay1 = v.decay[1];
                const float sub = v.subAmount;
                for (auto i = k; count < limit && !finished; ++i)
                {
                    const float envelope = level0;
                    level0 *= decay0;
                    level1 *= decay1;
                    shaped[i] = 1.3f * ((metal[i] + glide[i] * envelope * sub) + 0.0f);
                    ++count;
                    finished = level0 < silentLevel && level1 < silentLevel;
                }
                v.level[0] = level0;
                v.level[1] = level1;
                continue;
            }
            const float envelope = v.level[0];
            v.level[0] *= v.decay[0];
            v.level[1] *= v.decay[1]; // still decides when the voice ends
            const float shape = glide[k];
            const float crack = bursts.burst(draws);
            // The rumble draws its noise until it has decayed, even with Sub at 0.
            const float rumble = bursts.rumble(draws);
            shaped[k] = 1.3f * (metal[k] + shape * envelope * v.subAmount + crack + rumble);
            ++count;
            finished = v.level[0] < silentLevel && !bursts.burstSounds() &&
                       !bursts.rumbleSounds() && v.level[1] < silentLevel;
        }
        bursts.storeInto(v);
    }
    advanceMetalPartials(v, count);
    v.age += count;
    fastmath::tanhInPlace(shaped.data(), count);

    if (v.releaseFactor == 1.0f && v.releaseLevel == 1.0f)
    {
        // No release running: the level stays exactly 1, and the loop vectorises.
        addSpread(v, shaped.data(), metal.data(), left, right, count);
        if (finished)
            v.active = false;
        return;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
    {
        const float r = v.releaseLevel;
        v.releaseLevel = r * v.releaseFactor;
        left[i] += r * v.gain * (shaped[i] + 0.3f * metal[i]) * v.gainLeft;
        right[i] += r * v.gain * (shaped[i] - 0.3f * metal[i]) * v.gainRight;
        if (v.releaseLevel < silentLevel)
        {
            finished = true;
            break;
        }
    }
    if (finished)
        v.active = false;
}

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
