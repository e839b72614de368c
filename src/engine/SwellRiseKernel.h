#pragma once

// The Swell's rise for a block: its two sweeping noise bands side by side, and its rising tone,
// written once for the kernel table of every instruction set (Kernels.h), each of which
// compiles it for its own registers. Everything here has internal linkage.

#include "engine/FastBlocks.h"
#include "engine/SwellKernels.h"
#include "engine/SwellModel.h"

#include <optional>
#include <utility>

namespace sorrelin::swell
{

namespace
{

using simd::floats;

/** Lane i of the result, block by block of four lanes: lane pick[i % 4] of the block's four
    lanes of `a` followed by its four of `b`. It moves lanes within blocks only, so that each
    rise's lanes stay its own at every width. */
template <int p0, int p1, int p2, int p3, class V>
V inBlocks(V a, V b)
{
    constexpr std::array<int, 4> pick{p0, p1, p2, p3};
    constexpr int size = static_cast<int>(V::size);
    auto lane = [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        return V(__builtin_shufflevector(
            a.data, b.data,
            (pick[I % 4] < 4 ? static_cast<int>(I - I % 4) + pick[I % 4]
                             : size + static_cast<int>(I - I % 4) + pick[I % 4] - 4)...));
    };
    return lane(std::make_index_sequence<V::size>());
}

/** The registers of one or more rises' two noise bands, the lower and the upper, four lanes a
    rise: the four integrator states (the lower band's ic1, the upper one's ic1, the lower one's
    ic2, the upper one's ic2) take a sample's update for both bands in three products and two
    sums, computing exactly what each band's SvfStepper would. Between retunes they move four
    samples a step, which rounds otherwise by a few parts in 10^7. Several rises side by side
    wait on their steps together. */
template <class V>
struct BandLanes
{
    static constexpr std::size_t rises = V::size / 4;

    V state, own, cross, drive, a1, a2, gains;
    V fourOwn, fourCross;
    std::array<V, 4> fourDrive;

    /** The lower halves of each block's two pairs, and the upper ones. */
    static V lowHalves(V a, V b) { return inBlocks<0, 1, 4, 5>(a, b); }
    static V highHalves(V a, V b) { return inBlocks<2, 3, 6, 7>(a, b); }

    /** Each band's ic2 where its ic1 is, and the other way round. */
    static V swapped(V s) { return inBlocks<2, 3, 0, 1>(s, s); }

    /** next1 = m11 ic1 + (m12 ic2 + b1 x) in the low lanes, next2 = m22 ic2 + (m21 ic1 + b2 x)
        in the high ones, from draws (lower, upper, lower, upper). */
    V stepped(V from, V drawn) const
    {
        return own * from + (cross * swapped(from) + drive * drawn);
    }

    /** The band-pass a1 ic1 + a2 (x - ic2) of the samples whose states were `first` and
        `second`, times gain and shape: band3 k3 1.6 and band4 k4, with the products in that
        order. */
    V scaledBands(V first, V second, V drawn) const
    {
        const V ic1 = lowHalves(first, second);
        const V ic2 = highHalves(first, second);
        const V band = a1 * ic1 + a2 * (drawn - ic2);
        return (band * gains) * partsInLanes<V>(std::array{1.6f, 1.0f});
    }

    /** Four samples of each rise's bands from its eight draws into its `out`, two pairs of
        (lower, upper) at a time. The state moves the four samples on in one step, so that from
        one four to the next it waits on one step's products and sums; the three states between
        branch off it sample by sample. */
    void fourSamples(const std::array<const float*, rises>& noise,
                     const std::array<float*, rises>& out)
    {
        const V front = joined([&](std::size_t r) { return floats::load_unaligned(noise[r]); });
        const V back = joined([&](std::size_t r) { return floats::load_unaligned(noise[r] + 4); });
        const std::array<V, 4> drawn{lowHalves(front, front), highHalves(front, front),
                                     lowHalves(back, back), highHalves(back, back)};
        const V first = state;
        const V inputs = (fourDrive[0] * drawn[0] + fourDrive[1] * drawn[1]) +
                         (fourDrive[2] * drawn[2] + fourDrive[3] * drawn[3]);
        state = fourOwn * first + (fourCross * swapped(first) + inputs);
        const V second = stepped(first, drawn[0]);
        const V third = stepped(second, drawn[1]);
        const V fourth = stepped(third, drawn[2]);
        const V early = scaledBands(first, second, front);
        const V late = scaledBands(third, fourth, back);
        [&]<std::size_t... R>(std::index_sequence<R...>)
        {
            ((part<R>(early).store_unaligned(out[R]), part<R>(late).store_unaligned(out[R] + 4)),
             ...);
        }
        (std::make_index_sequence<rises>());
    }

