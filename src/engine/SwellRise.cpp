// The Swell's rise: its two sweeping noise bands side by side, and its rising tone.

#include "engine/Boom.h"
#include "engine/FastBlocks.h"
#include "engine/Kernels.h"
#include "engine/NoiseBursts.h"
#include "engine/SwellKernels.h"
#include "engine/SwellModel.h"
#include "simd/Simd.h"

namespace sorrelin
{

namespace
{

using simd::floats;

/** The rise's two noise bands, the lower and the upper, in one register: the four integrator
    states (the lower band's ic1, the upper one's ic1, the lower one's ic2, the upper one's ic2)
    take a sample's update for both bands in three products and two sums, computing exactly
    what each band's SvfStepper would. Between retunes they move four samples a step, which
    rounds otherwise by a few parts in 10^7. The outputs come two samples at a time,
    interleaved: (lower, upper, next lower, next upper). */
class BandPair
{
public:
    BandPair(const SvfCoefficients& low, const SvfCoefficients& high)
    {
        const SvfStepper l(low);
        const SvfStepper h(high);
        state = floats{l.ic1, h.ic1, l.ic2, h.ic2};
        own = floats{l.m11, h.m11, l.m22, h.m22};
        cross = floats{l.m12, h.m12, l.m21, h.m21};
        drive = floats{l.b1, h.b1, l.b2, h.b2};
        a1 = floats{l.a1, h.a1, l.a1, h.a1};
        a2 = floats{l.a2, h.a2, l.a2, h.a2};
        gains = floats{low.k, high.k, low.k, high.k};
    }

    /** New coefficients for both bands, each given as (lower, upper) in the low two lanes,
        turned into the steppers' the way SvfStepper does; the states stay. */
    void retune(floats newA1, floats newA2, floats newA3, float k)
    {
        a1 = simd::lowHalves(newA1, newA1);
        a2 = simd::lowHalves(newA2, newA2);
        const auto terms = svfTermsOf(newA1, newA2, newA3);
        own = simd::lowHalves(terms.m11, terms.m22);
        cross = simd::lowHalves(terms.m12, terms.m21);
        drive = simd::lowHalves(terms.m21, terms.b2);
        gains = floats(k);
    }

    /** How both bands move four samples on at the coefficients they have, each share given as
        (lower, upper) in the low two lanes. */
    void moveFourWith(const swell::FourSteps<floats>& f)
    {
        fourOwn = simd::lowHalves(f.own1, f.own2);
        fourCross = simd::lowHalves(f.other1, f.other2);
        for (std::size_t i = 0; i < 4; ++i)
            fourDrive[i] = simd::lowHalves(f.inputTo1[i], f.inputTo2[i]);
    }

    /** Four samples of both bands from their eight draws into `out`, as twoSamples gives two
        pairs of them. The state moves the four samples on in one step, so that from one four
        to the next it waits on one step's products and sums; the three states between branch
        off it sample by sample. */
    void fourSamples(const float* noise, float* out)
    {
        const floats front = floats::load_unaligned(noise);
        const floats back = floats::load_unaligned(noise + 4);
        const std::array<floats, 4> drawn{
            simd::lowHalves(front, front), simd::highHalves(front, front),
            simd::lowHalves(back, back), simd::highHalves(back, back)};
        const floats first = state;
        const floats inputs = (fourDrive[0] * drawn[0] + fourDrive[1] * drawn[1]) +
                              (fourDrive[2] * drawn[2] + fourDrive[3] * drawn[3]);
        state = fourOwn * first + (fourCross * swapped(first) + inputs);
        const floats second = stepped(first, drawn[0]);
        const floats third = stepped(second, drawn[1]);
        const floats fourth = stepped(third, drawn[2]);
        scaledBands(first, second, front).store_unaligned(out);
        scaledBands(third, fourth, back).store_unaligned(out + 4);
    }

    /** Two samples of both bands from their four draws, (lower, upper) for each, scaled by
        their gains and shapes: band3 k3 1.6 and band4 k4, with the products in that order. */
    floats twoSamples(const float* noise)
    {
        const floats drawn = floats::load_unaligned(noise);
        const floats first = state;
        advance(simd::lowHalves(drawn, drawn));
        const floats second = state;
        advance(simd::highHalves(drawn, drawn));
        return scaledBands(first, second, drawn);
    }

    /** One sample, in the low two lanes. */
    floats oneSample(const float* noise)
    {
        const floats drawn{noise[0], noise[1], noise[0], noise[1]};
        const floats first = state;
        advance(drawn);
        return scaledBands(first, first, drawn);
    }

