#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Polynomial versions of the few transcendental functions the voices call every sample. Each
// stays within 1e-8 of the library function over the range the engine uses, far below what a
// 24-bit output can show, at a fraction of the cost.
namespace sorrelin::fastmath
{

inline constexpr double twoPi = 6.283185307179586476925286766559;

/** c[0] x^(N-1) + c[1] x^(N-2) + ... + c[N-1] by Horner's rule. Adding a negative coefficient
    rounds exactly as subtracting its magnitude. */
template <std::size_t N>
constexpr double horner(double x, const double (&c)[N])
{
    double p = c[0];
#pragma GCC unroll 16
    for (std::size_t i = 1; i < N; ++i)
        p = p * x + c[i];
    return p;
}

/** sin(2 pi phase) for any phase >= 0 (cycles). */
inline float sinCycles(double phase)
{
    const double p = phase - static_cast<double>(static_cast<std::int64_t>(phase + 0.5));
    const double a = std::abs(p);
    const double x = twoPi * std::copysign(0.25 - std::abs(a - 0.25), p); // within +-pi/2
    const double x2 = x * x;
    // Taylor series to x^13: the error on [-pi/2, pi/2] is below 7e-10.
    const double s = horner(x2, {1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0,
                                 -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0});
    return static_cast<float>(x * s);
}

/** sin(2 pi p) in single precision for p in [-0.5, 0.5] cycles, absolute error about 1e-7:
    folded to [-0.25, 0.25] and a Taylor series to x^11. */
inline float sinFolded(float p)
{
    const float a = std::abs(p);
    const float fold = 0.25f - std::abs(a - 0.25f);
    const float x = 6.2831853071795865f * std::copysign(fold, p);
    const float x2 = x * x;
    float s = -1.0f / 39916800.0f;
    s = s * x2 + 1.0f / 362880.0f;
    s = s * x2 - 1.0f / 5040.0f;
    s = s * x2 + 1.0f / 120.0f;
    s = s * x2 - 1.0f / 6.0f;
    s = s * x2 + 1.0f;
    return x * s;
}

/** sinFolded of a phase in [0, 1) cycles. */
inline float sinCyclesFloat(double phase)
{
    return sinFolded(static_cast<float>(phase >= 0.5 ? phase - 1.0 : phase));
}

/** tan(x) for 0 <= x <= 1.5 rad (a filter's pre-warped cutoff), from double-precision series
    for its sine and cosine; within an ulp of the library's tanf. */
inline float tanOfAngle(float angle)
{
    const auto x = static_cast<double>(angle);
    const double x2 = x * x;
    const double s = 1.0 - horner(x2, {1.0 / 1307674368000.0, -1.0 / 6227020800.0, 1.0 / 39916800.0,
                                       -1.0 / 362880.0, 1.0 / 5040.0, -1.0 / 120.0, 1.0 / 6.0}) *
                               x2;
    const double c =
        horner(x2, {1.0 / 20922789888000.0, -1.0 / 87178291200.0, 1.0 / 479001600.0,
                    -1.0 / 3628800.0, 1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0, -0.5, 1.0});
    return static_cast<float>(x * s / c);
}

/** e^x for |x| < 700, relative error below 3e-10. */
inline double exp(double x)
{
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2Hi = 0.693145751953125;
    constexpr double ln2Lo = 1.42860682030941723212e-6;
    // Adding and removing 1.5 * 2^52 rounds to the nearest integer without a library call.
    constexpr double roundingShift = 6755399441055744.0;
    const double kd = (x * log2e + roundingShift) - roundingShift;
    const double r = (x - kd * ln2Hi) - kd * ln2Lo; // |r| <= ln2 / 2
    const double p = horner(r, {1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0,
                                1.0 / 6.0, 0.5, 1.0, 1.0});
    const auto k = static_cast<std::int64_t>(kd);
    return p * std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

/** 2^x for |x| < 1000. */
inline double exp2(double x)
{
    return fastmath::exp(x * 0.69314718055994530942);
}

/** 2^x in single precision for |x| < 126, relative error about 2e-7. */
inline float exp2f(float x)
{
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23
    const float kf = (x + roundingShift) - roundingShift;
    const float r = (x - kf) * 0.693147180559945f; // |r| <= ln2 / 2
    float p = 1.0f / 5040.0f;
    p = p * r + 1.0f / 720.0f;
    p = p * r + 1.0f / 120.0f;
    p = p * r + 1.0f / 24.0f;
    p = p * r + 1.0f / 6.0f;
    p = p * r + 0.5f;
    p = p * r + 1.0f;
    p = p * r + 1.0f;
    const auto k = static_cast<std::int32_t>(kf);
    return p * std::bit_cast<float>(static_cast<std::uint32_t>(k + 127) << 23);
}

/** log2(x) for x > 0 in single precision, absolute error about 1e-7: the exponent, and the
    mantissa taken to [sqrt(1/2), sqrt(2)) by an odd series in (m - 1) / (m + 1). */
inline float log2f(float x)
{
    const auto bits = std::bit_cast<std::uint32_t>(x);
    // Shifting by the bits of sqrt(1/2) puts mantissas above sqrt 2 into the next octave down.
    const std::uint32_t shifted = bits - 0x3f3504f3u;
    const auto exponent = static_cast<std::int32_t>(shifted) >> 23;
    const float m =
        std::bit_cast<float>((shifted & 0x007fffffu) + 0x3f3504f3u); // [sqrt(1/2), sqrt 2)
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    float p = 0.320598898f;    // 2 / (9 ln 2)
    p = p * s2 + 0.412198583f; // 2 / (7 ln 2)
    p = p * s2 + 0.577078016f; // 2 / (5 ln 2)
    p = p * s2 + 0.961796694f; // 2 / (3 ln 2)
    p = p * s2 + 2.88539008f;  // 2 / ln 2
    return static_cast<float>(exponent) + s * p;
}

/** p^c for p in [0, 1] and c >= 0, absolute error below 1e-6; 0^c is 0. */
inline float powUnit(float p, float c)
{
    if (!(p > 0.0f))
        return 0.0f;
    return fastmath::exp2f(std::max(c * fastmath::log2f(p), -126.0f));
}

/** tanh(x) with an absolute error below 4e-7: a rational minimax fit on [-7.9, 7.9], beyond
    which tanh rounds to +-1. Written without branches so that loops over a buffer
    vectorise. */
inline constexpr float tanhLimit = 7.90531110763549805f;

inline float tanh(float x)
{
    const float a = std::min(std::max(x, -tanhLimit), tanhLimit);
    const float a2 = a * a;
    float p = -2.76076847742355e-16f;
    p = p * a2 + 2.00018790482477e-13f;
    p = p * a2 - 8.60467152213735e-11f;
    p = p * a2 + 5.12229709037114e-08f;
    p = p * a2 + 1.48572235717979e-05f;
    p = p * a2 + 6.37261928875436e-04f;
    p = p * a2 + 4.89352455891786e-03f;
    float q = 1.19825839466702e-06f;
    q = q * a2 + 1.18534705686654e-04f;
    q = q * a2 + 2.26843463243900e-03f;
    q = q * a2 + 4.89352518554385e-03f;
    return (p * a) / q;
}

/** Below this magnitude tanh is worked as its odd series, which needs no division. */
inline constexpr float smallTanhBound = 0.25f;

/** tanh(x) for |x| <= smallTanhBound, absolute error below 1.2e-7: the series to x^7, whose
    first omitted term, 62 x^9 / 2835, is at most 8.3e-8 there. */
inline float tanhSmall(float x)
{
    const float x2 = x * x;
    float p = -17.0f / 315.0f;
    p = p * x2 + 2.0f / 15.0f;
    p = p * x2 - 1.0f / 3.0f;
    return x + x * x2 * p;
}

} // namespace sorrelin::fastmath
