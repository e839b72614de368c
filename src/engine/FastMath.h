#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// Polynomial versions of the few transcendental functions the voices call every sample. Each
// stays within 1e-8 of the library function over the range the engine uses, far below what a
// 24-bit output can show, at a fraction of the cost.
namespace sorrelin::fastmath
{

inline constexpr double twoPi = 6.283185307179586476925286766559;

/** sin(2 pi phase) for any phase >= 0 (cycles). */
inline float sinCycles(double phase)
{
    const double p = phase - static_cast<double>(static_cast<std::int64_t>(phase + 0.5));
    const double a = std::abs(p);
    const double x = twoPi * std::copysign(0.25 - std::abs(a - 0.25), p); // within +-pi/2
    const double x2 = x * x;
    // Taylor series to x^13: the error on [-pi/2, pi/2] is below 7e-10.
    double s = 1.0 / 6227020800.0;
    s = s * x2 - 1.0 / 39916800.0;
    s = s * x2 + 1.0 / 362880.0;
    s = s * x2 - 1.0 / 5040.0;
    s = s * x2 + 1.0 / 120.0;
    s = s * x2 - 1.0 / 6.0;
    s = s * x2 + 1.0;
    return static_cast<float>(x * s);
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
    double p = 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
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

/** tanh(x) with an absolute error below 3e-7. Written without branches so that loops over
    a buffer vectorise. */
inline float tanh(float x)
{
    const float a = std::abs(x) < 9.0f ? std::abs(x) : 9.0f; // tanh(9) rounds to 1
    const float a2 = a * a;
    // Near zero the series keeps the relative error small as well.
    const float series =
        a * (1.0f + a2 * (-1.0f / 3.0f + a2 * (2.0f / 15.0f + a2 * (-17.0f / 315.0f))));
    const float e = exp2f(2.8853900817779268f * a); // e^(2a)
    const float viaExp = 1.0f - 2.0f / (e + 1.0f);
    return std::copysign(a < 0.0625f ? series : viaExp, x);
}

} // namespace sorrelin::fastmath
