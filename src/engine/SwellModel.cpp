#include "engine/SwellModel.h"

#include "engine/Boom.h"
#include "engine/DrumModel.h"
#include "engine/FastBlocks.h"
#include "engine/NoiseBursts.h"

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

namespace
{

constexpr int swellChunk = 256;

/** Gain, release and pan of n model samples into the sound's buffers; the voice ends when
    its release does. */
void addReleased(Voice& v, const float* __restrict fromLeft, const float* __restrict fromRight,
                 float* __restrict left, float* __restrict right, int n)
{
    const float gain = v.gain;
    const float panLeft = v.gainLeft;
    const float panRight = v.gainRight;
    if (v.releaseFactor == 1.0f && v.releaseLevel == 1.0f)
    {
        // No release running: the level stays exactly 1, and the loop vectorises.
        for (int k = 0; k < n; ++k)
        {
            left[k] += gain * fromLeft[k] * panLeft;
            right[k] += gain * fromRight[k] * panRight;
        }
        return;
    }
    for (int k = 0; k < n; ++k)
    {
        const float r = v.releaseLevel;
        v.releaseLevel = r * v.releaseFactor;
        left[k] += r * gain * fromLeft[k] * panLeft;
        right[k] += r * gain * fromRight[k] * panRight;
        if (v.releaseLevel < silentLevel)
            v.active = false;
    }
}

/** The samples the release still lets through, at most n. */
int samplesBeforeReleaseEnds(const Voice& v, int n)
{
    if (v.releaseFactor == 1.0f && v.releaseLevel == 1.0f)
        return n;
    float level = v.releaseLevel;
    for (int i = 0; i < n; ++i)
    {
        level *= v.releaseFactor;
        if (level < silentLevel)
            return i + 1;
    }
    return n;
}

/** The rise's two noise bands, the lower and the upper, each an SvfStepper: side by side in
    one register where SSE2 is there, each lane computing exactly what its stepper would. */
class BandPair
{
public:
#if SORRELIN_SSE2
    BandPair(const SvfCoefficients& low, const SvfCoefficients& high)
    {
        const SvfStepper l(low);
        const SvfStepper h(high);
        a1 = _mm_setr_ps(l.a1, h.a1, 0.0f, 0.0f);
        a2 = _mm_setr_ps(l.a2, h.a2, 0.0f, 0.0f);
        m11 = _mm_setr_ps(l.m11, h.m11, 0.0f, 0.0f);
        m12 = _mm_setr_ps(l.m12, h.m12, 0.0f, 0.0f);
        m21 = _mm_setr_ps(l.m21, h.m21, 0.0f, 0.0f);
        m22 = _mm_setr_ps(l.m22, h.m22, 0.0f, 0.0f);
        b1 = _mm_setr_ps(l.b1, h.b1, 0.0f, 0.0f);
        b2 = _mm_setr_ps(l.b2, h.b2, 0.0f, 0.0f);
        ic1 = _mm_setr_ps(l.ic1, h.ic1, 0.0f, 0.0f);
        ic2 = _mm_setr_ps(l.ic2, h.ic2, 0.0f, 0.0f);
        gains = _mm_setr_ps(low.k, high.k, 0.0f, 0.0f);
        shaping = _mm_setr_ps(1.6f, 1.0f, 0.0f, 0.0f);
    }

    /** New coefficients for both bands (the lower one's in lane 0 of each, the upper one's in
        lane 1), turned into the steppers' the way SvfStepper does; the states stay. */
    void retune(__m128 newA1, __m128 newA2, __m128 newA3, __m128 newGains)
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 two = _mm_set1_ps(2.0f);
        a1 = _mm_movelh_ps(newA1, zero);
        a2 = _mm_movelh_ps(newA2, zero);
        const __m128 a3 = _mm_movelh_ps(newA3, zero);
        // The unused lanes hold no state and take no input, so they stay silent.
        m11 = _mm_sub_ps(_mm_mul_ps(two, a1), one);
        m12 = _mm_mul_ps(_mm_set1_ps(-2.0f), a2);
        m21 = _mm_mul_ps(two, a2);
        m22 = _mm_sub_ps(one, _mm_mul_ps(two, a3));
        b1 = m21;
        b2 = _mm_mul_ps(two, a3);
        gains = _mm_movelh_ps(newGains, zero);
    }

