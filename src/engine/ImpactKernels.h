#pragma once

#include "engine/FastMath.h"
#include "engine/Simd.h"
#include "engine/Voice.h"

// The Impact's per-sample arithmetic that is pure throughput, written once for a value or a
// batch of any width: the 128-bit loops in ImpactModel.cpp and the 256-bit kernels
// (ImpactKernelsWide.cpp) work every sample alike.
namespace sorrelin::impact
{

/** The boom's shape from its sine s and cosine c: sin 2x = 2 sin x cos x and
    sin 3x = sin x (3 - 4 sin^2 x). */
template <typename V>
inline V boomOf(V s, V c)
{
    return s + V(0.35) * (V(2.0) * s * c) + V(0.18) * (s * (V(3.0) - V(4.0) * s * s));
}

/** The voice's saturation of its summed parts: tanh, or its series when the whole block
    stays where that holds. */
template <typename V>
inline V saturated(V x, bool small)
{
    return small ? fastmath::tanhSmall(x) : fastmath::tanh(x);
}

/** The metal sits wider than the boom: a saturated sample y with its metal m, left and
    right. */
template <typename V>
inline void spreadOf(V y, V m, V& left, V& right)
{
    const V wide = V(0.3f) * m;
    left = y + wide;
    right = y - wide;
}

/** The voice's gain and pan, which its output is added into the sound's buffers with. */
struct OutputGains
{
    float gain = 1.0f;
    float left = 1.0f;
    float right = 1.0f;
};

/** True where the 256-bit kernels below run: on processors with AVX. */
bool wideImpactKernelsRun();

// The kernels run only where wideImpactKernelsRun(). Those that return a count work the samples
// of n in whole eights and return how many they took.

/** The boom's shapes while it glides, from its phases: the sine and cosine of each, kept in
    single precision, through boomOf. */
int wideGlideShapes(const double* phases, int n, float* shape);

/** The boom's shapes from its phasor over n samples, once its pitch holds, which it moves on
    as runBoomPhasor does; all n of them, and true, where the kernels run, else nothing. */
bool wideBoomPhasorShapes(Boom& boom, int n, float* shape);

/** The voice's summed parts saturated (the series when `small`), spread with the metal and
    added into the sound's buffers with gain and pan, as a voice without a release adds
    them. */
int wideSpreadOutput(const float* shaped, const float* metal, int n, bool small,
                     const OutputGains& gains, float* left, float* right);

} // namespace sorrelin::impact
