// The Drum and Kachi voices rendered a block at a time. They compute what the per-sample
// routine in DrumModel.h describes: during the pitch drop the partial sines are evaluated four
// at a time; afterwards each partial is a rotating phasor, and the shaping, release and pan
// run over the whole block.

#include "engine/DrumModel.h"
#include "engine/FastBlocks.h"

#include <cmath>

namespace sorrelin
{

void startPhasors(Voice& v)
{
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
    {
        const double phase = fastmath::twoPi * v.phase[j];
        const double step = fastmath::twoPi * static_cast<double>(v.increment[j]);
        v.phasorSin[j] = std::sin(phase);
        v.phasorCos[j] = std::cos(phase);
        v.rotationSin[j] = std::sin(step);
        v.rotationCos[j] = std::cos(step);
        // Partials already trimmed as inaudible stay silent.
        const bool audible = static_cast<int>(j) < v.audiblePartials;
        v.partialGain[j] =
            audible ? static_cast<double>(v.level[j]) * static_cast<double>(v.amplitude[j]) : 0.0;
        v.partialDecay[j] = v.decay[j];
    }
    v.rotating = true;
}

namespace
{

#if SORRELIN_SSE2
/** The first 2 * Pairs phasors held in registers for a run of samples. */
template <std::size_t Pairs = maxPartials / 2>
struct PhasorBank
{
    PhasorBank() = default;
    explicit PhasorBank(const Voice& v) { load(v); }

    void load(const Voice& v)
    {
        for (std::size_t p = 0; p < Pairs; ++p)
        {
            sine[p] = _mm_load_pd(v.phasorSin.data() + 2 * p);
            cosine[p] = _mm_load_pd(v.phasorCos.data() + 2 * p);
            stepSine[p] = _mm_load_pd(v.rotationSin.data() + 2 * p);
            stepCosine[p] = _mm_load_pd(v.rotationCos.data() + 2 * p);
            gain[p] = _mm_load_pd(v.partialGain.data() + 2 * p);
            decay[p] = _mm_load_pd(v.partialDecay.data() + 2 * p);
        }
    }

    void storeInto(Voice& v) const
    {
        for (std::size_t p = 0; p < Pairs; ++p)
        {
            _mm_store_pd(v.phasorSin.data() + 2 * p, sine[p]);
            _mm_store_pd(v.phasorCos.data() + 2 * p, cosine[p]);
            _mm_store_pd(v.partialGain.data() + 2 * p, gain[p]);
        }
    }

    float next()
    {
        __m128d sum = _mm_setzero_pd();
        for (std::size_t p = 0; p < Pairs; ++p)
        {
            sum = _mm_add_pd(sum, _mm_mul_pd(sine[p], gain[p]));
            const __m128d s = sine[p];
            sine[p] = _mm_add_pd(_mm_mul_pd(s, stepCosine[p]), _mm_mul_pd(cosine[p], stepSine[p]));
            cosine[p] =
                _mm_sub_pd(_mm_mul_pd(cosine[p], stepCosine[p]), _mm_mul_pd(s, stepSine[p]));
            gain[p] = _mm_mul_pd(gain[p], decay[p]);
        }
        const __m128d total = _mm_add_sd(sum, _mm_unpackhi_pd(sum, sum));
        return static_cast<float>(_mm_cvtsd_f64(total));
    }

