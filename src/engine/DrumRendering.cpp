// The Drum and Kachi voices rendered a block at a time. They compute what the per-sample
// routine in DrumModel.h describes: during the pitch drop the partial sines are evaluated four
// at a time; afterwards each partial is a rotating phasor, and the shaping, release and pan
// run over the whole block.

#include "engine/DrumModel.h"
#include "engine/FastBlocks.h"
#include "engine/PartialKernels.h"

#include <cmath>

namespace sorrelin
{

void setPhasor(Voice& v, std::size_t j, float increment)
{
    const double phase = fastmath::twoPi * v.phase[j];
    const double step = fastmath::twoPi * static_cast<double>(increment);
    v.phasorSin[j] = std::sin(phase);
    v.phasorCos[j] = std::cos(phase);
    v.rotationSin[j] = std::sin(step);
    v.rotationCos[j] = std::cos(step);
}

void startPhasors(Voice& v)
{
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        setPhasor(v, j, v.increment[j]);
        // Partials already trimmed as inaudible stay silent.
        const bool audible = static_cast<int>(j) < v.audiblePartials;
        v.partialGain[j] =
            audible ? static_cast<double>(v.level[j]) * static_cast<double>(v.amplitude[j]) : 0.0;
        v.partialDecay[j] = v.decay[j];
    }
    v.poweredSamples = 0;
    v.rotating = true;
}

namespace
{

/** How many partials still sound, in pairs from the bottom; the ones above have faded below
    audibility (the same rule as trimInaudiblePartials), and their gains only fall further. */
int soundingPartials(const Voice& v)
{
    auto audible = [&v](std::size_t j) { return std::abs(v.partialGain[j]) >= inaudiblePartial; };
    if (audible(4) || audible(5))
        return 6;
    if (audible(2) || audible(3))
        return 4;
    return 2;
}

/** z^n for a complex z, by repeated squaring. */
void complexPower(double re, double im, int n, double& outRe, double& outIm)
{
    double resultRe = 1.0;
    double resultIm = 0.0;
    while (n > 0)
    {
        if ((n & 1) != 0)
        {
            const double r = resultRe * re - resultIm * im;
            resultIm = resultRe * im + resultIm * re;
            resultRe = r;
        }
        const double r = re * re - im * im;
        im = 2.0 * re * im;
        re = r;
        n >>= 1;
    }
    outRe = resultRe;
    outIm = resultIm;
}

/** The phasors' rotations and decays over n samples, kept for the next block of that length. */
void ensurePowers(Voice& v, int n)
{
    if (v.poweredSamples == n)
        return;
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        complexPower(v.rotationCos[j], v.rotationSin[j], n, v.poweredCos[j], v.poweredSin[j]);
        double unused = 0.0;
        complexPower(v.partialDecay[j], 0.0, n, v.poweredDecay[j], unused);
    }
    v.poweredSamples = n;
}

/** Moves every sounding phasor and its gain on by n samples at once. */
void advancePhasors(Voice& v, std::size_t first, int partials, int n)
{
    ensurePowers(v, n);
    for (std::size_t j = first; j < first + static_cast<std::size_t>(partials); ++j)
    {
        const double s = v.phasorSin[j];
        const double c = v.phasorCos[j];
        v.phasorSin[j] = s * v.poweredCos[j] + c * v.poweredSin[j];
        v.phasorCos[j] = c * v.poweredCos[j] - s * v.poweredSin[j];
        v.partialGain[j] *= v.poweredDecay[j];
    }
}

/** The partial sums of the next count samples (see PartialKernels.h), and the phasors moved
    on past them; sums needs room for count + 3 values. */
void partialSums(Voice& v, float* sums, int count)
{
    const int partials = soundingPartials(v);
    phasorPartialSums(v, 0, partials, sums, count);
    advancePhasors(v, 0, partials, count);
}

/** How many of the next `limit` samples a voice down to its partials still makes: all of
    them, or up to the one whose decay takes partial 0's level below silence. */
