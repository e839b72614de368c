#pragma once

#include "engine/FastMath.h"
#include "engine/Simd.h"

// The Swell's per-sample arithmetic that is pure throughput, written once for a value or a
// batch of any width: the 128-bit loops in SwellModel.cpp and their 256-bit kernels
// (SwellKernelsWide.cpp) work every sample alike.
namespace sorrelin::swell
{

/** A rise's shape over its length: its curve, and whether it falls from its top. */
struct RiseShape
{
    float length = 1.0f;
    float curve = 1.0f;
    bool falling = false;
};

/** The rise's shape x at voice time `time`: its progress, or falling what is left of it, to
    the power of its curve. */
template <typename V>
inline V riseShapeAt(const RiseShape& s, V time)
{
    const V progress = simd::divide(time, V(s.length));
    return fastmath::powUnit(s.falling ? V(1.0f) - progress : progress, V(s.curve));
}

/** The rising tone's step in cycles at shape x over its usual two octaves: the start pitch
    times the sweep, over the rate. */
template <typename V>
inline V riserStepAt(float startHz, float sampleRate, V shape)
{
    return simd::divide(V(startHz) * fastmath::exp2f(V(2.0f) * shape), V(sampleRate));
}

/** The rising tone at a phase folded to [-0.5, 0.5) cycles, at the level x times the
    amount. */
template <typename V>
inline V riserToneAt(V folded, V shape, float amount)
{
    return fastmath::sinFolded(folded) * shape * V(amount);
}

/** True where the 256-bit kernels below run: on processors with AVX. */
bool wideSwellKernelsRun();

// The kernels work the samples of n in whole eights and return how many they took; they run
// only where wideSwellKernelsRun().

/** riseShapeAt for voice times t0, t0 + 1, ... */
int wideRiseShapes(const RiseShape& shape, int t0, int n, float* x);

/** riserStepAt for each shape. */
int wideRiserSteps(float startHz, float sampleRate, const float* shapes, int n, float* steps);

/** riserToneAt for each phase in [0, 1) cycles and shape. */
int wideRiserTone(const double* phases, const float* shapes, float amount, int n, float* tone);

} // namespace sorrelin::swell
