// The Drum and Kachi voices rendered a block at a time: during the pitch drop the partial sines are
// evaluated four at a time; afterwards each partial is a rotating phasor, and the shaping, release
// and pan run over the whole block.

#include "engine/DrumModel.h"

#include "engine/Boom.h"
#include "engine/FastBlocks.h"
#include "engine/Kernels.h"
#include "engine/PartialSums.h"
#include "simd/Simd.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace sorrelin
{

void setPhasor(Partials& p, std::size_t j)
{
    const auto phasor = phasorAt(p.phase[j], p.increment[j]);
    p.phasorSin[j] = phasor.sine;
    p.phasorCos[j] = phasor.cosine;
    p.rotationSin[j] = phasor.rotationSine;
    p.rotationCos[j] = phasor.rotationCosine;
}

void startPhasors(Partials& p)
{
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        setPhasor(p, j);
        // Partials already trimmed as inaudible stay silent.
        const bool audible = static_cast<int>(j) < p.audible;
        p.gain[j] =
            audible ? static_cast<double>(p.level[j]) * static_cast<double>(p.amplitude[j]) : 0.0;
        p.gainDecay[j] = p.decay[j];
    }
    p.poweredSamples = 0;
    p.rotating = true;
}

namespace
{

/** How many partials still sound, in pairs from the bottom; the ones above have faded below
    audibility (the same rule as trimInaudiblePartials), and their gains only fall further. */
int soundingPartials(const Partials& p)
{
    auto audible = [&p](std::size_t j) { return std::abs(p.gain[j]) >= inaudiblePartial; };
    if (audible(4) || audible(5))
        return 6;
    if (audible(2) || audible(3))
        return 4;
    return 2;
}

/** z^n for a complex z, by repeated squaring, as its real and imaginary parts; for one value or
    a pair in lanes. */
template <typename V>
std::pair<V, V> complexPower(V re, V im, int n)
{
    V resultRe(1.0);
    V resultIm(0.0);
    while (n > 0)
    {
        if ((n & 1) != 0)
        {
            const V r = resultRe * re - resultIm * im;
            resultIm = resultRe * im + resultIm * re;
            resultRe = r;
        }
        const V r = re * re - im * im;
        im = V(2.0) * re * im;
        re = r;
        n >>= 1;
    }
    return {resultRe, resultIm};
}

/** The phasors' rotations and decays over n samples, kept for the next block of that length;
    two partials at a time, each in a lane of its own. */
void ensurePowers(Partials& p, int n)
{
    if (p.poweredSamples == n)
        return;
    using simd::doubles;
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); j += 2)
    {
        auto pair = [j](const std::array<double, maxPartials>& x)
        { return doubles::load_aligned(x.data() + j); };
        const auto [re, im] = complexPower(pair(p.rotationCos), pair(p.rotationSin), n);
        re.store_aligned(p.poweredCos.data() + j);
        im.store_aligned(p.poweredSin.data() + j);
        complexPower(pair(p.gainDecay), doubles(0.0), n)
            .first.store_aligned(p.poweredDecay.data() + j);
    }
    p.poweredSamples = n;
}

/** Moves every sounding phasor and its gain on by n samples at once. */
void advancePhasors(Partials& p, int partials, int n)
{
    ensurePowers(p, n);
    for (std::size_t j = 0; j < static_cast<std::size_t>(partials); ++j)
    {
        const double s = p.phasorSin[j];
        const double c = p.phasorCos[j];
        p.phasorSin[j] = s * p.poweredCos[j] + c * p.poweredSin[j];
        p.phasorCos[j] = c * p.poweredCos[j] - s * p.poweredSin[j];
        p.gain[j] *= p.poweredDecay[j];
    }
}

/** The partial sums of the next count samples (see PartialKernels.h), and the phasors moved
    on past them; sums needs room for count + 3 values. */
void partialSums(Partials& p, float* sums, int count)
{
    const int partials = soundingPartials(p);
    kernels().phasorPartialSums(p, partials, sums, count);
    advancePhasors(p, partials, count);
}

/** A bound on the magnitude of the partials' sum from here on: the sum of their gains, which
    only fall, with room to spare for the rounding of the sines and of the sum. */
float largestPartialSum(const Partials& p)
{
    constexpr double roomForRounding = 1.001;
    double gains = 0.0;
    for (const double g : p.gain)
        gains += std::abs(g);
    return static_cast<float>(gains * roomForRounding);
}

/** How many of the next `limit` samples a voice down to its partials still makes: all of
    them, or up to the one whose decay takes partial 0's level below silence. */
int samplesBeforeSilence(DrumVoice& d, int limit)
{
    const double level = d.tailLevel;
    const double decay = d.partials.gainDecay[0];
    if (limit <= 0)
        return 0;
    if (!(level >= static_cast<double>(silentLevel)))
        return 1;
    if (!(decay < 1.0))
        return limit;
    ensurePowers(d.partials, limit);
    if (level * d.partials.poweredDecay[0] >= static_cast<double>(silentLevel))
        return limit;
    // level decay^c < silence from c = floor(log(silence / level) / log(decay)) + 1 on.
    const double steps = std::log(static_cast<double>(silentLevel) / level) / std::log(decay);
    return std::clamp(static_cast<int>(std::floor(steps)) + 1, 1, limit);
}