int samplesBeforeSilence(Voice& v, int limit)
{
    const double level = v.tailLevel;
    const double decay = v.partialDecay[0];
    if (limit <= 0)
        return 0;
    if (!(level >= static_cast<double>(silentLevel)))
        return 1;
    if (!(decay < 1.0))
        return limit;
    ensurePowers(v, limit);
    if (level * v.poweredDecay[0] >= static_cast<double>(silentLevel))
        return limit;
    // level decay^c < silence from c = floor(log(silence / level) / log(decay)) + 1 on.
    const double steps = std::log(static_cast<double>(silentLevel) / level) / std::log(decay);
    return std::clamp(static_cast<int>(std::floor(steps)) + 1, 1, limit);
}

} // namespace

namespace
{

#if SORRELIN_SSE2
/** sin(2 pi p) of four phases in [-0.5, 0.5] cycles, single precision. */
inline __m128 sinesOfFoldedCycles(__m128 p)
{
    return fastmath::sinFoldedx4(p);
}

/** A phase in [0, 1) cycles as the same point in [-0.5, 0.5), where the sine wants it. */
inline __m128d folded(__m128d phase)
{
    const __m128d half = _mm_set1_pd(0.5);
    return _mm_sub_pd(phase, _mm_and_pd(_mm_cmpge_pd(phase, half), _mm_set1_pd(1.0)));
}

/** And back. */
inline __m128d unfolded(__m128d phase)
{
    return _mm_add_pd(phase, _mm_and_pd(_mm_cmplt_pd(phase, _mm_setzero_pd()), _mm_set1_pd(1.0)));
}

/** Moves a phase in [-0.5, 0.5) on by less than one cycle, wrapping at 0.5. */
inline void advanceFolded(__m128d& phase, __m128d advance)
{
    const __m128d advanced = _mm_add_pd(phase, advance);
    phase = _mm_sub_pd(advanced,
                       _mm_and_pd(_mm_cmpge_pd(advanced, _mm_set1_pd(0.5)), _mm_set1_pd(1.0)));
}

/** The phases and levels of a pitch drop's six partials, in registers: partials 0 to 3 in the
    "low" ones, 4 and 5 in the "high" ones. */
struct DropPartials
{
    __m128d phase0, phase1, phase2; // folded, two partials each
    __m128 levelLow, levelHigh;
    __m128 amplitudeLow, amplitudeHigh, decayLow, decayHigh, incrementLow, incrementHigh;

    /** The phases of the lower four partials as floats, then every phase moves on. */
    __m128 stepLow(float factor, __m128d& upper)
    {
        const __m128 low = _mm_movelh_ps(_mm_cvtpd_ps(phase0), _mm_cvtpd_ps(phase1));
        upper = phase2;
        const __m128 f = _mm_set1_ps(factor);
        const __m128 advanceLow = _mm_mul_ps(f, incrementLow);
        advanceFolded(phase0, _mm_cvtps_pd(advanceLow));
        advanceFolded(phase1, _mm_cvtps_pd(_mm_movehl_ps(advanceLow, advanceLow)));
        advanceFolded(phase2, _mm_cvtps_pd(_mm_mul_ps(f, incrementHigh)));
        return low;
    }

    /** This sample's weights, then the levels decay. */
    void weigh(__m128& low, __m128& high)
    {
        low = _mm_mul_ps(levelLow, amplitudeLow);
        high = _mm_mul_ps(levelHigh, amplitudeHigh);
        levelLow = _mm_mul_ps(levelLow, decayLow);
        levelHigh = _mm_mul_ps(levelHigh, decayHigh);
    }

    /** One sample's weighted sines, spread over the four lanes. */
    __m128 sample(float factor)
    {
        __m128d upper;
        const __m128 low = stepLow(factor, upper);
        __m128 weightLow, weightHigh;
        weigh(weightLow, weightHigh);
        return _mm_add_ps(_mm_mul_ps(sinesOfFoldedCycles(low), weightLow),
                          _mm_mul_ps(sinesOfFoldedCycles(_mm_cvtpd_ps(upper)), weightHigh));
    }