    /** Each rise's state back into its own registers. */
    void stateInto(const std::array<BandLanes<floats>*, rises>& each) const
    {
        [&]<std::size_t... R>(std::index_sequence<R...>)
        {
            ((each[R]->state = part<R>(state)), ...);
        }
        (std::make_index_sequence<rises>());
    }

    /** The rises' registers side by side, from each one's own. */
    static BandLanes of(const std::array<BandLanes<floats>*, rises>& each)
    {
        auto join = [&](auto member)
        { return joined([&](std::size_t r) { return each[r]->*member; }); };
        BandLanes lanes;
        lanes.state = join(&BandLanes<floats>::state);
        lanes.own = join(&BandLanes<floats>::own);
        lanes.cross = join(&BandLanes<floats>::cross);
        lanes.drive = join(&BandLanes<floats>::drive);
        lanes.a1 = join(&BandLanes<floats>::a1);
        lanes.a2 = join(&BandLanes<floats>::a2);
        lanes.gains = join(&BandLanes<floats>::gains);
        lanes.fourOwn = join(&BandLanes<floats>::fourOwn);
        lanes.fourCross = join(&BandLanes<floats>::fourCross);
        for (std::size_t i = 0; i < 4; ++i)
            lanes.fourDrive[i] = joined([&](std::size_t r) { return each[r]->fourDrive[i]; });
        return lanes;
    }

    BandLanes() = default;

    /** One rise's two bands, in one register of four lanes, their states as the filters hold
        them; retune() gives them their coefficients. */
    BandLanes(const SvfCoefficients& low, const SvfCoefficients& high)
        : state{low.ic1eq, high.ic1eq, low.ic2eq, high.ic2eq}
    {
    }

    /** New coefficients q for both bands, at gain k, and how the bands move four samples on at
        them, each given as (lower, upper) in the low two lanes: turned into the steppers' terms
        the way SvfStepper does; the states stay. */
    void retune(const SvfLanes<floats>& q, const FourSteps<floats>& f, float k)
    {
        a1 = simd::lowHalves(q.a1, q.a1);
        a2 = simd::lowHalves(q.a2, q.a2);
        const auto terms = svfTermsOf(q.a1, q.a2, q.a3);
        own = simd::lowHalves(terms.m11, terms.m22);
        cross = simd::lowHalves(terms.m12, terms.m21);
        drive = simd::lowHalves(terms.m21, terms.b2);
        gains = floats(k);
        fourOwn = simd::lowHalves(f.own1, f.own2);
        fourCross = simd::lowHalves(f.other1, f.other2);
        for (std::size_t i = 0; i < 4; ++i)
            fourDrive[i] = simd::lowHalves(f.inputTo1[i], f.inputTo2[i]);
    }

    /** One sample, in the low two lanes. */
    floats oneSample(const float* noise)
    {
        const floats drawn{noise[0], noise[1], noise[0], noise[1]};
        const floats first = state;
        state = stepped(first, drawn);
        return scaledBands(first, first, drawn);
    }

    void storeInto(SvfCoefficients& low, SvfCoefficients& high) const
    {
        low.ic1eq = state.get(0);
        high.ic1eq = state.get(1);
        low.ic2eq = state.get(2);
        high.ic2eq = state.get(3);
    }

