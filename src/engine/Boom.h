#pragma once

#include "engine/FastBlocks.h"
#include "engine/Voice.h"

#include <algorithm>

namespace sorrelin
{

/** Moves the phase of a boom on by its sample at voice time t: its pitch falls from
    glideStart to glideEnd cycles per sample over glideSamples, along (1 - t / glideSamples)^2,
    then holds. */
inline void advanceBoomPhase(Voice& v, int t)
{
    const float c = 1.0f - std::min(static_cast<float>(t) / v.glideSamples, 1.0f);
    v.phase[0] += (v.glideStart - v.glideEnd) * c * c + v.glideEnd;
    if (v.phase[0] >= 1.0)
        v.phase[0] -= 1.0;
}

/** advanceBoomPhase for at most `limit` samples from voice time t0, while the pitch still
    falls, keeping the phase after each in `phases`; returns how many. */
inline int fallingBoomPhases(Voice& v, int t0, int limit, double* phases)
{
    // The phase runs on in a local, which the stores to `phases` cannot alias.
    double phase = v.phase[0];
    const float span = v.glideStart - v.glideEnd;
    int gliding = 0;
    for (; gliding < limit && static_cast<float>(t0 + gliding) < v.glideSamples; ++gliding)
    {
        const float c = 1.0f - std::min(static_cast<float>(t0 + gliding) / v.glideSamples, 1.0f);
        phase += span * c * c + v.glideEnd;
        if (phase >= 1.0)
            phase -= 1.0;
        phases[gliding] = phase;
    }
    v.phase[0] = phase;
    return gliding;
}

/** Moves the boom's phasor (slot 0), once its pitch holds, on over n samples, keeping the sine
    and cosine after each sample's rotation. Two neighbouring samples are worked side by side,
    each turned by two samples' rotation a step, so that the rotations wait on one another
    half as often; they round differently from single steps by parts in 10^16. */
inline void runBoomPhasor(Voice& v, int n, double* sines, double* cosines)
{
    double s = v.phasorSin[0];
    double c = v.phasorCos[0];
    const double rs = v.rotationSin[0];
    const double rc = v.rotationCos[0];
    auto rotate = [rs, rc](double& sine, double& cosine)
    {
        const double rotated = sine * rc + cosine * rs;
        cosine = cosine * rc - sine * rs;
        sine = rotated;
    };
    int k = 0;
#if SORRELIN_SSE2
    if (n >= 2)
    {
        double s1 = s;
        double c1 = c;
        rotate(s1, c1);
        double s2 = s1;
        double c2 = c1;
        rotate(s2, c2);
        __m128d pairSin = _mm_setr_pd(s1, s2);
        __m128d pairCos = _mm_setr_pd(c1, c2);
        const __m128d twiceSin = _mm_set1_pd(2.0 * rs * rc);
        const __m128d twiceCos = _mm_set1_pd(rc * rc - rs * rs);
        for (; k + 2 <= n; k += 2)
        {
            _mm_storeu_pd(sines + k, pairSin);
            _mm_storeu_pd(cosines + k, pairCos);
            const __m128d rotated =
                _mm_add_pd(_mm_mul_pd(pairSin, twiceCos), _mm_mul_pd(pairCos, twiceSin));
            pairCos = _mm_sub_pd(_mm_mul_pd(pairCos, twiceCos), _mm_mul_pd(pairSin, twiceSin));
            pairSin = rotated;
        }
        s = sines[k - 1];
        c = cosines[k - 1];
    }
#endif
    for (; k < n; ++k)
    {
        rotate(s, c);
        sines[k] = s;
        cosines[k] = c;
    }
    v.phasorSin[0] = s;
    v.phasorCos[0] = c;
}

} // namespace sorrelin
