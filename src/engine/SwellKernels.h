#pragma once

#include "engine/Boom.h"
#include "engine/Svf.h"
#include "simd/FastMath.h"
#include "simd/Simd.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// The Swell's per-sample arithmetic that is pure throughput, written once for a value or a
// batch of any width, and its kernels, which each instruction set's table (Kernels.h)
// instantiates for its own registers; the kernels have internal linkage.
namespace sorrelin::swell
{

/** A rise's shape over its length: its curve, and whether it falls from its top. */
struct RiseShape
{
    float length = 1.0f;
    float curve = 1.0f;
    bool falling = false;
};

/** The rise's progress at voice time `time`, or falling what is left of it. */
template <typename V>
inline V riseProgressAt(const RiseShape& s, V time)
{
    const V progress = simd::divide(time, V(s.length));
    return s.falling ? V(1.0f) - progress : progress;
}

/** The rise's shape x at voice time `time`: its progress to the power of its curve. */
template <typename V>
inline V riseShapeAt(const RiseShape& s, V time)
{
    return fastmath::powUnit(riseProgressAt(s, time), V(s.curve));
}

namespace
{
/** riseShapeAt for voice times t0, t0 + 1, ... over n samples: in whole batches of A's width,
    then one by one. powUnit's two halves take a pass each: the whole of its chain in one would
    keep more waiting than the core holds, and the passes overlap their iterations instead.
    Internal, as every kernel is. */
template <class A>
void riseShapesOn(const RiseShape& shape, int t0, int n, float* x)
{
    using Floats = xsimd::batch<float, A>;
    using Ints = xsimd::batch<std::int32_t, A>;
    constexpr int lanes = static_cast<int>(Floats::size);
    alignas(64) constexpr std::array<std::int32_t, 16> steps{0, 1, 2,  3,  4,  5,  6,  7,
                                                             8, 9, 10, 11, 12, 13, 14, 15};
    static_assert(lanes <= 16);
    const Ints step = Ints::load_aligned(steps.data());
    auto progressAt = [&](int k)
    { return riseProgressAt(shape, simd::toFloat(Ints(t0 + k) + step)); };
    const int whole = n - n % lanes;
    for (int k = 0; k < whole; k += lanes)
        fastmath::powUnitExponent(progressAt(k), Floats(shape.curve)).store_unaligned(x + k);
    for (int k = 0; k < whole; k += lanes)
        fastmath::powUnitOfExponent(progressAt(k), Floats::load_unaligned(x + k))
            .store_unaligned(x + k);
    for (int k = whole; k < n; ++k)
        x[k] = riseShapeAt(shape, static_cast<float>(t0 + k));
}
} // namespace

/** The rising tone's step in cycles at shape x over its usual two octaves: the start pitch
    times the sweep, over the rate. */
template <typename V>
inline V riserStepAt(float startHz, float sampleRate, V shape)
{
    return simd::divide(V(startHz) * fastmath::exp2f(V(2.0f) * shape), V(sampleRate));
}

/** The rising tone at a phase folded to [-0.5, 0.5) cycles, at the level x times the
    amount. */
template <typename V>
inline V riserToneAt(V folded, V shape, float amount)
{
    return fastmath::sinFolded(folded) * shape * V(amount);
}

/** One sample of the rise from its bands' lower and upper outputs, each times x, and its
    tone: the upper band only widens the image. */
template <typename V>
inline void riseMixAt(V lower, V upper, V x, V tone, V& left, V& right)
{
    const V b = lower * x;
    const V a = upper * x;
    left = V(0.0f) + (a + b + tone);
    right = V(0.0f) + (b - a + tone);
}

/** The landing hit's sum of its boom, the sine at that sample's envelope, and its noise,
    before its saturation. */
template <typename V>
inline V landingSum(V sine, V envelope, V noise)
{
    return V(1.3f) * (sine * envelope + noise);
}

/** The rise's noise bands' cutoffs at their retunes' shapes, given twice each, lower and
    upper in turn: from 250 Hz up by the cutoff's octaves over the rise, the upper band's a
    tenth above the lower one's. */
template <typename V>
inline V bandCutoffs(V shapesTwice, float octaves)
{
    alignas(32) constexpr std::array<float, 8> spread{1.0f, 1.1f, 1.0f, 1.1f,
                                                      1.0f, 1.1f, 1.0f, 1.1f};
    return V(250.0f) * fastmath::exp2f(shapesTwice * V(octaves)) * V::load_aligned(spread.data());
}

/** The bands' damping, 1 / q. */
inline constexpr float bandQ = 1.2f;

namespace
{
/** FourSteps for filters of coefficients a1, a2 and a3 lane by lane, from the matrix their
    SvfSteppers step by, for the lanes of n and those past them up to a whole batch of A's width
    into `rows`, each batch's halves worked as doubles. Internal, as every kernel is. */
template <class A>
void fourStepsOver(const float* a1, const float* a2, const float* a3, int n,
                   const FourSteps<float*>& rows)
{
    using Floats = xsimd::batch<float, A>;
    constexpr int lanes = static_cast<int>(Floats::size);
    for (int q = 0; q < n; q += lanes)
    {
        const auto terms =
            svfTermsOf(Floats::load_unaligned(a1 + q), Floats::load_unaligned(a2 + q),
                       Floats::load_unaligned(a3 + q));
        auto half = [&terms](auto widen)
        {
            using Half = decltype(widen(terms.m11));
            return fourStepsOf(SvfTerms<Half>{widen(terms.m11), widen(terms.m12), widen(terms.m21),
                                              widen(terms.m22), widen(terms.b2)});
        };
        const auto low = half([](Floats x) { return simd::widenLow(x); });
        const auto high = half([](Floats x) { return simd::widenHigh(x); });
        eachShare(
            [q](float* row, auto lower, auto upper)
            {
                simd::narrow(lower, upper).store_unaligned(row + q);
                return 0;
            },
            rows, low, high);
    }
}

/** riseMixAt for n samples, from the bands' (lower, upper) outputs, the shapes and, with the
    tone, the riser's phases in [0, 1) cycles: in whole registers of A, then one by one. */
template <class A, bool withTone>
void riseMixOver(const float* bands, const float* shapes, const double* phases, float amount, int n,
                 float* left, float* right)
{
    using Floats = xsimd::batch<float, A>;
    using Doubles = xsimd::batch<double, A>;
    constexpr int lanes = static_cast<int>(Floats::size);
    const int whole = n - n % lanes;
    for (int k = 0; k < whole; k += lanes)
    {
        Floats lower;
        Floats upper;
        simd::deinterleave(Floats::load_unaligned(bands + 2 * k),
                           Floats::load_unaligned(bands + 2 * k + lanes), lower, upper);
        const Floats x = Floats::load_unaligned(shapes + k);
        Floats tone(0.0f);
        if constexpr (withTone)
            tone = riserToneAt(
                simd::narrow(
                    fastmath::foldedCycles(Doubles::load_unaligned(phases + k)),
                    fastmath::foldedCycles(Doubles::load_unaligned(phases + k + lanes / 2))),
                x, amount);
        Floats l;
        Floats r;
        riseMixAt(lower, upper, x, tone, l, r);
        l.store_unaligned(left + k);
        r.store_unaligned(right + k);
    }
    for (int k = whole; k < n; ++k)
    {
        const float tone = withTone
                               ? riserToneAt(static_cast<float>(fastmath::foldedCycles(phases[k])),
                                             shapes[k], amount)
                               : 0.0f;
        riseMixAt(bands[2 * k], bands[2 * k + 1], shapes[k], tone, left[k], right[k]);
    }
}

template <class A>
void riseMixOn(const float* bands, const float* shapes, const double* phases, float amount, int n,
               float* left, float* right)
{
    if (phases != nullptr)
        riseMixOver<A, true>(bands, shapes, phases, amount, n, left, right);
    else
        riseMixOver<A, false>(bands, shapes, phases, amount, n, left, right);
}

/** The bands' coefficients for `count` retunes at these shapes, (lower, upper) for retune r
    at 2 r of a1, a2 and a3, in registers of A, each of which holds half as many retunes as
    lanes: those past the count up to a whole register are worked too, from the shapes past it,
    into the room past the count's. */
template <class A>
void bandRetunesOver(const float* shapes, int count, float octaves, float sampleRate, float* a1,
                     float* a2, float* a3)
{
    using Floats = xsimd::batch<float, A>;
    constexpr int lanes = static_cast<int>(Floats::size);
    auto tangent = [](Floats angle)
    {
        return simd::narrow(fastmath::tanOfAngleWide(simd::widenLow(angle)),
                            fastmath::tanOfAngleWide(simd::widenHigh(angle)));
    };
    const int whole = (count + lanes / 2 - 1) / (lanes / 2) * (lanes / 2);
    // Each pass waits on a part of the chain only, so that its retunes overlap, where the whole
    // of it in one would keep more waiting than the core holds. The angles and the tangents
    // wait in a1 and a2 until the last pass.
    for (int r = 0; r < whole; r += lanes / 2)
    {
        alignas(64) std::array<float, Floats::size> twice{};
        for (std::size_t i = 0; i < twice.size(); ++i)
            twice[i] = shapes[r + static_cast<int>(i / 2)];
        const Floats cutoffs = bandCutoffs(Floats::load_aligned(twice.data()), octaves);
        svfAngle(limitedCutoff(cutoffs, sampleRate), sampleRate).store_unaligned(a1 + 2 * r);
    }
    for (int q = 0; q < 2 * whole; q += lanes)
        tangent(Floats::load_unaligned(a1 + q)).store_unaligned(a2 + q);
    for (int q = 0; q < 2 * whole; q += lanes)
    {
        const auto coefficients =
            svfLanesOfTangent(Floats::load_unaligned(a2 + q), Floats(1.0f / bandQ));
        coefficients.a1.store_unaligned(a1 + q);
        coefficients.a2.store_unaligned(a2 + q);
        coefficients.a3.store_unaligned(a3 + q);
    }
}

/** The boom's phasor eight samples a step, its sines rounded to floats as they go. */
template <class A>
void boomSinesOver(Phasor& phasor, int n, float* sine)
{
    HeldPhasor<A> held(phasor);
    int k = 0;
    for (; k + 8 < n; k += 8)
    {
        held.sines().store_unaligned(sine + k);
        held.turn();
    }
    // The last step, whole or not, from the lanes that hold it; the phasor stands at its last
    // sample.
    alignas(32) std::array<float, 8> last{};
    held.sines().store_aligned(last.data());
    std::copy_n(last.data(), n - k, sine + k);
    held.standAt(static_cast<std::size_t>(n - k - 1), phasor);
}

template <class A>
int heldBoomOver(Boom& boom, bool mayEnd, int n, float* shaped, bool& finished)
{
    using Floats = LanesOf<float, A, 8>;
    HeldPhasor<A> held(boom.phasor);
    FallingLevel<EndsUnderSilence> envelope{boom.level, boom.decay};
    finished = false;
    int k = 0;
    // Whole eights before the last that the envelope does not end in: it only falls, so one
    // that has not gone under silence by its last sample has not before.
    for (; k + 8 < n; k += 8)
    {
        auto after = envelope;
        const Floats levels = eightFloats<A>(after.next<8>());
        if (mayEnd && !after.sounds())
            break;
        envelope = after;
        landingSum(held.sines(), levels, Floats(0.0f)).store_unaligned(shaped + k);
        held.turn();
    }
    // The last step, whole or not, or the one the envelope ends in, sample by sample.
    alignas(32) std::array<float, 8> levels{};
    const int made = envelope.fallThroughEnd(std::min(8, n - k), levels.data(), mayEnd);
    finished = mayEnd && !envelope.sounds();
    alignas(32) std::array<float, 8> sums{};
    landingSum(held.sines(), Floats::load_aligned(levels.data()), Floats(0.0f))
        .store_aligned(sums.data());
    std::copy_n(sums.data(), made, shaped + k);
    held.standAt(static_cast<std::size_t>(made - 1), boom.phasor);
    boom.level = envelope.level;
    return k + made;
}

/** The kernels as the table holds them. */
template <class A>
void boomSinesOn(Phasor& phasor, int n, float* sine)
{
    if (n > 0)
        boomSinesOver<A>(phasor, n, sine);
}

template <class A>
int heldBoomOn(Boom& boom, bool mayEnd, int n, float* shaped, bool& finished)
{
    return n > 0 ? heldBoomOver<A>(boom, mayEnd, n, shaped, finished) : 0;
}
} // namespace

} // namespace sorrelin::swell
