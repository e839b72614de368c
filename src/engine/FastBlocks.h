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
#endif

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
#endif

/** tanh over a buffer, in place: the same function as fastmath::tanh, four at a time. */
inline void tanhInPlace(float* x, int n)
{
    int i = 0;
#if SORRELIN_SSE2
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(x + i, tanhx4(_mm_loadu_ps(x + i)));
#endif
    for (; i < n; ++i)
        x[i] = fastmath::tanh(x[i]);
}

/** x = tanh(x * inGain) * outGain over a buffer, in place, in one pass. */
inline void scaledTanhInPlace(float* x, int n, float inGain, float outGain)
{
    int i = 0;
#if SORRELIN_SSE2
    const __m128 in = _mm_set1_ps(inGain);
    const __m128 out = _mm_set1_ps(outGain);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(x + i, _mm_mul_ps(tanhx4(_mm_mul_ps(_mm_loadu_ps(x + i), in)), out));
#endif
    for (; i < n; ++i)
        x[i] = fastmath::tanh(x[i] * inGain) * outGain;
}

} // namespace sorrelin::fastmath