    /** Two samples' weighted sines, the same values as two calls of sample(): the two upper
        partials of both samples share one sine evaluation. */
    void samplePair(float factor0, float factor1, __m128& first, __m128& second)
    {
        __m128d upper0, upper1;
        const __m128 low0 = stepLow(factor0, upper0);
        const __m128 low1 = stepLow(factor1, upper1);
        __m128 weightLow0, weightHigh0, weightLow1, weightHigh1;
        weigh(weightLow0, weightHigh0);
        weigh(weightLow1, weightHigh1);
        const __m128 high = _mm_movelh_ps(_mm_cvtpd_ps(upper0), _mm_cvtpd_ps(upper1));
        const __m128 weightedHigh =
            _mm_mul_ps(sinesOfFoldedCycles(high), _mm_movelh_ps(weightHigh0, weightHigh1));
        const __m128 zero = _mm_setzero_ps();
        first = _mm_add_ps(_mm_mul_ps(sinesOfFoldedCycles(low0), weightLow0),
                           _mm_movelh_ps(weightedHigh, zero));
        second = _mm_add_ps(_mm_mul_ps(sinesOfFoldedCycles(low1), weightLow1),
                            _mm_movehl_ps(zero, weightedHigh));
    }
};

/** The sum of a sample's four lanes, as (l0 + l2) + (l1 + l3). */
inline float laneSum(__m128 sum)
{
    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    sum = _mm_add_ss(sum, _mm_shuffle_ps(sum, sum, 1));
    return _mm_cvtss_f32(sum);
}
#endif

/** The partial sums during the pitch drop for n samples, all six partials at once: each
    partial's sine at its phase, then the phases move on by that sample's pitch factor and the
    levels of the sounding partials decay. Phases and levels stay in registers for the run. */
void directPartialSums(Voice& v, const float* pitchFactors, float* sums, int n)
{
#if SORRELIN_SSE2
    alignas(16) float amplitudes[8] = {};
    alignas(16) float levels[8] = {};
    alignas(16) float decays[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    alignas(16) float increments[8] = {};
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        const bool audible = static_cast<int>(j) < v.audiblePartials;
        amplitudes[j] = audible ? v.amplitude[j] : 0.0f;
        levels[j] = v.level[j];
        decays[j] = audible ? v.decay[j] : 1.0f;
        increments[j] = v.increment[j];
    }
    // The phases run folded to [-0.5, 0.5) for the sines, and are stored back in [0, 1).
    DropPartials p{folded(_mm_load_pd(v.phase.data())),
                   folded(_mm_load_pd(v.phase.data() + 2)),
                   folded(_mm_load_pd(v.phase.data() + 4)),
                   _mm_load_ps(levels),
                   _mm_load_ps(levels + 4),
                   _mm_load_ps(amplitudes),
                   _mm_load_ps(amplitudes + 4),
                   _mm_load_ps(decays),
                   _mm_load_ps(decays + 4),
                   _mm_load_ps(increments),
                   _mm_load_ps(increments + 4)};

    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        // Four samples' lanes turned into one register per lane, summed in the same order as
        // laneSum.
        __m128 s0, s1, s2, s3;
        p.samplePair(pitchFactors[k], pitchFactors[k + 1], s0, s1);
        p.samplePair(pitchFactors[k + 2], pitchFactors[k + 3], s2, s3);
        _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
        _mm_storeu_ps(sums + k, _mm_add_ps(_mm_add_ps(s0, s2), _mm_add_ps(s1, s3)));
    }
    for (; k < n; ++k)
        sums[k] = laneSum(p.sample(pitchFactors[k]));

    _mm_store_pd(v.phase.data(), unfolded(p.phase0));
    _mm_store_pd(v.phase.data() + 2, unfolded(p.phase1));
    _mm_store_pd(v.phase.data() + 4, unfolded(p.phase2));
    _mm_store_ps(levels, p.levelLow);
    _mm_store_ps(levels + 4, p.levelHigh);
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
        v.level[j] = levels[j];
#else
    for (int k = 0; k < n; ++k)
    {
        float sum = 0.0f;
        for (std::size_t j = 0; j < static_cast<std::size_t>(v.audiblePartials); ++j)
        {
            sum += fastmath::sinCycles(v.phase[j]) * v.level[j] * v.amplitude[j];
            v.phase[j] += pitchFactors[k] * v.increment[j];
            if (v.phase[j] >= 1.0)
                v.phase[j] -= 1.0;
            v.level[j] *= v.decay[j];
        }
        sums[k] = sum;
    }
#endif
}

/** The pitch drop's factor 2^((1 - t / drop)^2 drop semitones / 12) for the samples of a
    block from voice time t0 on, as long as the drop lasts. */