    /** Rise r's four lanes of x. */
    template <std::size_t r>
    static floats part(V x)
    {
        if constexpr (rises == 1)
            return x;
        else
            return floats(
                __builtin_shufflevector(x.data, x.data, 4 * r, 4 * r + 1, 4 * r + 2, 4 * r + 3));
    }

    /** One register of every rise's four lanes, rise r's from get(r). */
    template <typename Get>
    static V joined(Get&& get)
    {
        if constexpr (rises == 1)
            return get(0);
        else if constexpr (rises == 2)
            return V(__builtin_shufflevector(get(0).data, get(1).data, 0, 1, 2, 3, 4, 5, 6, 7));
        else
        {
            const auto low =
                __builtin_shufflevector(get(0).data, get(1).data, 0, 1, 2, 3, 4, 5, 6, 7);
            const auto high =
                __builtin_shufflevector(get(2).data, get(3).data, 0, 1, 2, 3, 4, 5, 6, 7);
            return V(__builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                             13, 14, 15));
        }
    }
};

/** The rising tone's step in cycles for each of n samples of shape x: the start pitch times
    the sweep, which is two octaves over the rise (swellVoice ends the tone at four times its
    start), over the rate. */
template <class Lanewise>
void riserSteps(const SwellVoice& v, const float* x, int n, float sampleRate, float* steps)
{
    const float start = v.riserStartHz;
    fastmath::mapInto<Lanewise>(x, steps, n,
                                [=](auto shape) { return riserStepAt(start, sampleRate, shape); });
}

/** The bands retune every 16 samples of voice time; a chunk holds at most this many. */
constexpr int mostRetunes = swellChunk / 16 + 1;

/** The bands' coefficients over a chunk, (lower, upper) for tuning e at 2 e: the ones it
    starts with, then its retunes', worked eight lanes at a time where the wide kernels run,
    else four; and for each, how they move the bands four samples on. */
template <class Wide>
class BandTunings
{
public:
    /** The tunings of the voice's bands as they are, then retuned at samples first,
        first + 16, ... of n, at shapes x. */
    BandTunings(const SwellVoice& v, int first, int n, const float* x, float sampleRate)
        : retunes(first < n ? (n - first + 15) / 16 : 0)
    {
        for (std::size_t band = 0; band < 2; ++band)
        {
            const auto& f = band == 0 ? v.lowerBand : v.upperBand;
            a1[band] = f.a1;
            a2[band] = f.a2;
            a3[band] = f.a3;
        }
        // The retunes' coefficients, from tuning 1 on.
        std::array<float, mostRetunes + wideLanes / 2> shapes{};
        for (int r = 0; r < retunes; ++r)
            shapes[static_cast<std::size_t>(r)] = x[first + 16 * r];
        bandRetunesOver<Wide>(shapes.data(), retunes, fastmath::log2f(v.riseCutoff / 250.0f),
                              sampleRate, a1.data() + 2, a2.data() + 2, a3.data() + 2);
        // The four-sample shares of the tunings and of those past them up to a whole register:
        // the last tuning's load reads the two lanes past it.
        fourStepsOver<Wide>(a1.data(), a2.data(), a3.data(), 2 * (retunes + 2),
                            eachShare([](Lanes& lanes) { return lanes.data(); }, shares));
    }

    int retuneCount() const { return retunes; }

    /** Tuning e's coefficients (lower, upper) in the low two lanes. */
    SvfLanes<floats> at(int e) const { return {load(a1, e), load(a2, e), load(a3, e)}; }

    /** Tuning e's four-sample shares (lower, upper) in the low two lanes. */
    FourSteps<floats> fourStepsOf(int e) const
    {
        return eachShare([e](const Lanes& lanes) { return load(lanes, e); }, shares);
    }

    /** The last tuning's coefficients into both bands' filters, at gain k. */
    void lastInto(SvfCoefficients& low, SvfCoefficients& high, float k) const
    {
        const auto e = static_cast<std::size_t>(2 * retunes);
        for (std::size_t band = 0; band < 2; ++band)
        {
            auto& f = band == 0 ? low : high;
            f.k = k;
            f.a1 = a1[e + band];
            f.a2 = a2[e + band];
            f.a3 = a3[e + band];
        }
    }

private:
    static constexpr int wideLanes = static_cast<int>(xsimd::batch<float, Wide>::size);