    /** One sample of both bands from their two draws (lower, then upper), each scaled by its gain
       and by x: b = band3 k3 1.6 x and a = band4 k4 x, with the products in that order. */
    void step(const float* noise, float x, float& b, float& a)
    {
        const __m128 in = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(noise));
        const __m128 d = _mm_sub_ps(in, ic2);
        const __m128 band = _mm_add_ps(_mm_mul_ps(a1, ic1), _mm_mul_ps(a2, d));
        const __m128 next1 =
            _mm_add_ps(_mm_mul_ps(m11, ic1), _mm_add_ps(_mm_mul_ps(m12, ic2), _mm_mul_ps(b1, in)));
        const __m128 next2 =
            _mm_add_ps(_mm_mul_ps(m22, ic2), _mm_add_ps(_mm_mul_ps(m21, ic1), _mm_mul_ps(b2, in)));
        ic1 = next1;
        ic2 = next2;
        const __m128 scaled =
            _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(band, gains), shaping), _mm_set1_ps(x));
        b = _mm_cvtss_f32(scaled);
        a = _mm_cvtss_f32(_mm_shuffle_ps(scaled, scaled, 1));
    }

    void storeInto(SvfCoefficients& low, SvfCoefficients& high) const
    {
        alignas(16) std::array<float, 4> first{};
        alignas(16) std::array<float, 4> second{};
        _mm_store_ps(first.data(), ic1);
        _mm_store_ps(second.data(), ic2);
        low.ic1eq = first[0];
        high.ic1eq = first[1];
        low.ic2eq = second[0];
        high.ic2eq = second[1];
    }

private:
    __m128 a1, a2, m11, m12, m21, m22, b1, b2, ic1, ic2, gains, shaping;
#else
    BandPair(const SvfCoefficients& low, const SvfCoefficients& high)
        : lowBand(low)
        , highBand(high)
        , lowK(low.k)
        , highK(high.k)
    {
    }

    void step(const float* noise, float x, float& b, float& a)
    {
        const float band3 = lowBand.step(noise[0]).bandPass;
        const float band4 = highBand.step(noise[1]).bandPass;
        a = band4 * highK * x;
        b = band3 * lowK * 1.6f * x;
    }

    void storeInto(SvfCoefficients& low, SvfCoefficients& high) const
    {
        lowBand.storeInto(low);
        highBand.storeInto(high);
    }

private:
    SvfStepper lowBand;
    SvfStepper highBand;
    float lowK;
    float highK;
#endif
};

/** The rise's shape x for n samples from voice time t0. */
void riseShapes(const Voice& v, int t0, int n, float* x)
{
    for (int k = 0; k < n; ++k)
        x[k] = static_cast<float>(t0 + k) / static_cast<float>(v.riseSamples);
    fastmath::powUnitInPlace(x, n, v.riseCurve);
}

/** The rising tone for n samples of shape x: its pitch sweeps with x, and so does its level. */
void riserTone(Voice& v, const float* x, int n, float sampleRate, float* tone)
{
    std::array<float, swellChunk> sweep;
    if (static_cast<double>(v.riserEndHz / v.riserStartHz) == 4.0)
    {
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
            sweep[k] = 2.0f * x[k];
        fastmath::exp2InPlace(sweep.data(), n);
    }
    else
    {
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
            sweep[k] = swell::riserSweep(v, x[k]);
    }

    std::array<double, swellChunk> phases;
    double phase = v.phase[1];
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
    {
        phase += v.riserStartHz * sweep[k] / sampleRate;
        if (phase >= 1.0)
            phase -= 1.0;
        phases[k] = phase;
    }
    v.phase[1] = phase;
    fastmath::sinCyclesFloatOf(phases.data(), tone, n);
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
        tone[k] = tone[k] * x[k] * v.riserAmount;
}

