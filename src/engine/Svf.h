#pragma once

#include "simd/FastMath.h"
#include "simd/Simd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

namespace sorrelin
{

/** A two-integrator state-variable filter in the trapezoidal (zero-delay feedback) form. */
struct SvfCoefficients
{
    float k = 1.414f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
};

struct SvfOutput
{
    float bandPass;
    float lowPass;
};

/** The coefficients a1, a2 and a3 of filters of damping k whose angles have the tangent g, for
    one filter or lanes of them. */
template <typename V>
struct SvfLanes
{
    V a1, a2, a3;
};

template <typename V>
inline SvfLanes<V> svfLanesOfTangent(V g, V k)
{
    const V one(1.0f);
    const V a1 = simd::divide(one, one + g * (g + k));
    const V a2 = g * a1;
    return {a1, a2, g * a2};
}

/** The angle whose tangent sets filters at these cutoffs. */
template <typename V>
inline V svfAngle(V cutoff, float sampleRate)
{
    return simd::divide(V(3.14159265358979f) * cutoff, V(sampleRate));
}

/** Cutoffs limited to 10 Hz .. 0.45 sr, where the angle stays inside the range of the tangent's
    series. */
template <typename V>
inline V limitedCutoff(V cutoff, float sampleRate)
{
    return xsimd::min(xsimd::max(cutoff, V(10.0f)), V(0.45f * sampleRate));
}

/** Sets the coefficients for a cutoff already limited to a usable range; states stay. */
inline void configureSvf(SvfCoefficients& f, float cutoff, float sampleRate, float k)
{
    const float angle = svfAngle(cutoff, sampleRate);
    const float g = angle <= 1.5f ? fastmath::tanOfAngle(angle) : std::tan(angle);
    const auto lanes = svfLanesOfTangent(g, k);
    f.k = k;
    f.a1 = lanes.a1;
    f.a2 = lanes.a2;
    f.a3 = lanes.a3;
}

/** Cutoff limited, damping 1 / Q. */
inline void setSvf(SvfCoefficients& f, float cutoff, float sampleRate, float q)
{
    configureSvf(f, limitedCutoff(cutoff, sampleRate), sampleRate, 1.0f / q);
}

/** The terms a stepper moves its integrators by a sample, from a filter's coefficients, for one
    filter or lanes of them: next1 = m11 ic1 + (m12 ic2 + b1 x) and next2 = m22 ic2 + (m21 ic1 +
    b2 x), where b1 is m21. Every stepper's terms are worked here. */
template <typename V>
struct SvfTerms
{
    V m11, m12, m21, m22, b2;
};

template <typename V>
[[gnu::always_inline]] inline SvfTerms<V> svfTermsOf(V a1, V a2, V a3)
{
    const V two(2.0f);
    return {two * a1 - V(1.0f), V(-2.0f) * a2, two * a2, V(1.0f) - two * a3, two * a3};
}

/** The filter stepped with its state update written as a 2x2 matrix: the two integrators
    each wait for one product and two sums per sample instead of five dependent steps, so that
    a filter run sample by sample is about half as slow. It rounds differently from the
    textbook form (the chain's filter, SoundChain.cpp) by a few parts in 10^7. */
struct SvfStepper
{
    explicit SvfStepper(const SvfCoefficients& f)
        : a1(f.a1)
        , a2(f.a2)
        , a3(f.a3)
        , ic1(f.ic1eq)
        , ic2(f.ic2eq)
        , terms(svfTermsOf(a1, a2, a3))
    {
    }

    [[gnu::always_inline]] SvfOutput step(float x)
    {
        const SvfOutput out{bandPassFrom(x, ic1, ic2), lowPassFrom(x, ic1, ic2)};
        const float next1 = terms.m11 * ic1 + (terms.m12 * ic2 + terms.m21 * x);
        const float next2 = terms.m22 * ic2 + (terms.m21 * ic1 + terms.b2 * x);
        ic1 = next1;
        ic2 = next2;
        return out;
    }

    /** A step's outputs for input x from the integrators before it, for one sample or for
        lanes of them. */
    template <typename V>
    V bandPassFrom(V x, V before1, V before2) const
    {
        return V(a1) * before1 + V(a2) * (x - before2);
    }
    template <typename V>
    V lowPassFrom(V x, V before1, V before2) const
    {
        return before2 + V(a2) * before1 + V(a3) * (x - before2);
    }

