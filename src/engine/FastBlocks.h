#pragma once

#include "engine/FastMath.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SORRELIN_SSE2 1
#endif

namespace sorrelin::fastmath
{

#if SORRELIN_SSE2
/** exp2f of four values at once, the same arithmetic as the scalar version. */
inline __m128 exp2x4(__m128 x)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i k = _mm_cvtps_epi32(x); // nearest, halves to even
    const __m128 r = _mm_mul_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(k)), _mm_set1_ps(0.693147180559945f));
    __m128 p = _mm_set1_ps(1.0f / 5040.0f);
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 720.0f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 120.0f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 24.0f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.0f / 6.0f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(0.5f));
    p = _mm_add_ps(_mm_mul_ps(p, r), one);
    p = _mm_add_ps(_mm_mul_ps(p, r), one);
    const __m128 scale =
        _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(k, _mm_set1_epi32(127)), 23));
    return _mm_mul_ps(p, scale);
}

/** fastmath::log2f of four values. */
inline __m128 log2x4(__m128 x)
{
    const __m128i offset = _mm_set1_epi32(0x3f3504f3);
    const __m128i shifted = _mm_sub_epi32(_mm_castps_si128(x), offset);
    const __m128 exponent = _mm_cvtepi32_ps(_mm_srai_epi32(shifted, 23));
    const __m128 m =
        _mm_castsi128_ps(_mm_add_epi32(_mm_and_si128(shifted, _mm_set1_epi32(0x007fffff)), offset));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 s = _mm_div_ps(_mm_sub_ps(m, one), _mm_add_ps(m, one));
    const __m128 s2 = _mm_mul_ps(s, s);
    __m128 p = _mm_set1_ps(0.320598898f);
    p = _mm_add_ps(_mm_mul_ps(p, s2), _mm_set1_ps(0.412198583f));
    p = _mm_add_ps(_mm_mul_ps(p, s2), _mm_set1_ps(0.577078016f));
    p = _mm_add_ps(_mm_mul_ps(p, s2), _mm_set1_ps(0.961796694f));
    p = _mm_add_ps(_mm_mul_ps(p, s2), _mm_set1_ps(2.88539008f));
    return _mm_add_ps(exponent, _mm_mul_ps(s, p));
}

/** fastmath::powUnit of four values to one power. */
inline __m128 powUnitx4(__m128 p, __m128 c)
{
    const __m128 e = _mm_max_ps(_mm_mul_ps(c, log2x4(p)), _mm_set1_ps(-126.0f));
    return _mm_and_ps(exp2x4(e), _mm_cmpgt_ps(p, _mm_setzero_ps()));
}

/** fastmath::sinFolded of four values. */
inline __m128 sinFoldedx4(__m128 p)
{
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 quarter = _mm_set1_ps(0.25f);
    const __m128 a = _mm_andnot_ps(signBit, p);
    const __m128 fold = _mm_sub_ps(quarter, _mm_andnot_ps(signBit, _mm_sub_ps(a, quarter)));
    const __m128 x =
        _mm_mul_ps(_mm_set1_ps(6.2831853071795865f), _mm_or_ps(fold, _mm_and_ps(signBit, p)));
    const __m128 x2 = _mm_mul_ps(x, x);
    __m128 s = _mm_set1_ps(-1.0f / 39916800.0f);
    s = _mm_add_ps(_mm_mul_ps(s, x2), _mm_set1_ps(1.0f / 362880.0f));
    s = _mm_sub_ps(_mm_mul_ps(s, x2), _mm_set1_ps(1.0f / 5040.0f));
    s = _mm_add_ps(_mm_mul_ps(s, x2), _mm_set1_ps(1.0f / 120.0f));
    s = _mm_sub_ps(_mm_mul_ps(s, x2), _mm_set1_ps(1.0f / 6.0f));
    s = _mm_add_ps(_mm_mul_ps(s, x2), _mm_set1_ps(1.0f));
    return _mm_mul_ps(x, s);
}

/** Two phases in [0, 1) cycles folded to [-0.5, 0.5), as floats in the low lanes. */
inline __m128 foldedCycles(__m128d phase)
{
    const __m128d wrapped =
        _mm_sub_pd(phase, _mm_and_pd(_mm_cmpge_pd(phase, _mm_set1_pd(0.5)), _mm_set1_pd(1.0)));
    return _mm_cvtpd_ps(wrapped);
}

/** c[0] x^(N-1) + c[1] x^(N-2) + ... + c[N-1] by Horner's rule, two lanes at a time. Adding a
    negative coefficient rounds exactly as subtracting its magnitude. */
template <std::size_t N>
inline __m128d horner(__m128d x, const double (&c)[N])
{
    __m128d p = _mm_set1_pd(c[0]);
#pragma GCC unroll 16
    for (std::size_t i = 1; i < N; ++i)
        p = _mm_add_pd(_mm_mul_pd(p, x), _mm_set1_pd(c[i]));
    return p;
}

