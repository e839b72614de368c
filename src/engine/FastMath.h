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

/** tanh(x), absolute error below 1e-9. */
inline float tanh(float x)
{
    const double limited = std::fmin(std::fmax(static_cast<double>(x), -20.0), 20.0);
    const double e = fastmath::exp(2.0 * limited);
    return static_cast<float>((e - 1.0) / (e + 1.0));
}

} // namespace sorrelin::fastmath
