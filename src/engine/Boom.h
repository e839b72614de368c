#pragma once

#include "engine/FastMath.h"
#include "engine/Simd.h"
#include "engine/Voice.h"

#include <algorithm>
#include <cmath>

namespace sorrelin
{

/** A phasor at `phase` cycles, turning by `increment` cycles every sample. */
inline Phasor phasorAt(double phase, float increment)
{
    const double angle = fastmath::twoPi * phase;
    const double step = fastmath::twoPi * static_cast<double>(increment);
    return {std::sin(angle), std::cos(angle), std::sin(step), std::cos(step)};
}

/** Once its pitch holds, the boom rings on as a phasor from where its phase stands. */
inline void startBoomPhasor(Boom& boom)
{
    boom.phasor = phasorAt(boom.phase, boom.glideEnd);
    boom.rotating = true;
}

/** A boom's phase moved on sample by sample from voice time t0, for at most `limit` samples
    while its pitch still falls from glideStart to glideEnd cycles per sample over
    glideSamples, along (1 - t / glideSamples)^2; the phase after each goes to `phases`.
    Returns how many samples it covered. */
inline int fallingBoomPhases(Boom& boom, int t0, int limit, double* phases)
{
    // The phase runs on in a local, which the stores to `phases` cannot alias.
    double phase = boom.phase;
    const float span = boom.glideStart - boom.glideEnd;
    int gliding = 0;
    for (; gliding < limit && static_cast<float>(t0 + gliding) < boom.glideSamples; ++gliding)
    {
        const float c = 1.0f - std::min(static_cast<float>(t0 + gliding) / boom.glideSamples, 1.0f);
        phase += span * c * c + boom.glideEnd;
        if (phase >= 1.0)
            phase -= 1.0;
        phases[gliding] = phase;
    }
    boom.phase = phase;
    return gliding;
}

/** Moves the boom's phasor, once its pitch holds, on over n samples, keeping the sine
    and cosine after each sample's rotation. Two neighbouring samples are worked side by side,
    each turned by two samples' rotation a step, so that the rotations wait on one another
    half as often; they round differently from single steps by parts in 10^16. */
inline void runBoomPhasor(Boom& boom, int n, double* sines, double* cosines)
{
    double s = boom.phasor.sine;
    double c = boom.phasor.cosine;
    const double rs = boom.phasor.rotationSine;
    const double rc = boom.phasor.rotationCosine;
    auto rotate = [rs, rc](double& sine, double& cosine)
    {
        const double rotated = sine * rc + cosine * rs;
        cosine = cosine * rc - sine * rs;
        sine = rotated;
    };
    int k = 0;
    if (n >= 2)
    {
        double s1 = s;
        double c1 = c;
        rotate(s1, c1);
        double s2 = s1;
        double c2 = c1;
        rotate(s2, c2);
        simd::doubles pairSin{s1, s2};
        simd::doubles pairCos{c1, c2};
        const simd::doubles twiceSin(2.0 * rs * rc);
        const simd::doubles twiceCos(rc * rc - rs * rs);
        for (; k + 2 <= n; k += 2)
        {
            pairSin.store_unaligned(sines + k);
            pairCos.store_unaligned(cosines + k);
            const simd::doubles rotated = pairSin * twiceCos + pairCos * twiceSin;
            pairCos = pairCos * twiceCos - pairSin * twiceSin;
            pairSin = rotated;
        }
        s = sines[k - 1];
        c = cosines[k - 1];
    }
    for (; k < n; ++k)
    {
        rotate(s, c);
        sines[k] = s;
        cosines[k] = c;
    }
    boom.phasor.sine = s;
    boom.phasor.cosine = c;
}

} // namespace sorrelin