void dropPitchFactors(const Voice& v, int t0, float* factors, int n)
{
    for (int k = 0; k < n; ++k)
    {
        const float remaining = 1.0f - static_cast<float>(t0 + k) / v.dropSamples;
        factors[k] = remaining * remaining * v.dropSemitones / 12.0f;
    }
    fastmath::exp2InPlace(factors, n);
}

/** Gain, release and pan of a block of shaped samples; false once the release has ended. */
bool addReleased(Voice& v, const float* shaped, float* __restrict left, float* __restrict right,
                 int count)
{
    if (v.releaseFactor == 1.0f && v.releaseLevel == 1.0f)
    {
        // No release running: the level stays exactly 1, and the loop vectorises.
        const float gain = v.gain;
        const float panLeft = v.gainLeft;
        const float panRight = v.gainRight;
        for (int i = 0; i < count; ++i)
        {
            left[i] += gain * shaped[i] * panLeft;
            right[i] += gain * shaped[i] * panRight;
        }
        return true;
    }
    for (int i = 0; i < count; ++i)
    {
        const float r = v.releaseLevel;
        v.releaseLevel = r * v.releaseFactor;
        left[i] += r * v.gain * shaped[i] * v.gainLeft;
        right[i] += r * v.gain * shaped[i] * v.gainRight;
        if (v.releaseLevel < silentLevel)
            return false;
    }
    return true;
}

/** tanh(inGain x) of a block of sums with gain, release and pan, into the sound's buffers, as
    scaledTanhInPlace then addReleased; without a release running, in one pass. False once
    the release has ended. */
bool addShaped(Voice& v, float* sums, float inGain, float* __restrict left, float* __restrict right,
               int count)
{
#if SORRELIN_SSE2
    if (v.releaseFactor == 1.0f && v.releaseLevel == 1.0f)
    {
        const __m128 in = _mm_set1_ps(inGain);
        const __m128 gain = _mm_set1_ps(v.gain);
        const __m128 panLeft = _mm_set1_ps(v.gainLeft);
        const __m128 panRight = _mm_set1_ps(v.gainRight);
        const int whole = count - count % 4;
        auto add = [&](int i, __m128 shaped)
        {
            const __m128 y = _mm_mul_ps(gain, shaped);
            _mm_storeu_ps(left + i, _mm_add_ps(_mm_loadu_ps(left + i), _mm_mul_ps(y, panLeft)));
            _mm_storeu_ps(right + i, _mm_add_ps(_mm_loadu_ps(right + i), _mm_mul_ps(y, panRight)));
        };
        // Quiet blocks, most of a voice's tail, take the series without a division.
        if (fastmath::tanhStaysSmall(sums, whole, inGain))
        {
            for (int i = 0; i < whole; i += 4)
                add(i, fastmath::tanhSmallx4(_mm_mul_ps(_mm_loadu_ps(sums + i), in)));
        }
        else
        {
            for (int i = 0; i < whole; i += 4)
                add(i, fastmath::tanhx4(_mm_mul_ps(_mm_loadu_ps(sums + i), in)));
        }
        fastmath::scaledTanhInPlace(sums + whole, count - whole, inGain, 1.0f);
        return addReleased(v, sums + whole, left + whole, right + whole, count - whole);
    }
#endif
    fastmath::scaledTanhInPlace(sums, count, inGain, 1.0f);
    return addReleased(v, sums, left, right, count);
}

} // namespace

void metalPartialSums(const Voice& v, float* sums, int n)
{
    phasorPartialSums(v, 1, 4, sums, n);
}

void advanceMetalPartials(Voice& v, int n)
{
    advancePhasors(v, 1, 4, n);
}

