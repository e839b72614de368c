#pragma once

// Turning rows of samples into columns on a register of any width, for kernels that run
// several filters side by side, one filter to a lane. Internal linkage, so that a kernel
// compiled for AVX never lends its copy to one that is not.

#include "simd/Simd.h"

#include <array>
#include <cstddef>

namespace sorrelin
{
namespace
{
namespace batches
{

/** Four rows of four floats turned into four columns, within each 128-bit half. */
template <typename A>
inline void transposeQuads(xsimd::batch<float, A>& r0, xsimd::batch<float, A>& r1,
                           xsimd::batch<float, A>& r2, xsimd::batch<float, A>& r3)
{
    const auto t0 = simd::reinterpret<double>(xsimd::zip_lo(r0, r1));
    const auto t1 = simd::reinterpret<double>(xsimd::zip_lo(r2, r3));
    const auto t2 = simd::reinterpret<double>(xsimd::zip_hi(r0, r1));
    const auto t3 = simd::reinterpret<double>(xsimd::zip_hi(r2, r3));
    r0 = simd::reinterpret<float>(xsimd::zip_lo(t0, t1));
    r1 = simd::reinterpret<float>(xsimd::zip_hi(t0, t1));
    r2 = simd::reinterpret<float>(xsimd::zip_lo(t2, t3));
    r3 = simd::reinterpret<float>(xsimd::zip_hi(t2, t3));
}

/** As many rows as a register has lanes turned into columns, and back again. */
template <typename A>
inline void transpose(std::array<xsimd::batch<float, A>, 4>& r)
{
    transposeQuads(r[0], r[1], r[2], r[3]);
}

template <typename A>
inline void transpose(std::array<xsimd::batch<float, A>, 8>& r)
{
    // Each 128-bit half transposed on its own, then the halves exchanged between the rows
    // four apart.
    transposeQuads(r[0], r[1], r[2], r[3]);
    transposeQuads(r[4], r[5], r[6], r[7]);
    for (std::size_t k = 0; k < 4; ++k)
    {
        const auto a = r[k].data;
        const auto b = r[k + 4].data;
        r[k] = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
        r[k + 4] = __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

} // namespace batches
} // namespace
} // namespace sorrelin
