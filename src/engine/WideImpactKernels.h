#pragma once

// The Impact's throughput kernels on 256-bit registers, for the kernel tables of AVX and wider
// (Kernels.h). Everything here has internal linkage.

#include "engine/Boom.h"
#include "engine/FastBlocks.h"
#include "engine/ImpactKernels.h"
#include "engine/WidePhasor.h"

namespace sorrelin::impact
{

namespace
{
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

/** The boom's shapes while it glides, from its phases, in whole pairs of A's registers of
    doubles; returns how many it made. */
template <class A>
int glideShapesOver(const double* phases, int n, float* shape)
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
    return whole;
}

/** The boom's shapes of the phasor's eight samples of a step. */
template <class A>
xsimd::batch<float, A> shapesOf(const WidePhasor<A>& phasor)
{
    return simd::narrow(boomOf(phasor.sineLow, phasor.cosineLow),
                        boomOf(phasor.sineHigh, phasor.cosineHigh));
}

template <class A, bool withRinging>
void boomPhasorShapesOver(Boom& boom, int n, float* shape, RingingLevels* ringing, float* envelope)
{
    RingingLevels levels = withRinging ? *ringing : RingingLevels{};
    WidePhasor<A> phasor(boomLanes(boom.phasor));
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

template <class A, bool small>
int spreadOutputOver(const float* shaped, const float* metal, int n, const OutputGains& gains,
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
    return whole;
}

/** The kernels as the table holds them. */
template <class A>
bool boomPhasorShapesOn(Boom& boom, int n, float* shape, RingingLevels* ringing, float* envelope)
{
    if (ringing != nullptr)
        boomPhasorShapesOver<A, true>(boom, n, shape, ringing, envelope);
    else
        boomPhasorShapesOver<A, false>(boom, n, shape, ringing, envelope);
    return true;
}

template <class A>
int spreadOutputOn(const float* shaped, const float* metal, int n, bool small,
                   const OutputGains& gains, float* left, float* right)
{
    if (small)
        return spreadOutputOver<A, true>(shaped, metal, n, gains, left, right);
    return spreadOutputOver<A, false>(shaped, metal, n, gains, left, right);
}

} // namespace
} // namespace sorrelin::impact