#if SORRELIN_SSE2
/** The coefficients a1, a2 and a3 setSvf gives four filters of damping 1 / q at these
    cutoffs: its arithmetic, lane by lane. */
struct SvfQuad
{
    __m128 a1, a2, a3;
};

SvfQuad svfQuad(__m128 cutoff, float sampleRate, float q)
{
    const __m128 limited =
        _mm_min_ps(_mm_max_ps(cutoff, _mm_set1_ps(10.0f)), _mm_set1_ps(0.45f * sampleRate));
    // At most 0.45 pi, inside the range of the tangent's series.
    const __m128 angle =
        _mm_div_ps(_mm_mul_ps(_mm_set1_ps(3.14159265358979f), limited), _mm_set1_ps(sampleRate));
    const __m128 g = fastmath::tanOfAnglex4(angle);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 a1 =
        _mm_div_ps(one, _mm_add_ps(one, _mm_mul_ps(g, _mm_add_ps(g, _mm_set1_ps(1.0f / q)))));
    const __m128 a2 = _mm_mul_ps(g, a1);
    return {a1, a2, _mm_mul_ps(g, a2)};
}

/** The rise's noise bands for n samples from voice time t0 at shapes x, from two draws a
    sample: their cutoffs follow the rise every 16 samples, all of a block's retunes worked
    four at a time; in between, the filters run side by side in registers. */
void riseBands(Voice& v, int t0, int n, const float* x, const float* noise, float sampleRate,
               float* __restrict a, float* __restrict b)
{
    constexpr int most = swellChunk / 16 + 4; // retunes in a chunk, rounded up to quads
    const int first = (16 - t0 % 16) % 16;
    const int retunes = first < n ? (n - first + 15) / 16 : 0;

    // The lower band's coefficients in lane 0 and the upper one's in lane 1, per retune.
    alignas(16) std::array<float, 4 * most> a1Pairs{}, a2Pairs{}, a3Pairs{};
    const float octaves = fastmath::log2f(v.riseCutoff / 250.0f);
    for (int r = 0; r < retunes; r += 4)
    {
        alignas(16) std::array<float, 4> shapes{};
        for (int j = 0; j < 4 && r + j < retunes; ++j)
            shapes[static_cast<std::size_t>(j)] = x[first + 16 * (r + j)];
        const __m128 cutoff = _mm_mul_ps(
            _mm_set1_ps(250.0f),
            fastmath::exp2x4(_mm_mul_ps(_mm_load_ps(shapes.data()), _mm_set1_ps(octaves))));
        const auto low = svfQuad(cutoff, sampleRate, 1.2f);
        const auto high = svfQuad(_mm_mul_ps(_mm_set1_ps(1.1f), cutoff), sampleRate, 1.2f);
        auto pairUp = [r](__m128 lows, __m128 highs, std::array<float, 4 * most>& pairs)
        {
            float* at = pairs.data() + 4 * r;
            _mm_store_ps(at, _mm_unpacklo_ps(lows, highs));
            _mm_store_ps(at + 4, _mm_movehl_ps(lows, _mm_unpacklo_ps(lows, highs)));
            _mm_store_ps(at + 8, _mm_unpackhi_ps(lows, highs));
            _mm_store_ps(at + 12, _mm_movehl_ps(lows, _mm_unpackhi_ps(lows, highs)));
        };
        pairUp(low.a1, high.a1, a1Pairs);
        pairUp(low.a2, high.a2, a2Pairs);
        pairUp(low.a3, high.a3, a3Pairs);
    }

    BandPair bands(v.filter3, v.filter4);
    const __m128 gains = _mm_set1_ps(1.0f / 1.2f);
    int k = 0;
    for (int r = 0;; ++r)
    {
        for (const int end = std::min(n, first + 16 * r); k < end; ++k)
            bands.step(noise + 2 * k, x[k], b[k], a[k]);
        if (k >= n)
            break;
        const auto at = static_cast<std::size_t>(4 * r);
        bands.retune(_mm_load_ps(a1Pairs.data() + at), _mm_load_ps(a2Pairs.data() + at),
                     _mm_load_ps(a3Pairs.data() + at), gains);
    }
    bands.storeInto(v.filter3, v.filter4);
    if (retunes > 0)
    {
        const auto last = static_cast<std::size_t>(4 * (retunes - 1));
        for (std::size_t band = 0; band < 2; ++band)
        {
            auto& f = band == 0 ? v.filter3 : v.filter4;
            f.k = 1.0f / 1.2f;
            f.a1 = a1Pairs[last + band];
            f.a2 = a2Pairs[last + band];
            f.a3 = a3Pairs[last + band];
        }
    }
}
#endif