/** The pitch drop's factor 2^((1 - t / drop)^2 drop semitones / 12) for the samples of a
    block from voice time t0 on, as long as the drop lasts; factors needs room for n + 3 values. */
void dropPitchFactors(const DrumVoice& d, int t0, float* factors, int n)
{
    // Whole fours past n, with the same values.
    kernels().dropPitchFactors({d.dropSamples, d.dropSemitones}, t0, factors, (n + 3) / 4 * 4);
}

/** How many of the `limit` samples from voice time t0 on the pitch still drops in. */
int samplesStillDropping(const DrumVoice& d, int t0, int limit)
{
    if (d.dropSemitones <= 0.0f)
        return 0;
    // The first sample time whose float reaches the drop's end, as drumPitchSettledAt reads it.
    int settled = std::max(t0, static_cast<int>(std::min(std::ceil(d.dropSamples), 1.0e9f)));
    while (settled > t0 && static_cast<float>(settled - 1) >= d.dropSamples)
        --settled;
    while (static_cast<float>(settled) < d.dropSamples)
        ++settled;
    return std::min(settled - t0, limit);
}

/** No magnitude known ahead for a block of sums. */
constexpr float unknownPeak = std::numeric_limits<float>::infinity();

/** tanh(inGain x) of a block of sums with gain, release and pan, into the sound's buffers, as
    scaledTanhInPlace then addReleased; without a release running, in one pass. A caller that
    knows a bound on the sums' magnitudes passes it as peak, which can spare looking through
    them for it. */
void addShaped(Voice& v, float* sums, float inGain, float peak, float* __restrict left,
               float* __restrict right, int count)
{
    if (v.release().steady())
    {
        const int whole = count - count % 4;
        // Quiet blocks, most of a voice's tail, take the series without a division.
        const bool small = peak * std::abs(inGain) <= fastmath::smallTanhBound ||
                           fastmath::tanhStaysSmall(sums, whole, inGain);
        kernels().shapedAdd(sums, whole, {inGain, v.gain, v.gainLeft, v.gainRight}, small, left,
                            right);
        fastmath::scaledTanhInPlace(sums + whole, count - whole, inGain, 1.0f);
        addReleased(v, sums + whole, sums + whole, left + whole, right + whole, count - whole);
        return;
    }
    fastmath::scaledTanhInPlace(sums, count, inGain, 1.0f);
    addReleased(v, sums, sums, left, right, count);
}

/** What a block's stick and rumble came to. */
struct StrokeNoise
{
    int count = 0;
    // The stick's noise fills the first samples of the run, until the stick falls silent;
    // none is written after them.
    int stickSamples = 0;
    bool finished = false;
    // The voice is down to its partials before the block is over: the rest goes as such.
    bool partialsOnlyNext = false;
    // The first partial's level after the run, which decides with the noise when the voice ends.
    float firstLevel = 0.0f;
};

/** The stick's burst and the rumble for up to `limit` samples from the voice's age, into noise
    and rumble: sample by sample, all their envelopes and filters in one loop so that their
    feedback delays overlap. */
StrokeNoise stickAndRumble(const Voice& v, DrumVoice& d, int limit, RandomGenerator& random,
                           float* noise, float* rumble)
{
    StrokeNoise run;
    BoomLevels alongside{{}, {d.partials.level[0], d.partials.decay[0]}, nullptr};
    const bool rumbling = d.rumble.amount > 0.0f;
    BurstAndRumble bursts(d.stick, d.rumble);
    DrawnAhead draws(random, mostDraws(d.stick, d.rumble, rumbling, limit));
    auto onlyPartialsFromHere = [&]
    {
        const int t = v.age + run.count;
        return !run.finished && !bursts.burstSounds() && (!rumbling || !bursts.rumbleSounds()) &&
               t >= d.attackSamples && drumPitchSettledAt(d, t);
    };
    while (run.count < limit && !run.finished && !run.partialsOnlyNext)
    {
        const int count = run.count;
        if (rumbling && !bursts.burstSounds() && bursts.rumbleSounds())
            // Most of the noise phase: the stick has died away and the rumble runs on, which
            // keeps the voice going until it has decayed.
            run.count += bursts.rumbleAloneInto(draws, limit - count, rumble + count, alongside);
        else if (rumbling && bursts.burstSounds() && bursts.rumbleSounds())
        {
            // The stick and the rumble together, until either has died away.
            run.count +=
                bursts.bothInto(draws, limit - count, noise + count, rumble + count, alongside);
            run.stickSamples = run.count;
        }
        else
        {
            alongside(count);
            // A silent stick draws nothing: its samples from here on are zeros.
            if (bursts.burstSounds())
            {
                noise[count] = bursts.burst(draws);
                run.stickSamples = count + 1;
            }
            // A drum with no rumble draws no rumble noise at all.
            rumble[count] = rumbling ? bursts.rumble(draws) : 0.0f;
            ++run.count;
        }
        run.finished = !alongside.other.sounds() && !bursts.burstSounds() &&
                       (!rumbling || !bursts.rumbleSounds());
        run.partialsOnlyNext = onlyPartialsFromHere();
    }
    bursts.storeInto(d.stick, d.rumble);
    run.firstLevel = alongside.other.level;
    return run;
}