    void storeInto(SvfCoefficients& low, SvfCoefficients& high) const
    {
        alignas(16) std::array<float, 4> lanes{};
        state.store_aligned(lanes.data());
        low.ic1eq = lanes[0];
        high.ic1eq = lanes[1];
        low.ic2eq = lanes[2];
        high.ic2eq = lanes[3];
    }

private:
    void advance(floats drawn) { state = stepped(state, drawn); }

    /** next1 = m11 ic1 + (m12 ic2 + b1 x) in the low lanes, next2 = m22 ic2 + (m21 ic1 + b2 x)
        in the high ones, from draws (lower, upper, lower, upper). */
    floats stepped(floats from, floats drawn) const
    {
        return own * from + (cross * swapped(from) + drive * drawn);
    }

    /** Each band's ic2 where its ic1 is, and the other way round. */
    static floats swapped(floats s)
    {
        return xsimd::swizzle(s, xsimd::batch_constant<simd::uints, 2, 3, 0, 1>());
    }

    /** The band-pass a1 ic1 + a2 (x - ic2) of the samples whose states were `first` and
        `second`, times gain and shape. */
    floats scaledBands(floats first, floats second, floats drawn) const
    {
        const floats ic1 = simd::lowHalves(first, second);
        const floats ic2 = simd::highHalves(first, second);
        const floats band = a1 * ic1 + a2 * (drawn - ic2);
        return (band * gains) * shaping;
    }

    floats state, own, cross, drive, a1, a2, gains;
    floats fourOwn, fourCross;
    std::array<floats, 4> fourDrive;
    const floats shaping{1.6f, 1.0f, 1.6f, 1.0f};
};

/** The rising tone's step in cycles for each of n samples of shape x: the start pitch times
    the sweep, which is two octaves over the rise, over the rate. */
void riserSteps(const SwellVoice& v, const float* x, int n, float sampleRate, float* steps)
{
    const float start = v.riserStartHz;
    if (static_cast<double>(v.riserEndHz / v.riserStartHz) != 4.0)
    {
        for (int k = 0; k < n; ++k)
            steps[k] = start * swell::riserSweep(v, x[k]) / sampleRate;
        return;
    }
    const int wide = kernels().riserSteps(start, sampleRate, x, n, steps);
    fastmath::mapInto(x + wide, steps + wide, n - wide,
                      [start, sampleRate](auto shape)
                      { return swell::riserStepAt(start, sampleRate, shape); });
}

/** The bands retune every 16 samples of voice time; a chunk holds at most this many. */
constexpr int mostRetunes = swellChunk / 16 + 1;

/** The bands' coefficients over a chunk, (lower, upper) for tuning e at 2 e: the ones it
    starts with, then its retunes', worked eight lanes at a time where the wide kernels run,
    else four; and for each, how they move the bands four samples on. */
class BandTunings
{
public:
    /** The tunings of the voice's bands as they are, then retuned at samples first,
        first + 16, ... of n, at shapes x. */
    BandTunings(const SwellVoice& v, int first, int n, const float* x, float sampleRate)
        : retunes(first < n ? (n - first + 15) / 16 : 0)
    {
        tuneAt(0, v.lowerBand, v.upperBand);
        retuneAt(v, first, x, sampleRate);
        // The last tuning's load reads the two lanes past it.
        fourStepsUpTo(2 * (retunes + 2));
    }

    int retuneCount() const { return retunes; }

    /** Tuning e's coefficients (lower, upper) in the low two lanes. */
    swell::SvfLanes<floats> at(int e) const { return {load(a1, e), load(a2, e), load(a3, e)}; }

    /** Tuning e's four-sample shares (lower, upper) in the low two lanes. */
    swell::FourSteps<floats> fourStepsOf(int e) const
    {
        swell::FourSteps<floats> f;
        f.own1 = load(own1, e);
        f.other1 = load(other1, e);
        f.other2 = load(other2, e);
        f.own2 = load(own2, e);
        for (std::size_t i = 0; i < 4; ++i)
        {
            f.inputTo1[i] = load(inputTo1[i], e);
            f.inputTo2[i] = load(inputTo2[i], e);
        }
        return f;
    }

private:
    // Room for the tunings, the one past an odd count of retunes, and the two lanes a last
    // load reads past them.
    using Lanes = std::array<float, 2 * mostRetunes + 6>;

    static floats load(const Lanes& lanes, int e)
    {
        return floats::load_unaligned(lanes.data() + 2 * e);
    }

    void tuneAt(std::size_t e, const SvfCoefficients& low, const SvfCoefficients& high)
    {
        a1[2 * e] = low.a1;
        a1[2 * e + 1] = high.a1;
        a2[2 * e] = low.a2;
        a2[2 * e + 1] = high.a2;
        a3[2 * e] = low.a3;
        a3[2 * e + 1] = high.a3;
    }

