#pragma once

// The Swell's throughput kernels on 256-bit registers, for the kernel tables of AVX and wider
// (Kernels.h). Everything here has internal linkage.

#include "engine/Boom.h"
#include "engine/SwellKernels.h"
#include "engine/WidePhasor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

namespace sorrelin::swell
{

namespace
{
template <class A>
int riserStepsOver(float startHz, float sampleRate, const float* shapes, int n, float* steps)
{
    using Floats = xsimd::batch<float, A>;
    constexpr int lanes = static_cast<int>(Floats::size);
    const int whole = n - n % lanes;
    for (int k = 0; k < whole; k += lanes)
        riserStepAt(startHz, sampleRate, Floats::load_unaligned(shapes + k))
            .store_unaligned(steps + k);
    return whole;
}

/** The bands' coefficients for `count` retunes at these shapes, (lower, upper) for retune r
    at 2 r of a1, a2 and a3, in whole registers of A, each of which holds half as many retunes
    as lanes; returns how many it made. */
template <class A>
int bandRetunesOver(const float* shapes, int count, float octaves, float sampleRate, float* a1,
                    float* a2, float* a3)
{
    using Floats = xsimd::batch<float, A>;
    constexpr int lanes = static_cast<int>(Floats::size);
    auto tangent = [](Floats angle)
    {
        return simd::narrow(fastmath::tanOfAngleWide(simd::widenLow(angle)),
                            fastmath::tanOfAngleWide(simd::widenHigh(angle)));
    };
    const int whole = count - count % (lanes / 2);
    // Each pass waits on a part of the chain only, so that its retunes overlap, where the whole
    // of it in one would keep more waiting than the core holds. The angles and the tangents
    // wait in a1 and a2 until the last pass.
    for (int r = 0; r < whole; r += lanes / 2)
    {
        alignas(64) std::array<float, Floats::size> twice{};
        for (std::size_t i = 0; i < twice.size(); ++i)
            twice[i] = shapes[r + static_cast<int>(i / 2)];
        svfAngle(bandCutoffs(Floats::load_aligned(twice.data()), octaves), sampleRate)
            .store_unaligned(a1 + 2 * r);
    }
    for (int q = 0; q < 2 * whole; q += lanes)
        tangent(Floats::load_unaligned(a1 + q)).store_unaligned(a2 + q);
    for (int q = 0; q < 2 * whole; q += lanes)
    {
        const auto coefficients = svfLanesOfTangent(Floats::load_unaligned(a2 + q), bandQ);
        coefficients.a1.store_unaligned(a1 + q);
        coefficients.a2.store_unaligned(a2 + q);
        coefficients.a3.store_unaligned(a3 + q);
    }
    return whole;
}

/** The boom's phasor eight samples a step as the 128-bit one moves them, its sines rounded to
    floats as they go. */
template <class A>
void boomSinesOver(Phasor& phasor, int n, float* sine)
{
    WidePhasor<A> held(boomLanes(phasor));
    int k = 0;
    for (; k + 8 < n; k += 8)
    {
        held.sines().store_unaligned(sine + k);
        held.turn();
    }
    // The last step, whole or not, from the lanes that hold it; the phasor stands at its last
    // sample.
    alignas(32) std::array<float, 8> last{};
    held.sines().store_aligned(last.data());
    std::copy_n(last.data(), n - k, sine + k);
    held.standAt(static_cast<std::size_t>(n - k - 1), phasor);
}

/** The envelope's levels for `count` samples of a step from `level`, falling a sample at a
    time; returns how many it made, fewer only when it may end and did. Only the products wait
    on one another, so the phasor's step and the sums overlap them. */
inline int fallingLevels(float& level, float decay, bool mayEnd, int count, float* levels,
                         bool& ended)
{
    for (int j = 0; j < count; ++j)
    {
        levels[j] = level;
        level *= decay;
        if (mayEnd && level < silentLevel)
        {
            ended = true;
            return j + 1;
        }
    }
    return count;
}

/** Eight of the envelope's levels from `level`, falling a sample at a time, kept in registers
    so that the sums wait on no stores of them. */
template <class A>
xsimd::batch<float, A> eightLevels(float& level, float decay)
{
    std::array<float, 8> l{};
    for (float& each : l)
    {
        each = level;
        level *= decay;
    }
    return xsimd::batch<float, A>{l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]};
}

template <class A>
int heldBoomOver(Boom& boom, bool mayEnd, int n, float* shaped, bool& finished)
{
    using Floats = xsimd::batch<float, A>;
    WidePhasor<A> held(boomLanes(boom.phasor));
    const float decay = boom.decay;
    float level = boom.level;
    finished = false;
    int k = 0;
    // Whole eights that the envelope does not end in: it only falls, so one that has not gone
    // under silence by its last sample has not before.
    for (; k + 8 <= n; k += 8)
    {
        float after = level;
        const Floats levels = eightLevels<A>(after, decay);
        if (mayEnd && after < silentLevel)
            break;
        level = after;
        landingSum(held.sines(), levels, Floats(0.0f)).store_unaligned(shaped + k);
        if (k + 8 == n)
        {
            held.standAt(7, boom.phasor);
            boom.level = level;
            return n;
        }
        held.turn();
    }
    // The last step, part of an eight or the one the envelope ends in, sample by sample.
    alignas(32) std::array<float, 8> levels{};
    const int made =
        fallingLevels(level, decay, mayEnd, std::min(8, n - k), levels.data(), finished);
    alignas(32) std::array<float, 8> sums{};
    landingSum(held.sines(), Floats::load_aligned(levels.data()), Floats(0.0f))
        .store_aligned(sums.data());
    std::copy_n(sums.data(), made, shaped + k);
    held.standAt(static_cast<std::size_t>(made - 1), boom.phasor);
    boom.level = level;
    return k + made;
}

/** The kernels as the table holds them. */
template <class A>
int riseShapesOn(const RiseShape& shape, int t0, int n, float* x)
{
    return riseShapesOf<A>(shape, t0, n, x);
}

template <class A>
bool boomSinesOn(Phasor& phasor, int n, float* sine)
{
    if (n > 0)
        boomSinesOver<A>(phasor, n, sine);
    return n > 0;
}

template <class A>
int heldBoomOn(Boom& boom, bool mayEnd, int n, float* shaped, bool& finished)
{
    return n > 0 ? heldBoomOver<A>(boom, mayEnd, n, shaped, finished) : 0;
}

} // namespace
} // namespace sorrelin::swell
