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

// The held phasor's eight samples a step, on every register width. Internal linkage, so that no
// copy built for one instruction set stands in for another's.
namespace
{

using simd::LanesOf;

/** Eight floats from their values, in registers. */
template <class A>
LanesOf<float, A, 8> eightFloats(const std::array<float, 8>& l)
{
    if constexpr (xsimd::batch<float, A>::size == 8)
        return xsimd::batch<float, A>{l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]};
    else
        return {xsimd::batch<float, A>{l[0], l[1], l[2], l[3]},
                xsimd::batch<float, A>{l[4], l[5], l[6], l[7]}};
}

/** Eight neighbouring samples of the boom's phasor side by side, the first eight from where it
    stands, as two fours of doubles on A's registers, and the rotation by eight samples that
    moves each on to its next eight, so that the rotations wait on one another an eighth as
    often; they round differently from single steps by parts in 10^16. */
template <class A>
struct HeldPhasor
{
    using Doubles = LanesOf<double, A, 4>;

    explicit HeldPhasor(const Phasor& phasor)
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
        // from all four, a pair of lanes at a time; each pair is a variable of its own, as the
        // compiler would leave an array of them in memory.
        doubles sine0(phasor.sine);
        doubles cosine0(phasor.cosine);
        rotate(sine0, cosine0, doubles{rs, twiceSine}, doubles{rc, twiceCosine});
        doubles sine1 = sine0;
        doubles cosine1 = cosine0;
        rotate(sine1, cosine1, doubles(twiceSine), doubles(twiceCosine));
        doubles sine2 = sine0;
        doubles cosine2 = cosine0;
        rotate(sine2, cosine2, doubles(fourSine), doubles(fourCosine));
        doubles sine3 = sine1;
        doubles cosine3 = cosine1;
        rotate(sine3, cosine3, doubles(fourSine), doubles(fourCosine));
        sineLow = joined(sine0, sine1);
        cosineLow = joined(cosine0, cosine1);
        sineHigh = joined(sine2, sine3);
        cosineHigh = joined(cosine2, cosine3);
        stepSine = Doubles(eightSine);
        stepCosine = Doubles(eightCosine);
    }

    /** The step's sines, rounded to floats. */
    auto sines() const { return simd::narrow(sineLow, sineHigh); }

    void turn()
    {
        rotate(sineLow, cosineLow, stepSine, stepCosine);
        rotate(sineHigh, cosineHigh, stepSine, stepCosine);
    }

    /** The phasor where it stands at sample j of this step. */
    void standAt(std::size_t j, Phasor& phasor) const
    {
        alignas(32) std::array<double, 8> s{};
        alignas(32) std::array<double, 8> c{};
        sineLow.store_aligned(s.data());
        sineHigh.store_aligned(s.data() + 4);
        cosineLow.store_aligned(c.data());
        cosineHigh.store_aligned(c.data() + 4);
        phasor.sine = s[j];
        phasor.cosine = c[j];
    }

    Doubles sineLow, cosineLow, sineHigh, cosineHigh;
    Doubles stepSine, stepCosine;

private:
    static Doubles joined(simd::doubles low, simd::doubles high)
    {
        if constexpr (xsimd::batch<double, A>::size == 4)
            return Doubles(__builtin_shufflevector(low.data, high.data, 0, 1, 2, 3));
        else
            return {low, high};
    }
};

} // namespace

} // namespace sorrelin