    /** The retunes' coefficients, from tuning 1 on. */
    void retuneAt(const SwellVoice& v, int first, const float* x, float sampleRate)
    {
        std::array<float, mostRetunes + 1> shapes{};
        for (int r = 0; r < retunes; ++r)
            shapes[static_cast<std::size_t>(r)] = x[first + 16 * r];
        const float octaves = fastmath::log2f(v.riseCutoff / 250.0f);
        float* to1 = a1.data() + 2;
        float* to2 = a2.data() + 2;
        float* to3 = a3.data() + 2;
        int r = kernels().bandRetunes(shapes.data(), retunes, octaves, sampleRate, to1, to2, to3);
        auto tangent = [](floats angle) { return fastmath::tanOfAngle(angle); };
        for (; r < retunes; r += 2)
        {
            const auto at = static_cast<std::size_t>(r);
            const floats twice{shapes[at], shapes[at], shapes[at + 1], shapes[at + 1]};
            const auto lanes = swell::svfLanes(swell::bandCutoffs(twice, octaves), sampleRate,
                                               swell::bandQ, tangent);
            lanes.a1.store_unaligned(to1 + 2 * r);
            lanes.a2.store_unaligned(to2 + 2 * r);
            lanes.a3.store_unaligned(to3 + 2 * r);
        }
    }

    /** The four-sample shares of the lanes of n, and of those up to the next whole four. */
    void fourStepsUpTo(int n)
    {
        swell::FourSteps<float*> rows{own1.data(), other1.data(), other2.data(), own2.data(), {},
                                      {}};
        for (std::size_t i = 0; i < 4; ++i)
        {
            rows.inputTo1[i] = inputTo1[i].data();
            rows.inputTo2[i] = inputTo2[i].data();
        }
        const int wide = kernels().bandFourSteps(a1.data(), a2.data(), a3.data(), n, rows);
        auto widen = [](floats x) { return std::array{simd::widenLow(x), simd::widenHigh(x)}; };
        auto narrow = [](simd::doubles low, simd::doubles high) { return simd::narrow(low, high); };
        auto from = [wide](float* row) { return row + wide; };
        swell::FourSteps<float*> rest{
            from(rows.own1), from(rows.other1), from(rows.other2), from(rows.own2), {}, {}};
        for (std::size_t i = 0; i < 4; ++i)
        {
            rest.inputTo1[i] = from(rows.inputTo1[i]);
            rest.inputTo2[i] = from(rows.inputTo2[i]);
        }
        const int left = n - wide;
        swell::fourStepsOver<simd::Arch>(a1.data() + wide, a2.data() + wide, a3.data() + wide,
                                         left + (-left & 3), rest, widen, narrow);
    }

    int retunes;
    Lanes a1{}, a2{}, a3{};
    // Worked for every lane a load reads, so never read unset.
    Lanes own1, other1, other2, own2;
    std::array<Lanes, 4> inputTo1, inputTo2;
};

/** Room for a block's band outputs, (lower, upper) a sample, and the two a last single
    sample writes past them. */
using BandOutputs = std::array<float, 2 * swellChunk + 2>;

/** The rising tone's phase, moved on sample by sample by its steps and kept in [0, 1). */
struct RiserPhase
{
    const float* steps;
    double* phases;
    double now;

    void advance(int k)
    {
        now = wrapped(now + static_cast<double>(steps[k]));
        phases[k] = now;
    }

    /** Four samples on from sample k: their steps summed among themselves first, so that from
        one four to the next the phase waits on one sum. */
    void advanceFour(int k)
    {
        const double first = static_cast<double>(steps[k]);
        const double second = first + static_cast<double>(steps[k + 1]);
        const double third = second + static_cast<double>(steps[k + 2]);
        const double fourth = third + static_cast<double>(steps[k + 3]);
        phases[k] = wrapped(now + first);
        phases[k + 1] = wrapped(now + second);
        phases[k + 2] = wrapped(now + third);
        now = wrapped(now + fourth);
        phases[k + 3] = now;
    }

