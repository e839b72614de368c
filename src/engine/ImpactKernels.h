#pragma once

#include "engine/Boom.h"
#include "engine/Voice.h"
#include "simd/FastMath.h"
#include "simd/Simd.h"

// The Impact's per-sample arithmetic that is pure throughput, written once for a value or a
// batch of any width, and its kernels, which each instruction set's table (Kernels.h)
// instantiates for its own registers; the kernels have internal linkage.
namespace sorrelin::impact
{

/** The boom's shape from its sine s and cosine c: sin 2x = 2 sin x cos x and
    sin 3x = sin x (3 - 4 sin^2 x). */
template <typename V>
inline V boomOf(V s, V c)
{
    return s + V(0.35) * (V(2.0) * s * c) + V(0.18) * (s * (V(3.0) - V(4.0) * s * s));
}

/** 1.3 (metal + boom envelope sub + crack + rumble), the sum the voice saturates: once the crack
    is over, with no term for it (and, without a rumble, a rumble of 0). */
template <bool withCrack, typename V>
inline V rumblingSum(V metal, V boom, V envelope, float sub, V crack, V rumble)
{
    const V boomed = metal + boom * envelope * V(sub);
    if constexpr (withCrack)
        return V(1.3f) * (boomed + crack + rumble);
    else
        return V(1.3f) * (boomed + rumble);
}

/** The voice's saturation of its summed parts: tanh, or its series when the whole block
    stays where that holds. */
template <typename V>
inline V saturated(V x, bool small)
{
    return small ? fastmath::tanhSmall(x) : fastmath::tanh(x);
}

/** The metal sits wider than the boom: a saturated sample y with its metal m, left and
    right. */
template <typename V>
inline void spreadOf(V y, V m, V& left, V& right)
{
    const V wide = V(0.3f) * m;
    left = y + wide;
    right = y - wide;
}

/** The voice's gain and pan, which its output is added into the sound's buffers with. */
struct OutputGains
{
    float gain = 1.0f;
    float left = 1.0f;
    float right = 1.0f;
};

/** Steps the levels over n samples, unchecked, keeping the boom's envelope before each step.
    The two share a register, which leaves the others to the work their wait hides. Always
    inlined, so that the wide kernels keep no copy of their own. */
[[gnu::always_inline]] inline void stepRinging(BoomLevels& levels, int n, float* envelope)
{
    FallingLanes<simd::floats, 1> both{{levels.boom.level, levels.other.level, 1.0f, 1.0f},
                                       {levels.boom.factor, levels.other.factor, 1.0f, 1.0f}};
    for (int k = 0; k < n; ++k)
        envelope[k] = both.next().data[0];
    levels.boom.level = both.levels.data[0];
    levels.other.level = both.levels.data[1];
}

namespace
{
/** rumblingSum for n samples, in whole registers of A, then one by one; internal, as every
    kernel is. */
template <class A, bool withCrack, bool withRumble>
void rumblingSumsOver(const float* metal, const float* boom, const float* envelope, float sub,
                      const float* crack, const float* rumble, float* sums, int n)
{
    using Floats = xsimd::batch<float, A>;
    constexpr int lanes = static_cast<int>(Floats::size);
    const int whole = n - n % lanes;
    for (int k = 0; k < whole; k += lanes)
    {
        auto at = [k](const float* p) { return Floats::load_unaligned(p + k); };
        const Floats c = withCrack ? at(crack) : Floats(0.0f);
        const Floats r = withRumble ? at(rumble) : Floats(0.0f);
        rumblingSum<withCrack>(at(metal), at(boom), at(envelope), sub, c, r)
            .store_unaligned(sums + k);
    }
    for (int k = whole; k < n; ++k)
        sums[k] =
            rumblingSum<withCrack>(metal[k], boom[k], envelope[k], sub, withCrack ? crack[k] : 0.0f,
                                   withRumble ? rumble[k] : 0.0f);
}

template <class A>
void rumblingSumsOn(const float* metal, const float* boom, const float* envelope, float sub,
                    const float* crack, const float* rumble, float* sums, int n)
{
    if (crack != nullptr)
        rumblingSumsOver<A, true, true>(metal, boom, envelope, sub, crack, rumble, sums, n);
    else if (rumble != nullptr)
        rumblingSumsOver<A, false, true>(metal, boom, envelope, sub, crack, rumble, sums, n);
    else
        rumblingSumsOver<A, false, false>(metal, boom, envelope, sub, crack, rumble, sums, n);
}

/** Doubles rounded to single precision and back, as the boom's glide keeps its sines and
    cosines in floats. */
template <class A>
xsimd::batch<double, A> throughFloats(xsimd::batch<double, A> x)
{
    using Register = typename xsimd::batch<double, A>::register_type;
    if constexpr (xsimd::batch<double, A>::size == 8)
    {
        using EightFloats = float __attribute__((vector_size(32)));
        return xsimd::batch<double, A>(
            __builtin_convertvector(__builtin_convertvector(x.data, EightFloats), Register));
    }
    else if constexpr (xsimd::batch<double, A>::size == 4)
    {
        using FourFloats = float __attribute__((vector_size(16)));
        return xsimd::batch<double, A>(
            __builtin_convertvector(__builtin_convertvector(x.data, FourFloats), Register));
    }
    else
        return simd::widenLow(simd::narrow(x, x));
}

/** The boom's shapes while it glides, from its phases: in whole pairs of A's registers of
    doubles, then one by one. */
template <class A>
[[gnu::flatten]] void glideShapesOver(const double* phases, int n, float* shape)
{
    using Doubles = xsimd::batch<double, A>;
    constexpr int lanes = static_cast<int>(Doubles::size);
    auto shapesAt = [phases](int k)
    {
        const Doubles phase = Doubles::load_unaligned(phases + k);
        const Doubles sine = throughFloats(fastmath::sinCyclesOfPhase(phase));
        const Doubles cosine = throughFloats(fastmath::sinCyclesOfPhase(phase + Doubles(0.25)));
        return boomOf(sine, cosine);
    };
    const int whole = n - n % (2 * lanes);
    for (int k = 0; k < whole; k += 2 * lanes)
        simd::narrow(shapesAt(k), shapesAt(k + lanes)).store_unaligned(shape + k);
    for (int k = whole; k < n; ++k)
        shape[k] =
            static_cast<float>(boomOf(static_cast<double>(fastmath::sinCycles(phases[k])),
                                      static_cast<double>(fastmath::sinCycles(phases[k] + 0.25))));
}

/** The boom's shapes of the phasor's eight samples of a step. */
template <class A>
LanesOf<float, A, 8> shapesOf(const HeldPhasor<A>& phasor)
{
    return simd::narrow(boomOf(phasor.sineLow, phasor.cosineLow),
                        boomOf(phasor.sineHigh, phasor.cosineHigh));
}

template <class A, bool withRinging>
void boomPhasorShapesOver(Boom& boom, int n, float* shape, BoomLevels* ringing, float* envelope)
{
    BoomLevels levels = withRinging ? *ringing : BoomLevels{};
    HeldPhasor<A> phasor(boom.phasor);
    int k = 0;
    for (; k + 8 < n; k += 8)
    {
        if constexpr (withRinging)
            stepRinging(levels, 8, envelope + k);
        shapesOf(phasor).store_unaligned(shape + k);
        phasor.turn();
    }
    // The last step, whole or not, from the lanes that hold it; the phasor stands at its last
    // sample.
    const int last = n - k;
    if constexpr (withRinging)
    {
        stepRinging(levels, last, envelope + k);
        *ringing = levels;
    }
    alignas(32) float lastShapes[8];
    shapesOf(phasor).store_aligned(lastShapes);
    for (int j = 0; j < last; ++j)
        shape[k + j] = lastShapes[j];
    phasor.standAt(static_cast<std::size_t>(last - 1), boom.phasor);
}

/** The voice's summed parts saturated and spread, added into the sound's buffers with gain and
    pan as a voice without a release adds them: in whole registers of A, then one by one. */
template <class A, bool small>
void spreadOutputOver(const float* shaped, const float* metal, int n, const OutputGains& gains,
                      float* left, float* right)
{
    using Floats = xsimd::batch<float, A>;
    const Floats gain(gains.gain);
    const Floats panLeft(gains.left);
    const Floats panRight(gains.right);
    constexpr int lanes = static_cast<int>(Floats::size);
    const int whole = n - n % lanes;
    for (int k = 0; k < whole; k += lanes)
    {
        Floats l;
        Floats r;
        spreadOf(saturated(Floats::load_unaligned(shaped + k), small),
                 Floats::load_unaligned(metal + k), l, r);
        (Floats::load_unaligned(left + k) + gain * l * panLeft).store_unaligned(left + k);
        (Floats::load_unaligned(right + k) + gain * r * panRight).store_unaligned(right + k);
    }
    for (int k = whole; k < n; ++k)
    {
        float l = 0.0f;
        float r = 0.0f;
        spreadOf(saturated(shaped[k], small), metal[k], l, r);
        left[k] += gains.gain * l * gains.left;
        right[k] += gains.gain * r * gains.right;
    }
}

/** The kernels as the table holds them. */
template <class A>
void boomPhasorShapesOn(Boom& boom, int n, float* shape, BoomLevels* ringing, float* envelope)
{
    if (ringing != nullptr)
        boomPhasorShapesOver<A, true>(boom, n, shape, ringing, envelope);
    else
        boomPhasorShapesOver<A, false>(boom, n, shape, ringing, envelope);
}

template <class A>
void spreadOutputOn(const float* shaped, const float* metal, int n, bool small,
                    const OutputGains& gains, float* left, float* right)
{
    if (small)
        spreadOutputOver<A, true>(shaped, metal, n, gains, left, right);
    else
        spreadOutputOver<A, false>(shaped, metal, n, gains, left, right);
}
} // namespace

} // namespace sorrelin::impact