void renderDrumVoice(Voice& v, float* __restrict left, float* __restrict right, int n,
                     RandomGenerator& random)
{
    int start = 0;
    for (; start < n && v.delay > 0; ++start)
        --v.delay;
    if (start == n)
        return;
    left += start;
    right += start;
    n -= start;

    if (!v.rotating)
    {
        trimInaudiblePartials(v, 1);
        if (drumPitchSettled(v))
            startPhasors(v);
    }
    if (v.rotating && drumPartialsOnly(v))
    {
        renderDrumPartials(v, left, right, n);
        return;
    }

    // The noise and the rumble come sample by sample, all their envelopes and filters in one
    // loop so that their feedback delays overlap; the partial sums follow in runs: while the
    // pitch still glides from the phases, then from the phasors.
    std::array<float, 256> noise;
    std::array<float, 256> rumble;
    const int limit = std::min(n, 256);
    float level0 = v.level[0];
    const float decay0 = v.decay[0];
    const bool rumbling = v.rumbleAmount > 0.0f;
    int count = 0;
    bool finished = false;
    // Set when the voice is down to its partials before the block is over: the rest of the
    // block then goes as such.
    bool partialsOnlyNext = false;
    {
        BurstAndRumble bursts(v);
        DrawnAhead draws(random, mostDraws(v, rumbling, limit));
        auto onlyPartialsFromHere = [&]
        {
            const int t = v.age + count;
            return !finished && !bursts.burstSounds() && (!rumbling || !bursts.rumbleSounds()) &&
                   t >= v.attackSamples && drumPitchSettledAt(v, t);
        };
        while (count < limit && !finished && !partialsOnlyNext)
        {
            const auto k = static_cast<std::size_t>(count);
            if (rumbling && !bursts.burstSounds() && bursts.rumbleSounds())
            {
                // Most of the noise phase: the stick has died away and the rumble runs on,
                // which keeps the voice going until it has decayed.
                count += bursts.rumbleAlone(draws, limit - count,
                                            [&](int j, float value)
                                            {
                                                const auto i = k + static_cast<std::size_t>(j);
                                                level0 *= decay0;
                                                noise[i] = 0.0f;
                                                rumble[i] = value;
                                            });
                finished = level0 < silentLevel && !bursts.rumbleSounds();
                partialsOnlyNext = onlyPartialsFromHere();
                continue;
            }
            level0 *= decay0;
            noise[k] = bursts.burst(draws);
            // A drum with no rumble draws no rumble noise at all.
            rumble[k] = rumbling ? bursts.rumble(draws) : 0.0f;
            ++count;
            finished = level0 < silentLevel && !bursts.burstSounds() &&
                       (!rumbling || !bursts.rumbleSounds());
            partialsOnlyNext = onlyPartialsFromHere();
        }
        bursts.storeInto(v);
    }

    std::array<float, 260> partial; // room for a last four sums
    int gliding = 0;
    if (!v.rotating)
    {
        while (gliding < count && !drumPitchSettledAt(v, v.age + gliding))
            ++gliding;
        std::array<float, 256> pitchFactors;
        dropPitchFactors(v, v.age, pitchFactors.data(), gliding);
        directPartialSums(v, pitchFactors.data(), partial.data(), gliding);
        if (gliding < count)
            startPhasors(v);
    }
    if (gliding < count)
        partialSums(v, partial.data() + gliding, count - gliding);
    v.level[0] = level0;

    std::array<float, 256> shaped;
    for (int i = 0; i < count; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        const int t = v.age + i;
        const float sum = partial[k];
        const float ramped = t < v.attackSamples
                                 ? sum * static_cast<float>(t) / static_cast<float>(v.attackSamples)
                                 : sum;
        shaped[k] = 1.2f * (noise[k] + ramped + rumble[k]);
    }
    v.age += count;
    if (!addShaped(v, shaped.data(), 1.0f, left, right, count) || finished)
        v.active = false;
    else if (partialsOnlyNext && count < n)
        renderDrumPartials(v, left + count, right + count, n - count);
}

void renderDrumPartials(Voice& v, float* __restrict left, float* __restrict right, int n)
{
    if (!v.rotating)
        startPhasors(v);
    if (!v.partialsOnly)
        enterPartialsOnly(v);

    std::array<float, 260> shaped; // room for a last four sums
    const int limit = std::min(n, 256);
    const int count = samplesBeforeSilence(v, limit);
    partialSums(v, shaped.data(), count);
    v.tailLevel *= v.poweredDecay[0];
    const bool finished = count < limit || v.tailLevel < static_cast<double>(silentLevel);
    v.age += count;
    if (!addShaped(v, shaped.data(), 1.2f, left, right, count) || finished)
        v.active = false;
}

} // namespace sorrelin
