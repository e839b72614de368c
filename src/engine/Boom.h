#pragma once

#include "engine/Voice.h"
#include "simd/FastMath.h"
#include "simd/Simd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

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
    // The steps, with their division, come four at a time ahead of the phase's sum, which has to
    // go one by one, so that they overlap it. The phase runs on in a local, which the stores to
    // `phases` cannot alias.
    const float span = boom.glideStart - boom.glideEnd;
    const simd::floats glideSamples(boom.glideSamples);
    double phase = boom.phase;
    int gliding = 0;
    for (bool glides = true; glides && gliding < limit;)
    {
        const int t = t0 + gliding;
        const simd::floats time = simd::toFloat(simd::ints(t) + simd::ints{0, 1, 2, 3});
        const simd::floats c =
            1.0f - xsimd::min(simd::divide(time, glideSamples), simd::floats(1.0f));
        std::array<float, simd::floatLanes> steps;
        (span * c * c + boom.glideEnd).store_unaligned(steps.data());
        for (std::size_t j = 0; j < steps.size(); ++j)
        {
            glides = gliding < limit && static_cast<float>(t0 + gliding) < boom.glideSamples;
            if (!glides)
                break;
            phase += steps[j];
            if (phase >= 1.0)
                phase -= 1.0;
            phases[gliding++] = phase;
        }
    }
    boom.phase = phase;
    return gliding;
}

/** A rotation by twice the angle of the one with sine rs and cosine rc. */
[[gnu::always_inline]] inline void doubleRotation(double& rs, double& rc)
{
    const double sine = 2.0 * rs * rc;
    rc = rc * rc - rs * rs;
    rs = sine;
}

/** A sine and cosine, in lanes of any width, turned on by the rotation with sine rs and
    cosine rc. */
template <typename V>
[[gnu::always_inline]] inline void rotate(V& sine, V& cosine, const V& rs, const V& rc)
{
    const V rotated = sine * rc + cosine * rs;
    cosine = cosine * rc - sine * rs;
    sine = rotated;
}

/** Eight neighbouring samples of the boom's phasor side by side, the first eight from where it
    stands, as pairs of lanes (samples 0 and 1 in sine0, 2 and 3 in sine1, ...), and the
    rotation by eight samples that moves each on to its next eight, so that the rotations wait
    on one another an eighth as often; they round differently from single steps by parts in
    10^16. Each pair of lanes is a variable of its own, as the compiler would leave an array of
    them in memory. The wide kernels start from them too, so this and the rotations it calls are
    always inlined, leaving those kernels no copy of their own. */
struct BoomLanes
{
    simd::doubles sine0, cosine0, sine1, cosine1, sine2, cosine2, sine3, cosine3;
    double stepSine = 0.0;
    double stepCosine = 1.0;
};

[[gnu::always_inline]] inline BoomLanes boomLanes(const Phasor& phasor)
{
    using simd::doubles;
    const double rs = phasor.rotationSine;
    const double rc = phasor.rotationCosine;
    double twiceSine = rs;
    double twiceCosine = rc;
    doubleRotation(twiceSine, twiceCosine);
    double fourSine = twiceSine;
    double fourCosine = twiceCosine;
    doubleRotation(fourSine, fourCosine);
    double eightSine = fourSine;
    double eightCosine = fourCosine;
    doubleRotation(eightSine, eightCosine);

    // One and two rotations on from where the phasor stands, two on from those, then four on
    // from all four.
    BoomLanes lanes;
    lanes.sine0 = doubles(phasor.sine);
    lanes.cosine0 = doubles(phasor.cosine);
    rotate(lanes.sine0, lanes.cosine0, doubles{rs, twiceSine}, doubles{rc, twiceCosine});
    lanes.sine1 = lanes.sine0;
    lanes.cosine1 = lanes.cosine0;
    rotate(lanes.sine1, lanes.cosine1, doubles(twiceSine), doubles(twiceCosine));
    lanes.sine2 = lanes.sine0;
    lanes.cosine2 = lanes.cosine0;
    rotate(lanes.sine2, lanes.cosine2, doubles(fourSine), doubles(fourCosine));
    lanes.sine3 = lanes.sine1;
    lanes.cosine3 = lanes.cosine1;
    rotate(lanes.sine3, lanes.cosine3, doubles(fourSine), doubles(fourCosine));
    lanes.stepSine = eightSine;
    lanes.stepCosine = eightCosine;
    return lanes;
}