/** fastmath::sinCycles of two phases in [0, 2^31), in double precision (the caller rounds). */
inline __m128d sinCyclesx2(__m128d phase)
{
    const __m128d signBit = _mm_set1_pd(-0.0);
    const __m128d quarter = _mm_set1_pd(0.25);
    const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_add_pd(phase, _mm_set1_pd(0.5))));
    const __m128d p = _mm_sub_pd(phase, whole);
    const __m128d a = _mm_andnot_pd(signBit, p);
    const __m128d fold = _mm_sub_pd(quarter, _mm_andnot_pd(signBit, _mm_sub_pd(a, quarter)));
    const __m128d x = _mm_mul_pd(_mm_set1_pd(twoPi), _mm_or_pd(fold, _mm_and_pd(signBit, p)));
    const __m128d x2 = _mm_mul_pd(x, x);
    return _mm_mul_pd(x, horner(x2, {1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0,
                                     -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0}));
}

/** fastmath::tanOfAngle of four angles in [0, 1.5] rad, in double precision two at a time. */
inline __m128 tanOfAnglex4(__m128 angle)
{
    auto tangent = [](__m128d x)
    {
        const __m128d x2 = _mm_mul_pd(x, x);
        const __m128d s = _mm_sub_pd(
            _mm_set1_pd(1.0),
            _mm_mul_pd(horner(x2, {1.0 / 1307674368000.0, -1.0 / 6227020800.0, 1.0 / 39916800.0,
                                   -1.0 / 362880.0, 1.0 / 5040.0, -1.0 / 120.0, 1.0 / 6.0}),
                       x2));
        const __m128d c =
            horner(x2, {1.0 / 20922789888000.0, -1.0 / 87178291200.0, 1.0 / 479001600.0,
                        -1.0 / 3628800.0, 1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0, -0.5, 1.0});
        return _mm_cvtpd_ps(_mm_div_pd(_mm_mul_pd(x, s), c));
    };
    const __m128 low = tangent(_mm_cvtps_pd(angle));
    const __m128 high = tangent(_mm_cvtps_pd(_mm_movehl_ps(angle, angle)));
    return _mm_movelh_ps(low, high);
}

/** fastmath::exp2 of two values. */
inline __m128d exp2x2(__m128d x)
{
    const __m128d e = _mm_mul_pd(x, _mm_set1_pd(0.69314718055994530942));
    const __m128d shift = _mm_set1_pd(6755399441055744.0);
    const __m128d kd =
        _mm_sub_pd(_mm_add_pd(_mm_mul_pd(e, _mm_set1_pd(1.4426950408889634074)), shift), shift);
    const __m128d r = _mm_sub_pd(_mm_sub_pd(e, _mm_mul_pd(kd, _mm_set1_pd(0.693145751953125))),
                                 _mm_mul_pd(kd, _mm_set1_pd(1.42860682030941723212e-6)));
    __m128d p = _mm_set1_pd(1.0 / 40320.0);
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0 / 5040.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0 / 720.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0 / 120.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0 / 24.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0 / 6.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(0.5));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0));
    // kd + 1023 + 2^52 holds k + 1023 in its low bits; shifting them up makes 2^k.
    const __m128d biased = _mm_add_pd(kd, _mm_set1_pd(1023.0 + 4503599627370496.0));
    return _mm_mul_pd(p, _mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(biased), 52)));
}
#endif

/** x = powUnit(x, c) over a buffer, in place. */
inline void powUnitInPlace(float* x, int n, float c)
{
    int i = 0;
#if SORRELIN_SSE2
    const __m128 power = _mm_set1_ps(c);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(x + i, powUnitx4(_mm_loadu_ps(x + i), power));
#endif
    for (; i < n; ++i)
        x[i] = fastmath::powUnit(x[i], c);
}

/** out = sinCycles(phase) over a buffer of phases in [0, 2^31). */
inline void sinCyclesOf(const double* phase, float* out, int n)
{
    int i = 0;
#if SORRELIN_SSE2
    for (; i + 2 <= n; i += 2)
    {
        const __m128 s = _mm_cvtpd_ps(sinCyclesx2(_mm_loadu_pd(phase + i)));
        _mm_storel_pi(reinterpret_cast<__m64*>(out + i), s);
    }
#endif
    for (; i < n; ++i)
        out[i] = fastmath::sinCycles(phase[i]);
}

/** out = sinCyclesFloat(phase) over a buffer of phases in [0, 1). */
inline void sinCyclesFloatOf(const double* phase, float* out, int n)
{
    int i = 0;
#if SORRELIN_SSE2
    for (; i + 4 <= n; i += 4)
    {
        const __m128 p = _mm_movelh_ps(foldedCycles(_mm_loadu_pd(phase + i)),
                                       foldedCycles(_mm_loadu_pd(phase + i + 2)));
        _mm_storeu_ps(out + i, sinFoldedx4(p));
    }
#endif
    for (; i < n; ++i)
        out[i] = fastmath::sinCyclesFloat(phase[i]);
}