    void storeInto(SvfCoefficients& f) const
    {
        f.ic1eq = ic1;
        f.ic2eq = ic2;
    }

    float a1, a2, a3, ic1, ic2;
    SvfTerms<float> terms;
};

/** How a state-variable filter's integrators move four samples on, where one sample moves them as
    s' = M s + b x: s(t + 4) = M^4 s(t) + (the sum over i < 4 of M^(3-i) b x(t + i)). */
template <typename V>
struct FourSteps
{
    V own1, other1, other2, own2;
    /** The shares of the inputs x(t + i) in each integrator. */
    std::array<V, 4> inputTo1, inputTo2;
};

/** The FourSteps of f's results for each share of the given FourSteps in turn. */
template <typename F, typename... Steps>
[[gnu::always_inline]] inline auto eachShare(F&& f, Steps&&... steps)
{
    FourSteps<decltype(f(steps.own1...))> made{
        f(steps.own1...), f(steps.other1...), f(steps.other2...), f(steps.own2...), {}, {}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        made.inputTo1[i] = f(steps.inputTo1[i]...);
        made.inputTo2[i] = f(steps.inputTo2[i]...);
    }
    return made;
}

/** FourSteps from a stepper's terms, for one filter or a register of them: worked in double so
    that rounding them once keeps the four-sample form within a few parts in 10^7 of four single
    steps. */
template <typename V>
[[gnu::always_inline]] inline FourSteps<V> fourStepsOf(const SvfTerms<V>& t)
{
    FourSteps<V> f;
    V p11 = t.m11, p12 = t.m12, p21 = t.m21, p22 = t.m22;
    f.inputTo1[3] = t.m21;
    f.inputTo2[3] = t.b2;
    for (std::size_t d = 1; d < 4; ++d)
    {
        f.inputTo1[3 - d] = p11 * t.m21 + p12 * t.b2;
        f.inputTo2[3 - d] = p21 * t.m21 + p22 * t.b2;
        const V n11 = t.m11 * p11 + t.m12 * p21;
        const V n12 = t.m11 * p12 + t.m12 * p22;
        const V n21 = t.m21 * p11 + t.m22 * p21;
        const V n22 = t.m21 * p12 + t.m22 * p22;
        p11 = n11;
        p12 = n12;
        p21 = n21;
        p22 = n22;
    }
    f.own1 = p11;
    f.other1 = p12;
    f.other2 = p21;
    f.own2 = p22;
    return f;
}

/** What moves a stepper's integrators four samples on, rounded to floats. */
[[gnu::always_inline]] inline FourSteps<float> fourStepsOf(const SvfStepper& f)
{
    const auto& t = f.terms;
    return eachShare([](double x) { return static_cast<float>(x); },
                     fourStepsOf(SvfTerms<double>{t.m11, t.m12, t.m21, t.m22, t.b2}));
}

/** The integrators of Parts state-variable filters for four samples side by side, lane
    Parts j + p holding filter p's before sample k + j, each lane moved four samples on at a
    time by its FourSteps: their input terms wait on nothing, so from one step of four to the
    next each lane waits on one product and two sums, where a filter stepped sample by sample
    waits on four times that. The FourSteps are rounded once (fourStepsOf), so this rounds
    differently from SvfStepper::step by a few parts in 10^7 of the states. The wide kernels
    step their lanes through it too, so it and the steps and terms it calls are always inlined,
    leaving those kernels no copy of their own. */
template <class F, int Parts = 1>
struct FourPhaseSvf
{
    /** Moves every lane four samples on, x pointing at the inputs of the first lanes' sample,
        the parts' inputs in turn: reads 7 Parts values. */
    [[gnu::always_inline]] void advance(const float* x)
    {
        const F x0 = F::load_unaligned(x);
        const F x1 = F::load_unaligned(x + Parts);
        const F x2 = F::load_unaligned(x + 2 * Parts);
        const F x3 = F::load_unaligned(x + 3 * Parts);
        const auto& s = steps;
        const F in1 =
            (s.inputTo1[0] * x0 + s.inputTo1[1] * x1) + (s.inputTo1[2] * x2 + s.inputTo1[3] * x3);
        const F in2 =
            (s.inputTo2[0] * x0 + s.inputTo2[1] * x1) + (s.inputTo2[2] * x2 + s.inputTo2[3] * x3);
        const F next1 = s.own1 * ic1 + (s.other1 * ic2 + in1);
        const F next2 = s.own2 * ic2 + (s.other2 * ic1 + in2);
        ic1 = next1;
        ic2 = next2;
    }