// The held phasor's eight samples a step, on the kernels' four-double registers and on the
// compiler's vectors of four doubles, which it works as pairs on 128-bit registers. Internal
// linkage, so that no copy built for one instruction set stands in for another's.
namespace
{

/** The phasor's eight samples of a step (see BoomLanes) as two fours of doubles, Doubles a
    batch of four or the compiler's vector of four, turned on by eight samples at a time. */
template <class Doubles>
struct EightPhasors
{
    explicit EightPhasors(const BoomLanes& lanes)
        : sineLow(__builtin_shufflevector(lanes.sine0.data, lanes.sine1.data, 0, 1, 2, 3))
        , cosineLow(__builtin_shufflevector(lanes.cosine0.data, lanes.cosine1.data, 0, 1, 2, 3))
        , sineHigh(__builtin_shufflevector(lanes.sine2.data, lanes.sine3.data, 0, 1, 2, 3))
        , cosineHigh(__builtin_shufflevector(lanes.cosine2.data, lanes.cosine3.data, 0, 1, 2, 3))
        , stepSine(
              simd::fourDoubles{lanes.stepSine, lanes.stepSine, lanes.stepSine, lanes.stepSine})
        , stepCosine(simd::fourDoubles{lanes.stepCosine, lanes.stepCosine, lanes.stepCosine,
                                       lanes.stepCosine})
    {
    }

    /** The step's sines, rounded to floats, for the kernels' registers. */
    auto sines() const { return simd::narrow(sineLow, sineHigh); }

    void turn()
    {
        rotate(sineLow, cosineLow, stepSine, stepCosine);
        rotate(sineHigh, cosineHigh, stepSine, stepCosine);
    }

    /** The step's eight sines and cosines into sines[0 .. 7] and cosines[0 .. 7]. */
    void keep(double* sines, double* cosines) const
    {
        constexpr std::size_t four = 4 * sizeof(double);
        std::memcpy(sines, &sineLow, four);
        std::memcpy(sines + 4, &sineHigh, four);
        std::memcpy(cosines, &cosineLow, four);
        std::memcpy(cosines + 4, &cosineHigh, four);
    }

    /** The phasor where it stands at sample j of this step. */
    void standAt(std::size_t j, Phasor& phasor) const
    {
        std::array<double, 8> s;
        std::array<double, 8> c;
        keep(s.data(), c.data());
        phasor.sine = s[j];
        phasor.cosine = c[j];
    }

    Doubles sineLow, cosineLow, sineHigh, cosineHigh;
    Doubles stepSine, stepCosine;
};

/** Moves the boom's phasor, once its pitch holds, on over n samples, keeping the sine
    and cosine after each sample's rotation, eight samples a step. */
inline void runBoomPhasor(Boom& boom, int n, double* sines, double* cosines)
{
    if (n <= 0)
        return;
    EightPhasors<simd::fourDoubles> phasor(boomLanes(boom.phasor));
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        phasor.keep(sines + k, cosines + k);
        phasor.turn();
    }
    // The lanes hold the samples after the last whole step: the last few come from them.
    if (k < n)
    {
        std::array<double, 8> lastSines;
        std::array<double, 8> lastCosines;
        phasor.keep(lastSines.data(), lastCosines.data());
        std::copy_n(lastSines.begin(), n - k, sines + k);
        std::copy_n(lastCosines.begin(), n - k, cosines + k);
    }
    boom.phasor.sine = sines[n - 1];
    boom.phasor.cosine = cosines[n - 1];
}

} // namespace

} // namespace sorrelin
