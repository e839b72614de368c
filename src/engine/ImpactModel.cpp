#include "engine/ImpactModel.h"

#include "engine/Boom.h"
#include "engine/DrumModel.h"
#include "engine/FastBlocks.h"
#include "engine/ImpactKernels.h"
#include "engine/Kernels.h"

#include <cmath>

namespace sorrelin
{

namespace
{

constexpr std::array<float, 4> metalFrequencies{1130.0f, 1720.0f, 2390.0f, 3110.0f};

/** The metal partials from their start phases. */
void startMetalPhasors(Partials& metal)
{
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        setPhasor(metal, j);
        metal.gain[j] = j < metalFrequencies.size() ? static_cast<double>(metal.level[j]) *
                                                          static_cast<double>(metal.amplitude[j])
                                                    : 0.0;
        metal.gainDecay[j] = metal.decay[j];
    }
    metal.rotating = true;
}

/** The boom's shape (sine plus second and third harmonic) while its pitch still falls, for
    at most `limit` samples from voice time t0; returns how many. The phase moves on over
    them all: a voice that ends sooner is not played again. */
int glideShapes(Boom& boom, int t0, int limit, float* shape)
{
    std::array<double, 256> phases;
    const int gliding = fallingBoomPhases(boom, t0, limit, phases.data());
    kernels().glideShapes(phases.data(), gliding, shape);
    return gliding;
}

/** The boom's envelope and the metal's first partial's level, which with it decides when the
    voice ends, as they stand: the levels every part of the voice steps. */
BoomLevels ringingLevels(const ImpactVoice& impact)
{
    return {{impact.boom.level, impact.boom.decay}, {impact.metal.level[0], impact.metal.decay[0]}};
}

void keepLevels(ImpactVoice& impact, const BoomLevels& levels)
{
    impact.boom.level = levels.boom.level;
    impact.metal.level[0] = levels.other.level;
}

/** The crack while it sounds, with the rumble beside it, from the start of `shaped`, up to n
    samples; returns how many, and sets finished on the last of the voice. While both sound
    they are worked a run at a time, as the Drum's stick and rumble are; a crack outlasting its
    rumble goes on one sample at a time. */
int crackSamples(ImpactVoice& impact, BurstAndRumble& bursts, DrawnAhead& draws, const float* metal,
                 const float* glide, float* shaped, int n, bool& finished)
{
    // The metal's level still decides when the voice ends.
    auto levels = ringingLevels(impact);
    int count = 0;
    if (bursts.rumbleSounds())
    {
        std::array<float, 256> crack;
        std::array<float, 256> rumble;
        std::array<float, 256> envelope;
        levels.kept = envelope.data();
        count = bursts.bothInto(draws, n, crack.data(), rumble.data(), levels);
        kernels().rumblingSums(metal, glide, envelope.data(), impact.subAmount, crack.data(),
                               rumble.data(), shaped, count);
        finished = count > 0 && levels.silent() && !bursts.burstSounds() && !bursts.rumbleSounds();
    }
    while (count < n && !finished && bursts.burstSounds())
    {
        const float envelope = levels.step();
        const float shape = glide[count];
        const float crack = bursts.burst(draws);
        // The rumble draws its noise until it has decayed, even with Sub at 0.
        const float rumble = bursts.rumble(draws);
        shaped[count] =
            1.3f * (metal[count] + shape * envelope * impact.subAmount + crack + rumble);
        ++count;
        finished = levels.silent() && !bursts.burstSounds() && !bursts.rumbleSounds();
    }
    keepLevels(impact, levels);
    return count;
}

/** Most of the voice: the crack is over and the rumble runs on, which keeps the voice going
    until it has decayed; up to n samples, as crackSamples. */
int rumbleSamples(ImpactVoice& impact, BurstAndRumble& bursts, DrawnAhead& draws,
                  const float* metal, const float* glide, float* shaped, int n, bool& finished)
{
    auto levels = ringingLevels(impact);
    std::array<float, 256> rumble;
    std::array<float, 256> envelope;
    levels.kept = envelope.data();
    const int made = bursts.rumbleAloneInto(draws, n, rumble.data(), levels);
    kernels().rumblingSums(metal, glide, envelope.data(), impact.subAmount, nullptr, rumble.data(),
                           shaped, made);
    keepLevels(impact, levels);
    finished = levels.silent() && !bursts.rumbleSounds();
    return made;
}

/** After a run of n samples of the voice's last part stepped unchecked to `levels`: how many
    of them the voice makes, setting finished on the last of the voice, and the levels it
    leaves. Levels only fall, so a run that ends above silence was never silent on the way;
    only the run the voice ends in is stepped again, sample by sample, to find its last
    sample. */
int ringingEnd(ImpactVoice& impact, BoomLevels levels, int n, bool& finished)
{
    int made = n;
    if (levels.silent())
    {
        levels = ringingLevels(impact);
        made = 0;
        while (!finished)
        {
            ++made;
            levels.step();
            finished = levels.silent();
        }
    }
    keepLevels(impact, levels);
    return made;
}

/** The last of the voice: only the boom and the metal ring on; up to n samples, as
    crackSamples. */
int ringingSamples(ImpactVoice& impact, const float* metal, const float* glide, float* shaped,
                   int n, bool& finished)
{
    std::array<float, 256> envelope;
    auto levels = ringingLevels(impact);
    impact::stepRinging(levels, n, envelope.data());
    const int made = ringingEnd(impact, levels, n, finished);
    kernels().rumblingSums(metal, glide, envelope.data(), impact.subAmount, nullptr, nullptr,
                           shaped, made);
    return made;
}

/** The voice's summed parts saturated, the metal spread wider than the boom, and the voice's
    gain, release and pan, into the sound's buffers: without a release running, all in one
    kernel. The saturation takes its series when the whole block stays where that holds. */
void addSpreadOutput(Voice& v, float* shaped, const float* metal, int count, float* left,
                     float* right)
{
    const bool small = kernels().peakMagnitude(shaped, count) <= fastmath::smallTanhBound;
    if (v.release().steady())
    {
        kernels().spreadOutput(shaped, metal, count, small, {v.gain, v.gainLeft, v.gainRight}, left,
                               right);
        return;
    }
    std::array<float, 256> spreadLeft;
    std::array<float, 256> spreadRight;
    int i = 0;
    for (; i + simd::floatLanes <= count; i += simd::floatLanes)
    {
        auto at = [i](const float* p) { return simd::floats::load_unaligned(p + i); };
        simd::floats l;
        simd::floats r;
        impact::spreadOf(impact::saturated(at(shaped), small), at(metal), l, r);
        l.store_unaligned(spreadLeft.data() + i);
        r.store_unaligned(spreadRight.data() + i);
    }
    for (; i < count; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        impact::spreadOf(impact::saturated(shaped[k], small), metal[k], spreadLeft[k],
                         spreadRight[k]);
    }
    addReleased(v, spreadLeft.data(), spreadRight.data(), left, right, count);
}

} // namespace