    /** Hands the integrators of the lanes for sample j of the step back to the steppers. */
    void storeInto(std::span<SvfStepper, Parts> filters, int j) const
    {
        std::array<float, F::size> first, second;
        ic1.store_unaligned(first.data());
        ic2.store_unaligned(second.data());
        for (std::size_t part = 0; part < Parts; ++part)
        {
            const auto lane = static_cast<std::size_t>(Parts * j) + part;
            filters[part].ic1 = first[lane];
            filters[part].ic2 = second[lane];
        }
    }

    // The integrators before the four samples.
    F ic1, ic2;
    FourSteps<F> steps;
};

/** A register whose lane Parts j + p holds perPart[p], put together in registers: a load from
    separate stores would wait on them all. */
template <class F, std::size_t Parts>
[[gnu::always_inline]] inline F partsInLanes(const std::array<float, Parts>& perPart)
{
    if constexpr (Parts == 1)
        return F(perPart[0]);
    else
        return [&]<std::size_t... lane>(std::index_sequence<lane...>)
        {
            return F(typename F::register_type{perPart[lane % Parts]...});
        }
    (std::make_index_sequence<F::size>());
}

/** The four-sample lanes of Parts steppers for the first four samples of their inputs, taken in
    turn (x[Parts i + p] is stepper p's at sample i): lane Parts j + p starts from stepper p's
    integrators after step() on its first j inputs. */
template <class F, std::size_t Parts>
[[gnu::always_inline]] inline FourPhaseSvf<F, static_cast<int>(Parts)>
fourPhasesOf(const std::array<SvfStepper, Parts>& filters, const float* x)
{
    static_assert(F::size == 4 * Parts);
    std::array<float, 4 * Parts> ic1, ic2;
    std::array<FourSteps<float>, Parts> terms;
    for (std::size_t p = 0; p < Parts; ++p)
    {
        SvfStepper stepper = filters[p];
        terms[p] = fourStepsOf(stepper);
        for (std::size_t j = 0; j < 4; ++j)
        {
            ic1[Parts * j + p] = stepper.ic1;
            ic2[Parts * j + p] = stepper.ic2;
            if (j < 3)
                stepper.step(x[Parts * j + p]);
        }
    }
    return [&]<std::size_t... lane, std::size_t... p>(std::index_sequence<lane...>,
                                                      std::index_sequence<p...>)
        ->FourPhaseSvf<F, static_cast<int>(Parts)>
    {
        return {F(typename F::register_type{ic1[lane]...}),
                F(typename F::register_type{ic2[lane]...}),
                eachShare([](auto... share) { return partsInLanes<F>(std::array{share...}); },
                          terms[p]...)};
    }
    (std::make_index_sequence<4 * Parts>(), std::make_index_sequence<Parts>());
}

/** One SvfStepper's integrators for four samples side by side, lane j for sample k + j. */
struct SvfFourPhases : FourPhaseSvf<simd::floats>
{
    /** The lanes for the first four samples of the inputs x. */
    [[gnu::always_inline]] SvfFourPhases(const SvfStepper& f, const float* x)
        : FourPhaseSvf(fourPhasesOf<simd::floats, 1>({f}, x))
    {
    }

    /** Hands one lane's integrators back to the stepper. */
    void storeInto(SvfStepper& f, int lane) const
    {
        FourPhaseSvf::storeInto(std::span<SvfStepper, 1>(&f, 1), lane);
    }
};

/** True once both integrators hold (next to) nothing. Clearing them there keeps long,
    quiet tails out of denormal numbers. */
inline bool settleSvf(SvfCoefficients& f)
{
    constexpr float silence = 1.0e-12f;
    if (std::abs(f.ic1eq) >= silence || std::abs(f.ic2eq) >= silence)
        return false;
    f.ic1eq = 0.0f;
    f.ic2eq = 0.0f;
    return true;
}

} // namespace sorrelin
