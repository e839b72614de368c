#pragma once

#include "engine/Voice.h"
#include "simd/FastMath.h"
#include "simd/Simd.h"

// The Impact's per-sample arithmetic that is pure throughput, written once for a value or a
// batch of any width: the 128-bit loops in ImpactModel.cpp and the 256-bit kernels
// (WideImpactKernels.h) work every sample alike.
namespace sorrelin::impact
{

/** The boom's shape from its sine s and cosine c: sin 2x = 2 sin x cos x and
    sin 3x = sin x (3 - 4 sin^2 x). */
template <typename V>
inline V boomOf(V s, V c)
{
    return s + V(0.35) * (V(2.0) * s * c) + V(0.18) * (s * (V(3.0) - V(4.0) * s * s));
}

/** 1.3 (metal + boom envelope sub + rumble), the sum the voice saturates once only its
    rumble is left of the noise (and, without one, a rumble of 0). */
template <typename V>
inline V rumblingSum(V metal, V boom, V envelope, float sub, V rumble)
{
    return V(1.3f) * (metal + boom * envelope * V(sub) + rumble);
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

/** The two levels the voice's last part, when only its boom and metal ring, steps sample by
    sample: the boom's envelope, and the metal's first partial's, which with it decides when
    the voice ends. */
struct RingingLevels
{
    float boom = 1.0f;
    float metal = 1.0f;
    float boomDecay = 1.0f;
    float metalDecay = 1.0f;

    void step()
    {
        boom *= boomDecay;
        metal *= metalDecay;
    }
};

/** Steps the levels over n samples, unchecked, keeping the boom's envelope before each step.
    The two share a register, which leaves the others to the work their wait hides. Always
    inlined, so that the wide kernels keep no copy of their own. */
[[gnu::always_inline]] inline void stepRinging(RingingLevels& levels, int n, float* envelope)
{
    simd::floats both{levels.boom, levels.metal, 1.0f, 1.0f};
    const simd::floats decays{levels.boomDecay, levels.metalDecay, 1.0f, 1.0f};
    for (int k = 0; k < n; ++k)
    {
        envelope[k] = both.data[0];
        both = both * decays;
    }
    levels.boom = both.data[0];
    levels.metal = both.data[1];
}

namespace
{
/** rumblingSum over the whole registers of n, on any width; internal, as every kernel is. */
template <class A, bool withRumble>
int rumblingSumsOver(const float* metal, const float* boom, const float* envelope, float sub,
                     const float* rumble, float* sums, int n)
{
    using Floats = xsimd::batch<float, A>;
    constexpr int lanes = static_cast<int>(Floats::size);
    const int whole = n - n % lanes;
    for (int k = 0; k < whole; k += lanes)
    {
        auto at = [k](const float* p) { return Floats::load_unaligned(p + k); };
        const Floats r = withRumble ? at(rumble) : Floats(0.0f);
        rumblingSum(at(metal), at(boom), at(envelope), sub, r).store_unaligned(sums + k);
    }
    return whole;
}

template <class A>
int rumblingSumsOn(const float* metal, const float* boom, const float* envelope, float sub,
                   const float* rumble, float* sums, int n)
{
    if (rumble != nullptr)
        return rumblingSumsOver<A, true>(metal, boom, envelope, sub, rumble, sums, n);
    return rumblingSumsOver<A, false>(metal, boom, envelope, sub, rumble, sums, n);
}
} // namespace

} // namespace sorrelin::impact