    __m128d sine[Pairs], cosine[Pairs], stepSine[Pairs], stepCosine[Pairs], gain[Pairs],
        decay[Pairs];
};
#else
template <std::size_t Pairs = maxPartials / 2>
struct PhasorBank
{
    PhasorBank() = default;
    explicit PhasorBank(Voice& v) { load(v); }
    void load(Voice& v) { voice = &v; }
    void storeInto(Voice&) const {}
    float next()
    {
        const float level0 = voice->level[0];
        const float sum = phasorPartialSum(*voice);
        voice->level[0] = level0;
        return sum;
    }
    Voice* voice = nullptr;
};
#endif

/** How many pairs of partials still sound; the ones above have faded below audibility (the
    same rule as trimInaudiblePartials), and their gains only fall further. */
std::size_t audiblePairs(const Voice& v)
{
    auto audible = [&v](std::size_t j) { return std::abs(v.partialGain[j]) >= inaudiblePartial; };
    if (audible(4) || audible(5))
        return 3;
    if (audible(2) || audible(3))
        return 2;
    return 1;
}

/** Partials only, for up to limit samples; returns the samples produced. */
template <std::size_t Pairs>
int runPartials(Voice& v, float* shaped, int limit, bool& finished)
{
    PhasorBank<Pairs> bank(v);
    float level0 = v.level[0];
    const float decay0 = v.decay[0];
    int count = 0;
    while (count < limit && !finished)
    {
        shaped[count++] = 1.2f * bank.next();
        level0 *= decay0;
        finished = level0 < silentLevel;
    }
    bank.storeInto(v);
    v.level[0] = level0;
    return count;
}

} // namespace

namespace
{

/** The partial sum during the pitch drop, all six partials at once: each partial's sine at
    its phase, then the phases move on by the pitch factor and the levels decay. */
float directPartialSum(Voice& v, float pitchFactor)
{
#if SORRELIN_SSE2
    alignas(16) float weights[8] = {};
    for (std::size_t j = 0; j < static_cast<std::size_t>(maxPartials); ++j)
        weights[j] = static_cast<int>(j) < v.audiblePartials ? v.level[j] * v.amplitude[j] : 0.0f;

    // Each phase folded to [-0.5, 0.5] cycles in double, then the sines four at a time in
    // single precision.
    __m128d folded[3];
    const __m128d one = _mm_set1_pd(1.0);
    for (std::size_t p = 0; p < 3; ++p)
    {
        const __m128d phase = _mm_load_pd(v.phase.data() + 2 * p);
        folded[p] = _mm_sub_pd(phase, _mm_cvtepi32_pd(_mm_cvtpd_epi32(phase)));
        const __m128 increments =
            _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(v.increment.data() + 2 * p)));
        const __m128d advance = _mm_cvtps_pd(_mm_mul_ps(_mm_set1_ps(pitchFactor), increments));
        __m128d advanced = _mm_add_pd(phase, advance);
        advanced = _mm_sub_pd(advanced, _mm_and_pd(_mm_cmpge_pd(advanced, one), one));
        _mm_store_pd(v.phase.data() + 2 * p, advanced);
    }
    const __m128 low = _mm_movelh_ps(_mm_cvtpd_ps(folded[0]), _mm_cvtpd_ps(folded[1]));
    const __m128 high = _mm_cvtpd_ps(folded[2]);

    auto sines = [](__m128 p)
    {
        const __m128 signBit = _mm_set1_ps(-0.0f);
        const __m128 quarter = _mm_set1_ps(0.25f);
        const __m128 a = _mm_andnot_ps(signBit, p);
        const __m128 fold = _mm_sub_ps(quarter, _mm_andnot_ps(signBit, _mm_sub_ps(a, quarter)));
        const __m128 x =
            _mm_mul_ps(_mm_set1_ps(6.2831853071795865f), _mm_or_ps(fold, _mm_and_ps(signBit, p)));
        const __m128 x2 = _mm_mul_ps(x, x);
        __m128 s = _mm_set1_ps(-1.0f / 39916800.0f);
        s = _mm_add_ps(_mm_mul_ps(s, x2), _mm_set1_ps(1.0f / 362880.0f));
        s = _mm_sub_ps(_mm_mul_ps(s, x2), _mm_set1_ps(1.0f / 5040.0f));
        s = _mm_add_ps(_mm_mul_ps(s, x2), _mm_set1_ps(1.0f / 120.0f));
        s = _mm_sub_ps(_mm_mul_ps(s, x2), _mm_set1_ps(1.0f / 6.0f));
        s = _mm_add_ps(_mm_mul_ps(s, x2), _mm_set1_ps(1.0f));
        return _mm_mul_ps(x, s);
    };
    __m128 sum = _mm_add_ps(_mm_mul_ps(sines(low), _mm_load_ps(weights)),
                            _mm_mul_ps(sines(high), _mm_load_ps(weights + 4)));
    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    sum = _mm_add_ss(sum, _mm_shuffle_ps(sum, sum, 1));