/** The partials' sum for `count` samples from the voice's age: while the pitch still drops,
    from their phases, then ringing on from their phasors. */
void dropThenRing(const Voice& v, DrumVoice& d, int count, float* partial)
{
    auto& partials = d.partials;
    int gliding = 0;
    if (!partials.rotating)
    {
        gliding = samplesStillDropping(d, v.age, count);
        std::array<float, 260> pitchFactors; // room for a last four
        dropPitchFactors(d, v.age, pitchFactors.data(), gliding);
        kernels().droppingPartialSums(partials, pitchFactors.data(), partial, gliding);
        if (gliding < count)
            startPhasors(partials);
    }
    if (gliding < count)
        partialSums(partials, partial + gliding, count - gliding);
}

/** The stroke's sum before the shaping, 1.2 (noise + partials + rumble), with a soft beater's
    attack ramp over the partials of the first samples; the stick's noise is zero after its
    first stickSamples. */
void strokeSum(const DrumVoice& d, int age, const float* noise, int stickSamples,
               const float* partial, const float* rumble, float* sum, int count)
{
    auto noiseAt = [&](int k) { return k < stickSamples ? noise[k] : 0.0f; };
    const int ramping = std::clamp(d.attackSamples - age, 0, count);
    for (int k = 0; k < ramping; ++k)
    {
        const int t = age + k;
        const float ramped =
            partial[k] * static_cast<float>(t) / static_cast<float>(d.attackSamples);
        sum[k] = strokeDrive(noiseAt(k), ramped, rumble[k]);
    }
    // In lanes, while the stick sounds and after it.
    auto sumsOver = [&](int from, int to, const float* stick)
    {
        kernels().strokeSums(stick != nullptr ? stick + from : nullptr, partial + from,
                             rumble + from, sum + from, to - from);
    };
    const int sticking = std::clamp(stickSamples, ramping, count);
    sumsOver(ramping, sticking, noise);
    sumsOver(sticking, count, nullptr);
}

} // namespace

void metalPartialSums(const Partials& metal, float* sums, int n)
{
    kernels().phasorPartialSums(metal, 4, sums, n);
}

void advanceMetalPartials(Partials& metal, int n)
{
    advancePhasors(metal, 4, n);
}

void renderDrumVoice(Voice& v, float* __restrict left, float* __restrict right, int n,
                     RandomGenerator& random)
{
    const int start = std::clamp(v.delay, 0, n);
    v.delay -= start;
    if (start == n)
        return;
    left += start;
    right += start;
    n -= start;

    auto& d = *std::get_if<DrumVoice>(&v.state);
    auto& partials = d.partials;
    if (!partials.rotating)
    {
        trimInaudiblePartials(partials, 1);
        if (drumPitchSettledAt(d, v.age))
            startPhasors(partials);
    }
    if (partials.rotating && drumPartialsOnlyAt(d, v.age))
    {
        renderDrumPartials(v, d, left, right, n);
        return;
    }

    // The stroke: its noise first, then its partials' sum in runs, then the shaping.
    std::array<float, 256> noise;
    std::array<float, 256> rumble;
    const int limit = samplesBeforeReleaseEnds(v, std::min(n, 256));
    const StrokeNoise run = stickAndRumble(v, d, limit, random, noise.data(), rumble.data());
    const int count = run.count;
    std::array<float, 260> partial; // room for a last four sums
    dropThenRing(v, d, count, partial.data());
    partials.level[0] = run.firstLevel;

    std::array<float, 256> shaped;
    strokeSum(d, v.age, noise.data(), run.stickSamples, partial.data(), rumble.data(),
              shaped.data(), count);
    v.age += count;
    addShaped(v, shaped.data(), 1.0f, unknownPeak, left, right, count);
    if (run.finished)
        v.active = false;
    if (v.active && run.partialsOnlyNext && count < n)
        renderDrumPartials(v, d, left + count, right + count, n - count);
}

void renderDrumPartials(Voice& v, DrumVoice& d, float* __restrict left, float* __restrict right,
                        int n)
{
    if (!d.partials.rotating)
        startPhasors(d.partials);
    if (!d.partialsOnly)
        enterPartialsOnly(d);

    std::array<float, 260> shaped; // room for a last four sums
    const int limit = samplesBeforeReleaseEnds(v, std::min(n, 256));
    const int count = samplesBeforeSilence(d, limit);
    const float peak = largestPartialSum(d.partials);
    partialSums(d.partials, shaped.data(), count);
    d.tailLevel *= d.partials.poweredDecay[0];
    const bool finished = count < limit || d.tailLevel < static_cast<double>(silentLevel);
    v.age += count;
    addShaped(v, shaped.data(), 1.2f, peak, left, right, count);
    if (finished)
        v.active = false;
}

} // namespace sorrelin