void renderImpactVoice(Voice& v, float* __restrict left, float* __restrict right, int n,
                       RandomGenerator& random)
{
    auto& impact = *std::get_if<ImpactVoice>(&v.state);
    auto& boom = impact.boom;
    if (!impact.metal.rotating)
        startMetalPhasors(impact.metal);

    const int limit = samplesBeforeReleaseEnds(v, std::min(n, 256));
    // Once only the boom and the metal ring, the block's envelope is stepped before the metal's
    // and the boom's sums, which do not wait on it and fill the multiplies' wait; once the boom's
    // pitch holds, in the loop of the boom's phasor.
    const bool onlyRings = !impact.crack.sounds() && !impact.rumble.sounds();
    const bool ringsWithBoom = onlyRings && !(static_cast<float>(v.age) < boom.glideSamples);
    auto levels = ringingLevels(impact);
    std::array<float, 256> ringing;
    if (onlyRings && !ringsWithBoom)
        impact::stepRinging(levels, limit, ringing.data());

    std::array<float, 260> metal; // room for a last four sums
    metalPartialSums(impact.metal, metal.data(), limit);
    std::array<float, 256> glide;
    const int gliding = glideShapes(boom, v.age, limit, glide.data());
    const bool rotates = gliding < limit;
    if (rotates && !boom.rotating)
        startBoomPhasor(boom);

    // The boom's shape for every sample of the block: while it glides, then from its phasor.
    if (rotates)
        kernels().boomPhasorShapes(boom, limit - gliding, glide.data() + gliding,
                                   ringsWithBoom ? &levels : nullptr, ringing.data());
    bool finished = false;
    const int rung = onlyRings ? ringingEnd(impact, levels, limit, finished) : 0;

    // The envelopes, and the crack and rumble with their drawn-ahead noise, in loops of their
    // own for each part of the voice, so that their feedback delays overlap.
    std::array<float, 256> shaped;
    int count = rung;
    if (onlyRings)
        kernels().rumblingSums(metal.data(), glide.data(), ringing.data(), impact.subAmount,
                               nullptr, nullptr, shaped.data(), rung);
    else
    {
        BurstAndRumble bursts(impact.crack, impact.rumble);
        DrawnAhead draws(random, mostDraws(impact.crack, impact.rumble, true, limit));
        while (count < limit && !finished)
        {
            const auto k = static_cast<std::size_t>(count);
            const float* metalFrom = metal.data() + k;
            const float* glideFrom = glide.data() + k;
            float* shapedFrom = shaped.data() + k;
            if (bursts.burstSounds())
                count += crackSamples(impact, bursts, draws, metalFrom, glideFrom, shapedFrom,
                                      limit - count, finished);
            else if (bursts.rumbleSounds())
                count += rumbleSamples(impact, bursts, draws, metalFrom, glideFrom, shapedFrom,
                                       limit - count, finished);
            else
                count += ringingSamples(impact, metalFrom, glideFrom, shapedFrom, limit - count,
                                        finished);
        }
        bursts.storeInto(impact.crack, impact.rumble);
    }
    advanceMetalPartials(impact.metal, count);
    v.age += count;
    addSpreadOutput(v, shaped.data(), metal.data(), count, left, right);
    if (finished)
        v.active = false;
}

