#include "engine/SwellModel.h"

#include "engine/DrumModel.h"
#include "engine/FastBlocks.h"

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
    const auto ratio = static_cast<double>(v.riserEndHz / v.riserStartHz);
    std::array<double, swellChunk> sweep;
    if (ratio == 4.0)
    {
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
            sweep[k] = 2.0 * static_cast<double>(x[k]);
        fastmath::exp2InPlace(sweep.data(), n);
    }
    else
    {
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
            sweep[k] = std::pow(ratio, x[k]);
    }

    std::array<double, swellChunk> phases;
    double phase = v.phase[1];
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
    {
        phase += v.riserStartHz * static_cast<float>(sweep[k]) / sampleRate;
        if (phase >= 1.0)
            phase -= 1.0;
        phases[k] = phase;
    }
    v.phase[1] = phase;
    fastmath::sinCyclesOf(phases.data(), tone, n);
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
        tone[k] = tone[k] * x[k] * v.riserAmount;
}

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

    // The bands' cutoffs follow the rise every 16 samples; in between, the filters run from
    // steppers in registers.
    SvfStepper low(v.filter3);
    SvfStepper high(v.filter4);
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
    {
        if ((t0 + static_cast<int>(k)) % 16 == 0)
        {
            low.storeInto(v.filter3);
            high.storeInto(v.filter4);
            const float cutoff = 250.0f * std::pow(v.riseCutoff / 250.0f, x[k]);
            setSvf(v.filter3, cutoff, sampleRate, 1.2f);
            setSvf(v.filter4, 1.1f * cutoff, sampleRate, 1.2f);
            low = SvfStepper(v.filter3);
            high = SvfStepper(v.filter4);
        }
        const float band3 = low.step(noise[2 * k]).bandPass;
        const float band4 = high.step(noise[2 * k + 1]).bandPass;
        const float a = band4 * v.filter4.k * x[k];
        const float b = band3 * v.filter3.k * 1.6f * x[k];
        outLeft[k] = 0.0f + (a + b + tone[k]);
        outRight[k] = 0.0f + (b - a + tone[k]);
    }
    low.storeInto(v.filter3);
    high.storeInto(v.filter4);
}

/** The sine of the landing boom for count samples from hit time h0: from its falling phase
    while it glides, then from a rotating phasor at its final pitch. */
void boomSines(Voice& v, int h0, int count, float* sines)
{
    std::array<double, swellChunk> phases;
    int gliding = 0;
    for (; gliding < count && static_cast<float>(h0 + gliding) < v.glideSamples; ++gliding)
    {
        const float c = 1.0f - std::min(static_cast<float>(h0 + gliding) / v.glideSamples, 1.0f);
        v.phase[0] += (v.glideStart - v.glideEnd) * c * c + v.glideEnd;
        if (v.phase[0] >= 1.0)
            v.phase[0] -= 1.0;
        phases[static_cast<std::size_t>(gliding)] = v.phase[0];
    }
    fastmath::sinCyclesOf(phases.data(), sines, gliding);
    if (gliding == count)
        return;
    if (!v.rotating)
    {
        setPhasor(v, 0, v.glideEnd);
        v.rotating = true;
    }
    double s = v.phasorSin[0];
    double c = v.phasorCos[0];
    for (auto k = static_cast<std::size_t>(gliding); k < static_cast<std::size_t>(count); ++k)
    {
        const double rotated = s * v.rotationCos[0] + c * v.rotationSin[0];
        c = c * v.rotationCos[0] - s * v.rotationSin[0];
        s = rotated;
        sines[k] = static_cast<float>(s);
    }
    v.phasorSin[0] = s;
    v.phasorCos[0] = c;
}

/** Up to n samples of the landing hit from hit time h0 on, forwards; returns how many, and
    whether the last one finished the voice. */
int hitBlock(Voice& v, int h0, int n, RandomGenerator& random, float* __restrict outLeft,
             float* __restrict outRight, bool& finished)
{
    // The envelopes first, as they decide where the hit ends.
    std::array<float, swellChunk> envelope;
    std::array<float, swellChunk> noiseLevel;
    float level0 = v.level[0];
    float level = v.noiseLevel;
    int count = 0;
    while (count < n && !finished)
    {
        const auto k = static_cast<std::size_t>(count++);
        envelope[k] = level0;
        level0 *= v.decay[0];
        noiseLevel[k] = level;
        level *= v.noiseDecay;
        finished = v.hitAmount <= 0.0f || (level0 < silentLevel && level < silentLevel);
    }
    v.level[0] = level0;
    v.noiseLevel = level;

    // The noise: drawn and filtered while audible, then only drawn.
    int audibleNoise = 0;
    while (audibleNoise < count &&
           noiseLevel[static_cast<std::size_t>(audibleNoise)] > inaudibleNoise)
        ++audibleNoise;
    std::array<float, swellChunk> shaped;
    random.fillWhite(shaped.data(), audibleNoise);
    random.skip(count - audibleNoise);
    SvfStepper filter(v.filter1);
    for (std::size_t k = 0; k < static_cast<std::size_t>(audibleNoise); ++k)
        shaped[k] = 1.5f * noiseLevel[k] * (filter.step(shaped[k]).bandPass * v.filter1.k);
    filter.storeInto(v.filter1);
    std::fill(shaped.begin() + audibleNoise, shaped.begin() + count, 0.0f);
    if (v.hitAmount <= 0.0f)
    {
        // Silent, but the boom's phase still runs on.
        std::fill_n(outLeft, count, 0.0f);
        std::fill_n(outRight, count, 0.0f);
    }

    std::array<float, swellChunk> boom;
    boomSines(v, h0, count, boom.data());
    if (v.hitAmount <= 0.0f)
        return count;

    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
        shaped[k] = 1.3f * (boom[k] * envelope[k] + shaped[k]);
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
