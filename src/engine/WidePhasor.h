#pragma once

// The boom's held phasor eight samples a step on 256-bit registers, for the kernels built for
// AVX (WideImpactKernels.h, WideSwellKernels.h). Internal linkage, so that no function
// compiled for the wider registers can stand in for code of the 128-bit build at link time.

#include "engine/Boom.h"

#include <array>
#include <cstddef>

namespace sorrelin
{
namespace
{

/** The phasor's eight samples of a step (see BoomLanes) as two fours of doubles, turned on by
    eight samples at a time as the 128-bit lanes are. */
template <class A>
struct WidePhasor
{
    using Doubles = xsimd::batch<double, A>;

    explicit WidePhasor(const BoomLanes& lanes)
        : sineLow(joined(lanes.sine0, lanes.sine1))
        , cosineLow(joined(lanes.cosine0, lanes.cosine1))
        , sineHigh(joined(lanes.sine2, lanes.sine3))
        , cosineHigh(joined(lanes.cosine2, lanes.cosine3))
        , stepSine(lanes.stepSine)
        , stepCosine(lanes.stepCosine)
    {
    }

    static Doubles joined(simd::doubles low, simd::doubles high)
    {
        return Doubles(__builtin_shufflevector(low.data, high.data, 0, 1, 2, 3));
    }

    xsimd::batch<float, A> sines() const { return simd::narrow(sineLow, sineHigh); }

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
};

} // namespace
} // namespace sorrelin