    // Room for the tunings, those worked past them up to a whole register, and the two lanes a
    // last load reads past them.
    using Lanes = std::array<float, 2 * mostRetunes + wideLanes + 4>;

    static floats load(const Lanes& lanes, int e)
    {
        return floats::load_unaligned(lanes.data() + 2 * e);
    }

    int retunes;
    Lanes a1{}, a2{}, a3{};
    // Worked for every lane a load reads, so never read unset.
    FourSteps<Lanes> shares;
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

/** One rise's recurrences over a block, each waiting on its last four samples, worked in one
    pass so that they run side by side: the noise bands from two draws a sample, their cutoffs
    following the rise every 16 samples, and, with steps, the rising tone's phase. Each sample's
    (lower, upper) goes to `bands`, not yet scaled by x, its phase to `phases`. It goes a
    segment at a time, the samples up to a retune and then the retune, and the whole segments
    of several rises can go side by side (segmentsSideBySide). */
template <class Wide>
class RiseRun
{
public:
    RiseRun(const RiseJob& job, float sampleRate, const float* steps, double* phases, float* bands)
        : v(*job.voice)
        , n(job.n)
        , first((16 - job.t0 % 16) % 16)
        , noise(job.noise)
        , out(bands)
        , withTone(steps != nullptr)
        , tunings(v, first, n, job.x, sampleRate)
        , pair(v.lowerBand, v.upperBand)
        , riser{steps, phases, v.riserPhase}
    {
        pair.retune(tunings.at(0), tunings.fourStepsOf(0), v.lowerBand.k);
    }

    bool done() const { return ended; }

    /** The whole segments of 16 samples left, once the first, shorter one is done. */
    int wholeSegments() const { return ended ? 0 : (n - k) / 16; }

    /** The samples up to the next retune: fours, then one by one; then the retune. */
    void segment()
    {
        const int end = std::min(n, first + 16 * (e - 1));
        while (k + 4 <= end)
        {
            pair.fourSamples({noise + 2 * k}, {out + 2 * k});
            movedFour();
        }
        for (; k < end; ++k)
        {
            if (withTone)
                riser.advance(k);
            pair.oneSample(noise + 2 * k).store_unaligned(out + 2 * k);
        }
        retuneOrEnd();
    }

    /** The bands' next tuning, unless the block is done. */
    void retuneOrEnd()
    {
        if (k >= n)
        {
            ended = true;
            return;
        }
        pair.retune(tunings.at(e), tunings.fourStepsOf(e), gain);
        ++e;
    }

    // The parts that segmentsSideBySide steps, four samples at a time.
    BandLanes<floats>& registers() { return pair; }
    const float* nextDraws() const { return noise + 2 * k; }
    float* nextBands() const { return out + 2 * k; }
    /** Past four samples whose bands are made: the tone's phase moved over them. */
    void movedFour()
    {
        if (withTone)
            riser.advanceFour(k);
        k += 4;
    }

    /** The voice's bands, their last tuning and the tone's phase where the block leaves them. */
    void finish() const
    {
        if (withTone)
            v.riserPhase = riser.now;
        pair.storeInto(v.lowerBand, v.upperBand);
        if (tunings.retuneCount() > 0)
            tunings.lastInto(v.lowerBand, v.upperBand, gain);
    }

private:
    static constexpr float gain = 1.0f / bandQ;

