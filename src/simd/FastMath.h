#pragma once

#include "simd/Simd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Polynomial versions of the few transcendental functions the voices call every sample. Each
// stays within 1e-8 of the library function over the range the engine uses, far below what a
// 24-bit output can show, at a fraction of the cost. Every function is one template over a
// plain value or a batch of them (simd::floats, simd::doubles), so a vector loop and its
// scalar tail compute the same numbers.
namespace sorrelin::fastmath
{

inline constexpr double twoPi = 6.283185307179586476925286766559;

/** c[0] x^(N-1) + c[1] x^(N-2) + ... + c[N-1] by Horner's rule, for a value or a batch.
    Adding a negative coefficient rounds exactly as subtracting its magnitude. */
template <typename V, typename E, std::size_t N>
inline V horner(V x, const std::array<E, N>& c)
{
    V p(c[0]);
#pragma GCC unroll 16
    for (std::size_t i = 1; i < N; ++i)
        p = p * x + V(c[i]);
    return p;
}

// The series, each written once. Their error bounds are on the functions below.
namespace series
{
/** sin x / x in x^2, the Taylor series to x^13 (double) and to x^11 (float). */
inline constexpr std::array<double, 7> sine{1.0 / 6227020800.0,
                                            -1.0 / 39916800.0,
                                            1.0 / 362880.0,
                                            -1.0 / 5040.0,
                                            1.0 / 120.0,
                                            -1.0 / 6.0,
                                            1.0};
inline constexpr std::array<float, 6> sineFloat{
    -1.0f / 39916800.0f, 1.0f / 362880.0f, -1.0f / 5040.0f, 1.0f / 120.0f, -1.0f / 6.0f, 1.0f};
/** (x - sin x) / x^3 and cos x in x^2, to x^15 and x^16, for the tangent. */
inline constexpr std::array<double, 7> sineRemainder{
    1.0 / 1307674368000.0, -1.0 / 6227020800.0, 1.0 / 39916800.0, -1.0 / 362880.0,
    1.0 / 5040.0,          -1.0 / 120.0,        1.0 / 6.0};
inline constexpr std::array<double, 9> cosine{1.0 / 20922789888000.0,
                                              -1.0 / 87178291200.0,
                                              1.0 / 479001600.0,
                                              -1.0 / 3628800.0,
                                              1.0 / 40320.0,
                                              -1.0 / 720.0,
                                              1.0 / 24.0,
                                              -0.5,
                                              1.0};
/** e^r for |r| <= ln2 / 2: to r^8 (double) and r^7 (float). */
inline constexpr std::array<double, 9> exponential{
    1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0};
inline constexpr std::array<float, 8> exponentialFloat{
    1.0f / 5040.0f, 1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f};
/** log2 m / s in s^2 for s = (m - 1) / (m + 1): 2 / ((2k + 1) ln 2). */
inline constexpr std::array<float, 5> logarithm{0.320598898f, 0.412198583f, 0.577078016f,
                                                0.961796694f, 2.88539008f};
/** tanh's rational minimax fit on [-7.9, 7.9]: numerator over a, denominator, in a^2. */
inline constexpr std::array<float, 7> tanhNumerator{
    -2.76076847742355e-16f, 2.00018790482477e-13f, -8.60467152213735e-11f, 5.12229709037114e-08f,
    1.48572235717979e-05f,  6.37261928875436e-04f, 4.89352455891786e-03f};
inline constexpr std::array<float, 4> tanhDenominator{1.19825839466702e-06f, 1.18534705686654e-04f,
                                                      2.26843463243900e-03f, 4.89352518554385e-03f};
/** (tanh x - x) / x^3 in x^2, the odd series to x^7. */
inline constexpr std::array<float, 3> smallTanh{-17.0f / 315.0f, 2.0f / 15.0f, -1.0f / 3.0f};
} // namespace series

/** sin(2 pi phase) for phases in [0, 2^31) cycles, in the precision of the argument (the
    caller rounds): the error on the folded [-pi/2, pi/2] is below 7e-10. */
template <typename V>
inline V sinCyclesOfPhase(V phase)
{
    const V p = phase - simd::truncate(phase + V(0.5));
    const V a = xsimd::abs(p);
    const V x = V(twoPi) * xsimd::copysign(V(0.25) - xsimd::abs(a - V(0.25)), p); // +-pi/2
    return x * fastmath::horner(x * x, series::sine);
}

/** sin(2 pi phase) for phases in [0, 2^31) cycles, rounded to single precision. */
inline float sinCycles(double phase)
{
    return static_cast<float>(fastmath::sinCyclesOfPhase(phase));
}

/** sin(2 pi p) in single precision for p in [-0.5, 0.5] cycles, absolute error about 1e-7:
    folded to [-0.25, 0.25] and a Taylor series to x^11. */
template <typename V>
inline V sinFolded(V p)
{
    const V fold = V(0.25f) - xsimd::abs(xsimd::abs(p) - V(0.25f));
    const V x = V(6.2831853071795865f) * xsimd::copysign(fold, p);
    return x * fastmath::horner(x * x, series::sineFloat);
}

/** sinFolded of two registers' worth of phases, a register at a time. */
template <typename T>
inline simd::TwoRegisters<T> sinFolded(simd::TwoRegisters<T> p)
{
    return {sinFolded(p.low), sinFolded(p.high)};
}

/** A phase in [0, 1) cycles as the same point in [-0.5, 0.5), where sinFolded wants it. */
template <typename V>
inline V foldedCycles(V phase)
{
    return phase - simd::select(phase >= V(0.5), V(1.0), V(0.0));
}

/** sinFolded of a phase in [0, 1) cycles. */
inline float sinCyclesFloat(double phase)
{
    return fastmath::sinFolded(static_cast<float>(fastmath::foldedCycles(phase)));
}

/** tan(x) for 0 <= x <= 1.5 rad (a filter's pre-warped cutoff), from double-precision series
    for its sine and cosine; within an ulp of the library's tanf. */
template <typename V>
inline V tanOfAngleWide(V x)
{
    const V x2 = x * x;
    const V s = V(1.0) - fastmath::horner(x2, series::sineRemainder) * x2;
    return simd::divide(x * s, fastmath::horner(x2, series::cosine));
}

inline float tanOfAngle(float angle)
{
    return static_cast<float>(fastmath::tanOfAngleWide(static_cast<double>(angle)));
}

inline simd::floats tanOfAngle(simd::floats angle)
{
    return simd::narrow(fastmath::tanOfAngleWide(simd::widenLow(angle)),
                        fastmath::tanOfAngleWide(simd::widenHigh(angle)));
}

/** e^x for |x| < 700, relative error below 3e-10. */
template <typename V>
inline V exp(V x)
{
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2Hi = 0.693145751953125;
    constexpr double ln2Lo = 1.42860682030941723212e-6;
    // Adding and removing 1.5 * 2^52 rounds to the nearest integer without a library call.
    constexpr double roundingShift = 6755399441055744.0;
    const V kd = (x * V(log2e) + V(roundingShift)) - V(roundingShift);
    const V r = (x - kd * V(ln2Hi)) - kd * V(ln2Lo); // |r| <= ln2 / 2
    return fastmath::horner(r, series::exponential) * simd::powerOfTwo(kd);
}

/** 2^x for |x| < 1000. */
template <typename V>
inline V exp2(V x)
{
    return fastmath::exp(x * V(0.69314718055994530942));
}

/** 2^x in single precision for |x| < 126, relative error about 2e-7. */
template <typename V>
inline V exp2f(V x)
{
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23
    const V kf = (x + V(roundingShift)) - V(roundingShift);
    const V r = (x - kf) * V(0.693147180559945f); // |r| <= ln2 / 2
    return fastmath::horner(r, series::exponentialFloat) * simd::powerOfTwo(kf);
}

/** log2(x) for x > 0 in single precision, absolute error about 1e-7: the exponent, and the
    mantissa taken to [sqrt(1/2), sqrt(2)) by an odd series in (m - 1) / (m + 1). */
template <typename V>
inline V log2f(V x)
{
    // Shifting by the bits of sqrt(1/2) puts mantissas above sqrt 2 into the next octave down.
    constexpr std::int32_t rootHalf = 0x3f3504f3;
    const auto shifted = simd::bitsOf(x) - rootHalf;
    const V exponent = simd::toFloat(shifted >> 23);
    const V m = simd::fromBits((shifted & 0x007fffff) + rootHalf); // [sqrt(1/2), sqrt 2)
    const V s = simd::divide(m - V(1.0f), m + V(1.0f));
    return exponent + s * fastmath::horner(s * s, series::logarithm);
}

/** The exponent powUnit raises 2 to for p^c: c log2 p, kept within exp2f's range. */
template <typename V>
inline V powUnitExponent(V p, V c)
{
    return xsimd::max(c * fastmath::log2f(p), V(-126.0f));
}

/** powUnit from p and its exponent; 0^c is 0. */
template <typename V>
inline V powUnitOfExponent(V p, V exponent)
{
    return simd::select(p > V(0.0f), fastmath::exp2f(exponent), V(0.0f));
}

/** p^c for p in [0, 1] and c >= 0, absolute error below 1e-6; 0^c is 0. */
template <typename V>
inline V powUnit(V p, V c)
{
    return fastmath::powUnitOfExponent(p, fastmath::powUnitExponent(p, c));
}

/** tanh(x) with an absolute error below 4e-7: a rational minimax fit on [-7.9, 7.9], beyond
    which tanh rounds to +-1. */
inline constexpr float tanhLimit = 7.90531110763549805f;

template <typename V>
inline V tanh(V x)
{
    const V a = xsimd::min(xsimd::max(x, V(-tanhLimit)), V(tanhLimit));
    const V a2 = a * a;
    return simd::divide(fastmath::horner(a2, series::tanhNumerator) * a,
                        fastmath::horner(a2, series::tanhDenominator));
}

/** Below this magnitude tanh is worked as its odd series, which needs no division. */
inline constexpr float smallTanhBound = 0.25f;

/** tanh(x) for |x| <= smallTanhBound, absolute error below 1.2e-7: the series to x^7, whose
    first omitted term, 62 x^9 / 2835, is at most 8.3e-8 there. */
template <typename V>
inline V tanhSmall(V x)
{
    const V x2 = x * x;
    return x + x * x2 * fastmath::horner(x2, series::smallTanh);
}

} // namespace sorrelin::fastmath
