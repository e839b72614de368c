#include "engine/SwellModel.h"

#include "engine/Boom.h"
#include "engine/FastBlocks.h"
#include "engine/Kernels.h"
#include "engine/NoiseBursts.h"
#include "engine/SwellKernels.h"
#include "simd/Simd.h"

namespace sorrelin
{

int swellBeats(float lengthChoice)
{
    constexpr std::array<int, 5> beats{1, 2, 4, 8, 16};
    return beats[static_cast<std::size_t>(std::clamp(roundHalfEven(lengthChoice), 0, 4))];
}

SwellVoice swellVoice(const HitSetup& hit)
{
    SwellVoice v;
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
    v.boom.glideStart = 90.0f / sr;
    v.boom.glideEnd = 42.0f / sr;
    v.boom.glideSamples = 0.15f * sr;
    v.boom.level = 1.0f;
    v.boom.decay = decayFactor(1.6f * hit.envelope, sr);
    v.hitNoise.level = 1.0f;
    v.hitNoise.decay = decayFactor(0.12, sr);
    setSvf(v.hitNoise.filter, std::min(0.4f * sr, 1800.0f), sr, 0.6f);

    v.reverse = values[ControlId::Reverse] > 0.5f;
    return v;
}

namespace
{

/** n samples of a forward rise from voice time t0. */
void forwardRise(SwellVoice& v, int t0, int n, float sampleRate, RandomGenerator& random,
                 float* outLeft, float* outRight)
{
    std::array<float, swellChunk> x;
    swell::riseShapes(v, t0, n, false, x.data());
    // Each sample draws for the lower band, then for the upper one.
    std::array<float, 2 * swellChunk> noise;
    random.fillWhite(noise.data(), 2 * n);
    swell::riseBlock(v, t0, n, x.data(), noise.data(), sampleRate, outLeft, outRight);
}

/** n samples of a reversed rise from voice time t0, falling from its top, with the landing
    hit sounding under it from the start: each sample draws for the two bands, then for the
    hit. The hit does not end the voice while the rise lasts. */
void reversedRise(SwellVoice& v, int t0, int n, float sampleRate, RandomGenerator& random,
                  float* outLeft, float* outRight)
{
    std::array<float, 3 * swellChunk> drawn;
    random.fillWhite(drawn.data(), 3 * n);
    std::array<float, 2 * swellChunk> bandNoise;
    std::array<float, swellChunk> hitNoise;
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
    {
        bandNoise[2 * k] = drawn[3 * k];
        bandNoise[2 * k + 1] = drawn[3 * k + 1];
        hitNoise[k] = drawn[3 * k + 2];
    }
    std::array<float, swellChunk> x;
    swell::riseShapes(v, t0, n, true, x.data());
    swell::riseBlock(v, t0, n, x.data(), bandNoise.data(), sampleRate, outLeft, outRight);
    // Silent, the hit adds nothing; it cannot end here.
    if (v.hitAmount <= 0.0f)
        return;
    std::array<float, swellChunk> hit;
    bool unused = false;
    const int count = swell::hitSamples(v, t0, n, false, hitNoise.data(), hit.data(), unused);
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
    {
        outLeft[k] += hit[k];
        outRight[k] += hit[k];
    }
}

/** Up to n model samples of the voice from its age on; returns how many, whether the last one
    finished the voice, and whether they are the landing hit's alone, the same on both sides,
    which then are in outLeft only. Forwards the rise comes first and the hit lands after it;
    reversed, the hit starts with the falling rise and rings on past it. */
int swellSamples(SwellVoice& v, int age, int n, float sampleRate, RandomGenerator& random,
                 float* outLeft, float* outRight, bool& finished, bool& landingAlone)
{
    const int rising = std::clamp(v.riseSamples - age, 0, n);
    if (rising > 0)
    {
        if (v.reverse)
            reversedRise(v, age, rising, sampleRate, random, outLeft, outRight);
        else
            forwardRise(v, age, rising, sampleRate, random, outLeft, outRight);
    }
    if (rising == n)
        return n;
    // Reversed, the hit's time is the voice's; forwards it starts where the rise ends.
    const int hitTime = v.reverse ? age + rising : age + rising - v.riseSamples;
    landingAlone = rising == 0;
    return rising + swell::landingHit(v, hitTime, n - rising, random, outLeft + rising,
                                      landingAlone ? nullptr : outRight + rising, finished);
}

} // namespace

void renderSwellVoice(Voice& v, float* __restrict left, float* __restrict right, int n,
                      float sampleRate, RandomGenerator& random)
{
    int i = 0;
    for (; i < n && v.delay > 0; ++i)
        --v.delay;

    auto& swellVoice = *std::get_if<SwellVoice>(&v.state);
    std::array<float, swellChunk> outLeft;
    std::array<float, swellChunk> outRight;
    while (i < n && v.active)
    {
        const int wanted = samplesBeforeReleaseEnds(v, std::min(swellChunk, n - i));
        bool finished = false;
        bool landingAlone = false;
        const int count = swellSamples(swellVoice, v.age, wanted, sampleRate, random,
                                       outLeft.data(), outRight.data(), finished, landingAlone);
        v.age += count;
        addReleased(v, outLeft.data(), landingAlone ? outLeft.data() : outRight.data(), left + i,
                    right + i, count);
        i += count;
        if (finished)
            v.active = false;
    }
}

} // namespace sorrelin