    SwellVoice& v;
    int n;
    int first;
    const float* noise;
    float* out;
    bool withTone;
    BandTunings<Wide> tunings;
    BandLanes<floats> pair;
    RiserPhase riser;
    int k = 0;
    int e = 1;
    bool ended = false;
};

/** `segments` whole segments of each run, their bands in the lanes of V, a run's four lanes
    each; runs past the first `real` repeat the first, and so make what it makes. */
template <class V, class Run, std::size_t lanes = BandLanes<V>::rises>
void segmentsSideBySide(const std::array<Run*, lanes>& runs, std::size_t real, int segments)
{
    static_assert(lanes == BandLanes<V>::rises);
    std::array<BandLanes<floats>*, lanes> own{};
    for (std::size_t r = 0; r < lanes; ++r)
        own[r] = &runs[r]->registers();
    for (int m = 0; m < segments; ++m)
    {
        auto side = BandLanes<V>::of(own);
        for (int q = 0; q < 4; ++q)
        {
            std::array<const float*, lanes> draws{};
            std::array<float*, lanes> bands{};
            for (std::size_t r = 0; r < lanes; ++r)
            {
                draws[r] = runs[r]->nextDraws();
                bands[r] = runs[r]->nextBands();
            }
            side.fourSamples(draws, bands);
            for (std::size_t r = 0; r < real; ++r)
                runs[r]->movedFour();
        }
        side.stateInto(own);
        for (std::size_t r = 0; r < real; ++r)
            runs[r]->retuneOrEnd();
    }
}

/** Up to as many rises as Lanewise holds band pairs: each one's first segment alone, then the
    whole segments they all have side by side, then what is left of each alone. */
template <class Wide, class Lanewise>
void riseGroup(const RiseJob* jobs, std::size_t count, float sampleRate)
{
    constexpr std::size_t most = BandLanes<xsimd::batch<float, Lanewise>>::rises;
    struct Scratch
    {
        BandOutputs bands;
        std::array<double, swellChunk> phases;
        std::array<float, swellChunk> steps;
    };
    std::array<Scratch, most> scratch;
    std::array<std::optional<RiseRun<Wide>>, most> runs;
    std::array<RiseRun<Wide>*, most> all{};
    int whole = swellChunk;
    for (std::size_t j = 0; j < count; ++j)
    {
        const auto& job = jobs[j];
        auto& s = scratch[j];
        // Silent, the riser's phase has nothing to keep up with.
        const bool withTone = job.voice->riserAmount != 0.0f;
        if (withTone)
            riserSteps<Lanewise>(*job.voice, job.x, job.n, sampleRate, s.steps.data());
        all[j] = &runs[j].emplace(job, sampleRate, withTone ? s.steps.data() : nullptr,
                                  s.phases.data(), s.bands.data());
        all[j]->segment();
        whole = std::min(whole, all[j]->wholeSegments());
    }
    for (std::size_t j = count; j < most; ++j)
        all[j] = all[0];
    if (count == 1 || most == 1)
        segmentsSideBySide<floats>(std::array{all[0]}, 1, whole);
    else if constexpr (most >= 2)
    {
        if (count == 2)
            segmentsSideBySide<xsimd::batch<float, Wide>>(std::array{all[0], all[1]}, 2, whole);
        else if constexpr (most == 4)
            segmentsSideBySide<xsimd::batch<float, Lanewise>>(all, count, whole);
    }
    for (std::size_t j = 0; j < count; ++j)
    {
        const auto& job = jobs[j];
        while (!all[j]->done())
            all[j]->segment();
        all[j]->finish();
        const bool withTone = job.voice->riserAmount != 0.0f;
        riseMixOn<Lanewise>(scratch[j].bands.data(), job.x,
                            withTone ? scratch[j].phases.data() : nullptr, job.voice->riserAmount,
                            job.n, job.outLeft, job.outRight);
    }
}

/** The rises as the kernel table holds them (Kernels.h), side by side as far as this set's
    registers take them; flattened, so that this set's file keeps no copy of the shared inline
    code it calls. */
template <class Wide, class Lanewise>
[[gnu::flatten]] void riseBlocksOn(const RiseJob* jobs, int count, float sampleRate)
{
    constexpr int most = static_cast<int>(BandLanes<xsimd::batch<float, Lanewise>>::rises);
    for (int j = 0; j < count; j += most)
        riseGroup<Wide, Lanewise>(jobs + j, static_cast<std::size_t>(std::min(most, count - j)),
                                  sampleRate);
}

} // namespace
} // namespace sorrelin::swell
