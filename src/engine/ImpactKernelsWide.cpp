// The Impact's throughput kernels on 256-bit registers. The build compiles this file alone for
// AVX on x86-64, and ImpactModel.cpp runs it only where the processor has AVX; elsewhere the
// kernels take no samples and are never picked.

#include "engine/ImpactKernels.h"
#include "engine/WideLanes.h"

namespace sorrelin::impact
{

namespace
{
using Wide = simd::WideArch;

// The wrappers test this with if constexpr, so on other register widths the eight-lane loops are
// discarded and never instantiated.
template <class A>
constexpr bool eightLanes = xsimd::batch<float, A>::size == 8;

/** Four doubles rounded to single precision and back, as the 128-bit loops keep the glide's
    sines and cosines in floats. */
template <class A>
xsimd::batch<double, A> throughFloats(xsimd::batch<double, A> x)
{
    using FourFloats = float __attribute__((vector_size(16)));
    using Register = typename xsimd::batch<double, A>::register_type;
    // The inner conversion rounds the four doubles to floats and the outer one widens them again,
    // so the lost low bits stay lost.
    return xsimd::batch<double, A>(
        __builtin_convertvector(__builtin_convertvector(x.data, FourFloats), Register));
}

// Returns how many samples it wrote, always a multiple of eight; the caller owes the rest.
template <class A>
int glideShapesOver(const double* phases, int n, float* shape)
{
    using Doubles = xsimd::batch<double, A>;
    auto fourAt = [phases](int k)
    {
        const Doubles phase = Doubles::load_unaligned(phases + k);
        const Doubles sine = throughFloats(fastmath::sinCyclesOfPhase(phase));
        // The cosine is the sine a quarter cycle ahead: at phase 0.1, the sine at 0.35 and the
        // cosine at 0.1 are both about 0.809.
        const Doubles cosine = throughFloats(fastmath::sinCyclesOfPhase(phase + Doubles(0.25)));
        return boomOf(sine, cosine);
    };
    // With n = 29, whole is 24: three rounds run, and shape[24] to shape[28] stay untouched.
    const int whole = n - n % 8;
    for (int k = 0; k < whole; k += 8)
        narrowEight(fourAt(k), fourAt(k + 4)).store_unaligned(shape + k);
    return whole;
}

// Unlike the glide's loop, this takes sines and cosines ready-made and uses them at the precision
// they arrive in.
template <class A>
int boomShapesOver(const double* sines, const double* cosines, int n, float* shape)
{
    using Doubles = xsimd::batch<double, A>;
    auto fourAt = [sines, cosines](int k)
    { return boomOf(Doubles::load_unaligned(sines + k), Doubles::load_unaligned(cosines + k)); };
    const int whole = n - n % 8;
    for (int k = 0; k < whole; k += 8)
        narrowEight(fourAt(k), fourAt(k + 4)).store_unaligned(shape + k);
    return whole;
}

// Adds to left and right rather than overwriting them, so a caller finishing the tail must start
// at the returned index: for n = 13 that is 8, and an earlier start would add samples twice.
template <class A, bool small>
int spreadOutputOver(const float* shaped, const float* metal, int n, const OutputGains& gains,
                     float* left, float* right)
{
    using Floats = xsimd::batch<float, A>;
    const Floats gain(gains.gain);
    const Floats panLeft(gains.left);
    const Floats panRight(gains.right);
    const int whole = n - n % 8;
    for (int k = 0; k < whole; k += 8)
    {
        Floats l;
        Floats r;
        // With small set, every value of shaped must lie within smallTanhBound, since the series
        // drifts from tanh beyond it.
        spreadOf(saturated(Floats::load_unaligned(shaped + k), small),
                 Floats::load_unaligned(metal + k), l, r);
        (Floats::load_unaligned(left + k) + gain * l * panLeft).store_unaligned(left + k);
        (Floats::load_unaligned(right + k) + gain * r * panRight).store_unaligned(right + k);
    }
    return whole;
}

/** The kernels where the registers hold eight floats; nothing elsewhere, where they are never
    picked. */
template <class A>
int glideShapesOn(const double* phases, int n, float* shape)
{
    if constexpr (eightLanes<A>)
        return glideShapesOver<A>(phases, n, shape);
    else
        return 0;
}

template <class A>
int boomShapesOn(const double* sines, const double* cosines, int n, float* shape)
{
    if constexpr (eightLanes<A>)
        return boomShapesOver<A>(sines, cosines, n, shape);
    else
        return 0;
}

// Turns the run-time flag into a template argument, so the choice between series and full tanh is
// made once per call, outside the loop.
template <class A>
int spreadOutputOn(const float* shaped, const float* metal, int n, bool small,
                   const OutputGains& gains, float* left, float* right)
{
    if constexpr (!eightLanes<A>)
        return 0;
    else if (small)
        return spreadOutputOver<A, true>(shaped, metal, n, gains, left, right);
    else
        return spreadOutputOver<A, false>(shaped, metal, n, gains, left, right);
}

} // namespace

// In xsimd, supported() is a compile-time constant: it tells how this file was built, not what the
// processor can run.
bool wideImpactKernelsAreAvx()
{
    return xsimd::avx::supported();
}

// A result of 0 is valid, for n below eight or narrower registers, and leaves shape unwritten.
int wideGlideShapes(const double* phases, int n, float* shape)
{
    return glideShapesOn<Wide>(phases, n, shape);
}

int wideBoomShapes(const double* sines, const double* cosines, int n, float* shape)
{
    return boomShapesOn<Wide>(sines, cosines, n, shape);
}

int wideSpreadOutput(const float* shaped, const float* metal, int n, bool small,
                     const OutputGains& gains, float* left, float* right)
{
    return spreadOutputOn<Wide>(shaped, metal, n, small, gains, left, right);
}

} // namespace sorrelin::impact