    /** A phase less than two cycles, in [0, 1). */
    static double wrapped(double phase) { return phase >= 1.0 ? phase - 1.0 : phase; }
};

/** The rise's recurrences for n samples from voice time t0, each waiting on its last four
    samples, worked in one pass so that they run side by side: the noise bands from two draws a
   sample, their cutoffs following the rise every 16 samples, and, `withTone`, the rising tone's
   phase. Each sample's (lower, upper) goes to `bands`, not yet scaled by x, its phase to `phases`.
 */
template <bool withTone>
void riseRecurrences(SwellVoice& v, int t0, int n, const float* x, const float* steps,
                     const float* noise, float sampleRate, BandOutputs& bands, double* phases)
{
    const int first = (16 - t0 % 16) % 16;
    const BandTunings tunings(v, first, n, x, sampleRate);
    BandPair pair(v.lowerBand, v.upperBand);
    pair.moveFourWith(tunings.fourStepsOf(0));
    RiserPhase riser{steps, phases, v.riserPhase};
    constexpr float gain = 1.0f / swell::bandQ;
    float* out = bands.data();
    int k = 0;
    for (int e = 1;; ++e)
    {
        const int end = std::min(n, first + 16 * (e - 1));
        for (; k + 4 <= end; k += 4)
        {
            if (withTone)
                riser.advanceFour(k);
            pair.fourSamples(noise + 2 * k, out + 2 * k);
        }
        if (k + 2 <= end)
        {
            if (withTone)
            {
                riser.advance(k);
                riser.advance(k + 1);
            }
            pair.twoSamples(noise + 2 * k).store_unaligned(out + 2 * k);
            k += 2;
        }
        if (k < end)
        {
            if (withTone)
                riser.advance(k);
            pair.oneSample(noise + 2 * k).store_unaligned(out + 2 * k);
            ++k;
        }
        if (k >= n)
            break;
        const auto q = tunings.at(e);
        pair.retune(q.a1, q.a2, q.a3, gain);
        pair.moveFourWith(tunings.fourStepsOf(e));
    }
    if (withTone)
        v.riserPhase = riser.now;
    pair.storeInto(v.lowerBand, v.upperBand);
    if (tunings.retuneCount() == 0)
        return;
    alignas(16) std::array<float, 4> a1{}, a2{}, a3{};
    const auto last = tunings.at(tunings.retuneCount());
    last.a1.store_aligned(a1.data());
    last.a2.store_aligned(a2.data());
    last.a3.store_aligned(a3.data());
    for (std::size_t band = 0; band < 2; ++band)
    {
        auto& f = band == 0 ? v.lowerBand : v.upperBand;
        f.k = gain;
        f.a1 = a1[band];
        f.a2 = a2[band];
        f.a3 = a3[band];
    }
}

/** The rise's outputs for n samples from its bands' (lower, upper) outputs and shapes x, with
    the riser's tone at its phases, or without phases silent. */
void riseOutputs(const BandOutputs& bands, const float* x, const double* phases, float amount,
                 int n, float* __restrict outLeft, float* __restrict outRight)
{
    // The widest registers first, then fours, then single samples, all with the same values.
    int k = kernels().riseMix(bands.data(), x, phases, amount, n, outLeft, outRight);
    k += swell::riseMixOn<simd::Arch>(bands.data() + 2 * k, x + k,
                                      phases != nullptr ? phases + k : nullptr, amount, n - k,
                                      outLeft + k, outRight + k);
    for (; k < n; ++k)
    {
        const auto at = static_cast<std::size_t>(2 * k);
        const float tone =
            phases != nullptr
                ? swell::riserToneAt(static_cast<float>(fastmath::foldedCycles(phases[k])), x[k],
                                     amount)
                : 0.0f;
        swell::riseMixAt(bands[at], bands[at + 1], x[k], tone, outLeft[k], outRight[k]);
    }
}

} // namespace

namespace swell
{

void riseShapes(const SwellVoice& v, int t0, int n, bool falling, float* x)
{
    const swell::RiseShape shape{static_cast<float>(v.riseSamples), v.riseCurve, falling};
    int k = kernels().riseShapes(shape, t0, n, x);
    k += swell::riseShapesOf<simd::Arch>(shape, t0 + k, n - k, x + k);
    for (; k < n; ++k)
        x[k] = swell::riseShapeAt(shape, static_cast<float>(t0 + k));
}

void riseBlock(SwellVoice& v, int t0, int n, const float* x, const float* noise, float sampleRate,
               float* __restrict outLeft, float* __restrict outRight)
{
    BandOutputs bands;
    std::array<double, swellChunk> phases;
    // Silent, the riser's phase has nothing to keep up with.
    const bool withTone = v.riserAmount != 0.0f;
    if (withTone)
    {
        std::array<float, swellChunk> steps;
        riserSteps(v, x, n, sampleRate, steps.data());
        riseRecurrences<true>(v, t0, n, x, steps.data(), noise, sampleRate, bands, phases.data());
    }
    else
        riseRecurrences<false>(v, t0, n, x, nullptr, noise, sampleRate, bands, nullptr);
    riseOutputs(bands, x, withTone ? phases.data() : nullptr, v.riserAmount, n, outLeft, outRight);
}

} // namespace swell

} // namespace sorrelin
