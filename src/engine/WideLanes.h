#pragma once

// Lane conversions for the kernels built for wider registers. Everything here has internal
// linkage, so that no copy compiled for one instruction set can stand in for another's.

#include <xsimd/xsimd.hpp>

namespace sorrelin
{
namespace
{

// Conversions between eight float lanes and two fours of doubles, written element by element,
// which GCC turns into one conversion each where its vector conversion takes four steps.

/** The lower and the upper four of eight floats, as doubles. */
template <class A>
xsimd::batch<double, A> widenLowerFour(xsimd::batch<float, A> x)
{
    const typename xsimd::batch<double, A>::register_type wide{x.data[0], x.data[1], x.data[2],
                                                               x.data[3]};
    return wide;
}

template <class A>
xsimd::batch<double, A> widenUpperFour(xsimd::batch<float, A> x)
{
    const typename xsimd::batch<double, A>::register_type wide{x.data[4], x.data[5], x.data[6],
                                                               x.data[7]};
    return wide;
}

/** Eight floats from two fours of doubles, rounded. */
template <class A>
xsimd::batch<float, A> narrowEight(xsimd::batch<double, A> low, xsimd::batch<double, A> high)
{
    auto f = [](double x) { return static_cast<float>(x); };
    const typename xsimd::batch<float, A>::register_type narrow{
        f(low.data[0]),  f(low.data[1]),  f(low.data[2]),  f(low.data[3]),
        f(high.data[0]), f(high.data[1]), f(high.data[2]), f(high.data[3])};
    return narrow;
}

} // namespace
} // namespace sorrelin