/** n samples of the rise from voice time t0, forwards, into the two outputs. */
void riseBlock(Voice& v, int t0, int n, float sampleRate, RandomGenerator& random,
               float* __restrict outLeft, float* __restrict outRight)
{
    std::array<float, swellChunk> x;
    riseShapes(v, t0, n, x.data());
    std::array<float, swellChunk> tone;
    riserTone(v, x.data(), n, sampleRate, tone.data());
    // Each sample draws for the lower band, then for the upper one.
    std::array<float, 2 * swellChunk> noise;
    random.fillWhite(noise.data(), 2 * n);

#if SORRELIN_SSE2
    std::array<float, swellChunk> a;
    std::array<float, swellChunk> b;
    riseBands(v, t0, n, x.data(), noise.data(), sampleRate, a.data(), b.data());
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
    {
        outLeft[k] = 0.0f + (a[k] + b[k] + tone[k]);
        outRight[k] = 0.0f + (b[k] - a[k] + tone[k]);
    }
#else
    // The bands' cutoffs follow the rise every 16 samples; in between, the filters run side
    // by side in registers.
    BandPair bands(v.filter3, v.filter4);
    int untilRetune = (16 - t0 % 16) % 16;
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k, --untilRetune)
    {
        if (untilRetune == 0)
        {
            bands.storeInto(v.filter3, v.filter4);
            const float cutoff = swell::riseCutoffAt(v, x[k]);
            setSvf(v.filter3, cutoff, sampleRate, 1.2f);
            setSvf(v.filter4, 1.1f * cutoff, sampleRate, 1.2f);
            bands = BandPair(v.filter3, v.filter4);
            untilRetune = 16;
        }
        float a = 0.0f;
        float b = 0.0f;
        bands.step(noise.data() + 2 * k, x[k], b, a);
        outLeft[k] = 0.0f + (a + b + tone[k]);
        outRight[k] = 0.0f + (b - a + tone[k]);
    }
    bands.storeInto(v.filter3, v.filter4);
#endif
}

/** The sine of the landing boom while its pitch still falls, for at most `limit` samples from
    hit time h0; returns how many. The phase moves on over them all: a voice that ends sooner
    is not played again. */
int glideSines(Voice& v, int h0, int limit, float* sines)
{
    std::array<double, swellChunk> phases;
    const int gliding = fallingBoomPhases(v, h0, limit, phases.data());
    fastmath::sinCyclesOf(phases.data(), sines, gliding);
    return gliding;
}

/** Up to n samples of the landing hit from hit time h0 on, forwards; returns how many, and
    whether the last one finished the voice. The envelopes, the noise (drawn ahead, one draw a
    sample, filtered while audible) and the boom's phasor once its pitch holds run in one
    loop, so that their feedback delays overlap. */