/** x = exp2(x) over a buffer of doubles, in place. */
inline void exp2InPlace(double* x, int n)
{
    int i = 0;
#if SORRELIN_SSE2
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(x + i, exp2x2(_mm_loadu_pd(x + i)));
#endif
    for (; i < n; ++i)
        x[i] = fastmath::exp2(x[i]);
}

/** 2^x over a buffer, in place. */
inline void exp2InPlace(float* x, int n)
{
    int i = 0;
#if SORRELIN_SSE2
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(x + i, exp2x4(_mm_loadu_ps(x + i)));
#endif
    for (; i < n; ++i)
        x[i] = fastmath::exp2f(x[i]);
}

#if SORRELIN_SSE2
/** fastmath::tanh of four values. */
inline __m128 tanhx4(__m128 x)
{
    const __m128 a = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-tanhLimit)), _mm_set1_ps(tanhLimit));
    const __m128 a2 = _mm_mul_ps(a, a);
    __m128 p = _mm_set1_ps(-2.76076847742355e-16f);
    p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(2.00018790482477e-13f));
    p = _mm_sub_ps(_mm_mul_ps(p, a2), _mm_set1_ps(8.60467152213735e-11f));
    p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(5.12229709037114e-08f));
    p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(1.48572235717979e-05f));
    p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(6.37261928875436e-04f));
    p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(4.89352455891786e-03f));
    __m128 q = _mm_set1_ps(1.19825839466702e-06f);
    q = _mm_add_ps(_mm_mul_ps(q, a2), _mm_set1_ps(1.18534705686654e-04f));
    q = _mm_add_ps(_mm_mul_ps(q, a2), _mm_set1_ps(2.26843463243900e-03f));
    q = _mm_add_ps(_mm_mul_ps(q, a2), _mm_set1_ps(4.89352518554385e-03f));
    return _mm_div_ps(_mm_mul_ps(p, a), q);
}

/** fastmath::tanhSmall of four values. */
inline __m128 tanhSmallx4(__m128 x)
{
    const __m128 x2 = _mm_mul_ps(x, x);
    __m128 p = _mm_set1_ps(-17.0f / 315.0f);
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(2.0f / 15.0f));
    p = _mm_sub_ps(_mm_mul_ps(p, x2), _mm_set1_ps(1.0f / 3.0f));
    return _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(x, x2), p));
}
#endif

/** The largest magnitude in a buffer (0 for none). */
inline float peakMagnitude(const float* x, int n)
{
    int i = 0;
    float peak = 0.0f;
#if SORRELIN_SSE2
    const __m128 signBit = _mm_set1_ps(-0.0f);
    __m128 peaks = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4)
        peaks = _mm_max_ps(peaks, _mm_andnot_ps(signBit, _mm_loadu_ps(x + i)));
    peaks = _mm_max_ps(peaks, _mm_movehl_ps(peaks, peaks));
    peaks = _mm_max_ss(peaks, _mm_shuffle_ps(peaks, peaks, 1));
    peak = _mm_cvtss_f32(peaks);
#endif
    for (; i < n; ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak;
}

/** True when every value of a buffer, times gain, lies where tanhSmall holds. */
inline bool tanhStaysSmall(const float* x, int n, float gain)
{
    return peakMagnitude(x, n) * std::abs(gain) <= smallTanhBound;
}

/** x = tanh(x * inGain) * outGain over a buffer, in place, in one pass: fastmath::tanh four at
    a time, or, when the whole buffer stays where it holds, the series, without a division. */
inline void scaledTanhInPlace(float* x, int n, float inGain, float outGain)
{
    const bool small = tanhStaysSmall(x, n, inGain);
    int i = 0;
#if SORRELIN_SSE2
    const __m128 in = _mm_set1_ps(inGain);
    const __m128 out = _mm_set1_ps(outGain);
    if (small)
    {
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps(x + i, _mm_mul_ps(tanhSmallx4(_mm_mul_ps(_mm_loadu_ps(x + i), in)), out));
    }
    else
    {
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps(x + i, _mm_mul_ps(tanhx4(_mm_mul_ps(_mm_loadu_ps(x + i), in)), out));
    }
#endif
    for (; i < n; ++i)
        x[i] =
            (small ? fastmath::tanhSmall(x[i] * inGain) : fastmath::tanh(x[i] * inGain)) * outGain;
}

/** tanh over a buffer, in place: fastmath::tanh four at a time, or its series when the whole
    buffer is small enough for it. */
inline void tanhInPlace(float* x, int n)
{
    scaledTanhInPlace(x, n, 1.0f, 1.0f);
}

} // namespace sorrelin::fastmath