ImpactVoice impactVoice(const HitSetup& hit, RandomGenerator& random)
{
    ImpactVoice v;
    const auto& values = hit.values;
    const float sr = hit.sampleRate;
    const float brightness = std::clamp(values[ControlId::Tone] + 0.3f * hit.tone, 0.0f, 1.0f);
    const float seconds = values[ControlId::Body] * 0.001f * hit.envelope;

    const float endHz = 38.0f * std::pow(2.0f, hit.pitch / 12.0f);
    const float startHz =
        std::min(endHz * std::pow(2.0f, values[ControlId::Drop] / 12.0f), 0.45f * sr);
    v.boom.glideEnd = endHz / sr;
    v.boom.glideStart = startHz / sr;
    v.boom.glideSamples = std::max(values[ControlId::DropTime] * 0.001f * sr, 1.0f);
    v.boom.level = 1.0f;
    v.boom.decay = decayFactor(seconds, sr);
    v.subAmount = values[ControlId::Sub];

    auto& metal = v.metal;
    metal.count = static_cast<int>(metalFrequencies.size());
    const float metalShift = std::pow(2.0f, (brightness - 0.5f) * 0.5f + 0.3f * hit.tone);
    for (std::size_t j = 0; j < metalFrequencies.size(); ++j)
    {
        const float frequency = metalFrequencies[j] * metalShift;
        metal.increment[j] = frequency / sr;
        metal.amplitude[j] = frequency < 0.45f * sr ? 0.3f * values[ControlId::Metal] : 0.0f;
        metal.level[j] = 1.0f;
        // Each higher partial rings a little shorter.
        metal.decay[j] = decayFactor(seconds / (0.15f * static_cast<float>(j + 1) + 1.0f), sr);
        metal.phase[j] = random.next(); // each hit's metal starts at its own phases
    }
    metal.audible = metal.count;

    v.crack.amount = 1.4f * values[ControlId::Crack] * hit.brightness;
    v.crack.level = 1.0f;
    v.crack.decay = decayFactor(0.09, sr);
    const float crackCentre =
        std::max(std::min(900.0f * std::pow(2.0f, 2.0f * brightness), 0.4f * sr), 10.0f);
    configureSvf(v.crack.filter, crackCentre, sr, 1.6666666f);

    v.rumble.amount = 0.4f * values[ControlId::Sub];
    v.rumble.level = 1.0f;
    v.rumble.decay = decayFactor(0.3f * seconds + 0.4f, sr);
    configureSvf(v.rumble.filter, std::min(0.45f * sr, 150.0f), sr, 1.0f / 0.707f);
    return v;
}

} // namespace sorrelin
