#pragma once

#include "simd/FastMath.h"
#include "simd/Simd.h"

#include <algorithm>
#include <array>
#include <cmath>

// The fast functions over buffers: a batch at a time, the tail a value at a time through the
// same template, so that every sample is computed alike wherever it falls.
namespace sorrelin::fastmath
{

/** out[i] = f(in[i]) for a buffer, where f takes a plain value or a batch of them; in and out
    may be the same buffer. A kernel built for wider registers names its own A. */
template <typename A = simd::Arch, typename T, typename F>
inline void mapInto(const T* in, T* out, int n, F&& f)
{
    using Batch = xsimd::batch<T, A>;
    constexpr int lanes = static_cast<int>(Batch::size);
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        f(Batch::load_unaligned(in + i)).store_unaligned(out + i);
    for (; i < n; ++i)
        out[i] = f(in[i]);
}

/** out = sinCycles(phase) over a buffer of phases in [0, 2^31). */
inline void sinCyclesOf(const double* phase, float* out, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        simd::narrow(fastmath::sinCyclesOfPhase(simd::doubles::load_unaligned(phase + i)),
                     fastmath::sinCyclesOfPhase(simd::doubles::load_unaligned(phase + i + 2)))
            .store_unaligned(out + i);
    for (; i < n; ++i)
        out[i] = fastmath::sinCycles(phase[i]);
}

/** The largest magnitude in a buffer (0 for none). */
template <typename A = simd::Arch>
inline float peakMagnitude(const float* x, int n)
{
    using Batch = xsimd::batch<float, A>;
    constexpr int lanes = static_cast<int>(Batch::size);
    int i = 0;
    Batch peaks(0.0f);
    for (; i + lanes <= n; i += lanes)
        peaks = xsimd::max(peaks, xsimd::abs(Batch::load_unaligned(x + i)));
    alignas(Batch::arch_type::alignment()) std::array<float, Batch::size> lanesOf{};
    peaks.store_aligned(lanesOf.data());
    float peak = *std::max_element(lanesOf.begin(), lanesOf.end());
    for (; i < n; ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak;
}

/** True when every value of a buffer, times gain, lies where tanhSmall holds. */
template <typename A = simd::Arch>
inline bool tanhStaysSmall(const float* x, int n, float gain)
{
    return peakMagnitude<A>(x, n) * std::abs(gain) <= fastmath::smallTanhBound;
}

/** x = tanh(x * inGain) * outGain over a buffer, in place, in one pass: fastmath::tanh a batch
    at a time, or, when the whole buffer stays where it holds, the series, without a
    division. */
template <typename A = simd::Arch>
inline void scaledTanhInPlace(float* x, int n, float inGain, float outGain)
{
    if (tanhStaysSmall<A>(x, n, inGain))
        mapInto<A>(x, x, n,
                   [inGain, outGain](auto v)
                   {
                       using V = decltype(v);
                       return fastmath::tanhSmall(v * V(inGain)) * V(outGain);
                   });
    else
        mapInto<A>(x, x, n,
                   [inGain, outGain](auto v)
                   {
                       using V = decltype(v);
                       return fastmath::tanh(v * V(inGain)) * V(outGain);
                   });
}

} // namespace sorrelin::fastmath
