#include "engine/SwellModel.h"

#include "engine/Boom.h"
#include "engine/FastBlocks.h"
#include "engine/Kernels.h"
#include "engine/NoiseBursts.h"
#include "engine/SwellKernels.h"
#include "simd/Simd.h"

#include <span>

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

/** The draws of a rise's n samples from voice time t0 into the block, and, reversed, the
    landing hit under it from the start, which the rise's outputs take on when they are made:
    each sample draws for the lower band, then the upper one, then reversed for the hit. The
    hit does not end the voice while the rise lasts. */
void drawRise(SwellBlock& b, SwellVoice& v, int t0, int n, RandomGenerator& random)
{
    kernels().riseShapes({static_cast<float>(v.riseSamples), v.riseCurve, v.reverse}, t0, n,
                         b.x.data());
    if (!v.reverse)
    {
        random.fillWhite(b.noise.data(), 2 * n);
        return;
    }
    std::array<float, 3 * swellChunk> drawn;
    random.fillWhite(drawn.data(), 3 * n);
    std::array<float, swellChunk> hitNoise;
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
    {
        b.noise[2 * k] = drawn[3 * k];
        b.noise[2 * k + 1] = drawn[3 * k + 1];
        hitNoise[k] = drawn[3 * k + 2];
    }
    // Silent, the hit adds nothing.
    bool unused = false;
    if (v.hitAmount > 0.0f)
        b.hitUnder = swell::hitSamples(v, t0, n, false, hitNoise.data(), b.hit.data(), unused);
}

/** Up to a chunk of the voice's samples of n into the block, after what is left of its delay,
    taking all their draws: the landing hit's outputs, the rise's shapes and draws, and,
    reversed, the hit under the rise. Returns how many samples of n it covered. */
int prepareSwellBlock(SwellBlock& b, Voice& v, float* left, float* right, int n,
                      RandomGenerator& random)
{
    int i = 0;
    for (; i < n && v.delay > 0; ++i)
        --v.delay;
    b.voice = &v;
    b.left = left + i;
    b.right = right + i;
    b.t0 = v.age;
    b.count = 0;
    b.rising = 0;
    b.hitUnder = 0;
    b.landingAlone = false;
    b.finished = false;
    if (i == n)
        return n;

    // Up to a chunk of the voice from its age on. Forwards the rise comes first and the hit lands
    // after it; reversed, the hit starts with the falling rise and rings on past it.
    auto& sv = *std::get_if<SwellVoice>(&v.state);
    const int wanted = samplesBeforeReleaseEnds(v, std::min(swellChunk, n - i));
    const int age = v.age;
    b.rising = std::clamp(sv.riseSamples - age, 0, wanted);
    if (b.rising > 0)
        drawRise(b, sv, age, b.rising, random);
    b.count = b.rising;
    if (b.rising < wanted)
    {
        // Reversed, the hit's time is the voice's; forwards it starts where the rise ends.
        const int hitTime = sv.reverse ? age + b.rising : age + b.rising - sv.riseSamples;
        b.landingAlone = b.rising == 0;
        b.count +=
            swell::landingHit(sv, hitTime, wanted - b.rising, random, b.outLeft.data() + b.rising,
                              b.landingAlone ? nullptr : b.outRight.data() + b.rising, b.finished);
    }
    v.age += b.count;
    return i + b.count;
}

/** Once its rise is made: the block's samples with gain, release and pan into its voice's
    sound's buffers, and the voice ended where it finished. */
void finishSwellBlock(SwellBlock& b)
{
    auto& v = *b.voice;
    for (std::size_t k = 0; k < static_cast<std::size_t>(b.hitUnder); ++k)
    {
        b.outLeft[k] += b.hit[k];
        b.outRight[k] += b.hit[k];
    }
    addReleased(v, b.outLeft.data(), b.landingAlone ? b.outLeft.data() : b.outRight.data(), b.left,
                b.right, b.count);
    if (b.finished)
        v.active = false;
}

} // namespace

int SwellLanes::add(Voice& v, float* left, float* right, int n, float rate, RandomGenerator& random)
{
    if (count == capacity)
        flush();
    sampleRate = rate;
    return prepareSwellBlock(blocks[static_cast<std::size_t>(count++)], v, left, right, n, random);
}

void SwellLanes::flush()
{
    if (count == 0)
        return;
    std::array<swell::RiseJob, capacity> rises;
    int rising = 0;
    for (auto& b : std::span(blocks).first(static_cast<std::size_t>(count)))
        if (b.rising > 0)
            rises[static_cast<std::size_t>(rising++)] = {std::get_if<SwellVoice>(&b.voice->state),
                                                         b.t0,
                                                         b.rising,
                                                         b.x.data(),
                                                         b.noise.data(),
                                                         b.outLeft.data(),
                                                         b.outRight.data()};
    if (rising > 0)
        kernels().riseBlocks(rises.data(), rising, sampleRate);
    for (int j = 0; j < count; ++j)
        finishSwellBlock(blocks[static_cast<std::size_t>(j)]);
    count = 0;
}

} // namespace sorrelin