int hitBlock(Voice& v, int h0, int n, RandomGenerator& random, float* __restrict outLeft,
             float* __restrict outRight, bool& finished)
{
    std::array<float, swellChunk> glide;
    const int gliding = glideSines(v, h0, n, glide.data());
    const bool rotates = gliding < n;
    if (rotates && !v.rotating)
    {
        setPhasor(v, 0, v.glideEnd);
        v.rotating = true;
    }

    // The boom's sine for every sample of the block: while it glides, then from its phasor.
    std::array<float, swellChunk> sine;
    std::copy_n(glide.begin(), gliding, sine.begin());
    if (rotates)
    {
        std::array<double, swellChunk> sines;
        std::array<double, swellChunk> cosines;
        runBoomPhasor(v, n - gliding, sines.data(), cosines.data());
        for (int k = gliding; k < n; ++k)
            sine[static_cast<std::size_t>(k)] =
                static_cast<float>(sines[static_cast<std::size_t>(k - gliding)]);
    }

    std::array<float, swellChunk> shaped;
    int count = 0;
    {
        const bool noiseAudible = v.noiseLevel > inaudibleNoise;
        DrawnAhead draws(random, noiseAudible ? n : 0);
        SvfStepper filter(v.filter1);
        float level0 = v.level[0];
        float level = v.noiseLevel;
        while (count < n && !finished)
        {
            const auto k = static_cast<std::size_t>(count);
            const float envelope = level0;
            level0 *= v.decay[0];
            const float q = level;
            level *= v.noiseDecay;
            float noise = 0.0f;
            if (noiseAudible)
            {
                const float draw = draws.next();
                if (q > inaudibleNoise)
                    noise = 1.5f * q * (filter.step(draw).bandPass * v.filter1.k);
            }
            shaped[k] = 1.3f * (sine[k] * envelope + noise);
            ++count;
            finished = v.hitAmount <= 0.0f || (level0 < silentLevel && level < silentLevel);
        }
        if (!noiseAudible)
            random.skip(count); // every sample draws, audible or not
        filter.storeInto(v.filter1);
        v.level[0] = level0;
        v.noiseLevel = level;
    }

    if (v.hitAmount <= 0.0f)
    {
        // Silent, but the boom's phase and the noise still ran on.
        std::fill_n(outLeft, count, 0.0f);
        std::fill_n(outRight, count, 0.0f);
        return count;
    }
    fastmath::tanhInPlace(shaped.data(), count);
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
    {
        const float y = shaped[k] * v.hitAmount;
        outLeft[k] = 0.0f + y;
        outRight[k] = 0.0f + y;
    }
    return count;
}

/** Up to n model samples of the voice from its age on; returns how many, and whether the
    last one finished the voice. */
int swellSamples(Voice& v, int n, float sampleRate, RandomGenerator& random, float* outLeft,
                 float* outRight, bool& finished)
{
    int count = 0;
    if (!v.reverse)
    {
        const int rising = std::clamp(v.riseSamples - v.age, 0, n);
        if (rising > 0)
            riseBlock(v, v.age, rising, sampleRate, random, outLeft, outRight);
        count = rising;
        if (count < n)
            count += hitBlock(v, v.age + count - v.riseSamples, n - count, random, outLeft + count,
                              outRight + count, finished);
        return count;
    }
    while (count < n && !finished)
    {
        const auto s = swellSample(v, v.age + count, sampleRate, random);
        outLeft[count] = s.left;
        outRight[count] = s.right;
        finished = s.finished;
        ++count;
    }
    return count;
}

} // namespace

void renderSwellVoice(Voice& v, float* __restrict left, float* __restrict right, int n,
                      float sampleRate, RandomGenerator& random)
{
    int i = 0;
    for (; i < n && v.delay > 0; ++i)
        --v.delay;

    std::array<float, swellChunk> outLeft;
    std::array<float, swellChunk> outRight;
    while (i < n && v.active)
    {
        // The release may end the voice first; no sample past it is made, so the generator
        // gives the next voices what it would have.
        const int wanted = samplesBeforeReleaseEnds(v, std::min(swellChunk, n - i));
        bool finished = false;
        const int count =
            swellSamples(v, wanted, sampleRate, random, outLeft.data(), outRight.data(), finished);
        v.age += count;
        addReleased(v, outLeft.data(), outRight.data(), left + i, right + i, count);
        i += count;
        if (finished)
            v.active = false;
    }
}

} // namespace sorrelin