    for (std::size_t j = 0; j < static_cast<std::size_t>(v.audiblePartials); ++j)
        v.level[j] *= v.decay[j];
    return _mm_cvtss_f32(sum);
#else
    float sum = 0.0f;
    for (std::size_t j = 0; j < static_cast<std::size_t>(v.audiblePartials); ++j)
    {
        sum += fastmath::sinCycles(v.phase[j]) * v.level[j] * v.amplitude[j];
        v.phase[j] += pitchFactor * v.increment[j];
        if (v.phase[j] >= 1.0)
            v.phase[j] -= 1.0;
        v.level[j] *= v.decay[j];
    }
    return sum;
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

} // namespace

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

    std::array<float, 256> shaped;
    std::array<float, 256> pitchFactors;
    const int limit = std::min(n, static_cast<int>(shaped.size()));
    if (!v.rotating)
        dropPitchFactors(v, v.age, pitchFactors.data(), limit);
    int count = 0;
    bool finished = false;
    PhasorBank<> bank;
    bool banked = false;
    while (count < limit && !finished)
    {
        const int t = v.age + count;
        if (!v.rotating && drumPitchSettledAt(v, t))
            startPhasors(v);
        if (v.rotating && !banked)
        {
            bank.load(v);
            banked = true;
        }
        float sum = 0.0f;
        if (banked)
        {
            sum = bank.next();
            v.level[0] *= v.decay[0];
        }
        else
        {
            sum = directPartialSum(v, pitchFactors[static_cast<std::size_t>(count)]);
        }

        float noise = 0.0f;
        if (v.noiseLevel > silentLevel)
        {
            const auto out = stepSvf(v.filter1, random.white());
            noise = out.bandPass * v.filter1.k * v.noiseAmount * 2.0f * v.noiseLevel;
            v.noiseLevel *= v.noiseDecay;
        }
        float rumble = 0.0f;
        if (v.rumbleAmount > 0.0f && v.rumbleLevel > silentLevel)
        {
            const auto out = stepSvf(v.filter2, random.white());
            rumble = v.rumbleAmount * 3.0f * v.rumbleLevel * out.lowPass;
            v.rumbleLevel *= v.rumbleDecay;
        }
        const float ramped = t < v.attackSamples
                                 ? sum * static_cast<float>(t) / static_cast<float>(v.attackSamples)
                                 : sum;
        shaped[static_cast<std::size_t>(count++)] = 1.2f * (noise + ramped + rumble);
        finished = v.level[0] < silentLevel && !(v.noiseLevel > silentLevel) &&
                   (v.rumbleAmount <= 0.0f || !(v.rumbleLevel > silentLevel));
    }
    if (banked)
        bank.storeInto(v);
    v.age += count;
    fastmath::tanhInPlace(shaped.data(), count);
    if (!addReleased(v, shaped.data(), left, right, count) || finished)
        v.active = false;
}

void renderDrumPartials(Voice& v, float* __restrict left, float* __restrict right, int n)
{
    if (!v.rotating)
        startPhasors(v);

    std::array<float, 256> shaped;
    const int limit = std::min(n, static_cast<int>(shaped.size()));
    bool finished = false;
    int count = 0;
    switch (audiblePairs(v))
    {
    case 1:
        count = runPartials<1>(v, shaped.data(), limit, finished);
        break;
    case 2:
        count = runPartials<2>(v, shaped.data(), limit, finished);
        break;
    default:
        count = runPartials<3>(v, shaped.data(), limit, finished);
        break;
    }
    v.age += count;
    fastmath::tanhInPlace(shaped.data(), count);
    if (!addReleased(v, shaped.data(), left, right, count) || finished)
        v.active = false;
}

} // namespace sorrelin
