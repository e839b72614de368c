// The phasor partial sums, the inner loop of every ringing drum and of the Impact's metal: a
// portable kernel, and one for processors with AVX, picked when the library loads.

#include "engine/PartialKernels.h"

#include "engine/FastBlocks.h"

#if SORRELIN_SSE2 && defined(__GNUC__)
#include <immintrin.h>
#define SORRELIN_AVX_KERNELS 1
#endif

namespace sorrelin
{
namespace
{

/** Partial j's first samples g r^t sin(phi + t w), t = 0 .. count - 1, from its phasor. */
void firstSamples(const Voice& v, std::size_t j, double* y, int count)
{
    double s = v.phasorSin[j];
    double c = v.phasorCos[j];
    double gain = v.partialGain[j];
    for (int t = 0; t < count; ++t)
    {
        y[t] = gain * s;
        const double rotated = s * v.rotationCos[j] + c * v.rotationSin[j];
        c = c * v.rotationCos[j] - s * v.rotationSin[j];
        s = rotated;
        gain *= v.partialDecay[j];
    }
}

/** The recurrence y(t + n) = scale y(t) - fade y(t - n) of partial j, for a step of n = 2 or
    4 samples: scale = 2 r^n cos(n w), fade = r^2n. */
void stepCoefficients(const Voice& v, std::size_t j, int n, double& scale, double& fade)
{
    const double r = v.partialDecay[j];
    // cos(2w) and r^2, squared once more for the four-sample step.
    double cosine = v.rotationCos[j] * v.rotationCos[j] - v.rotationSin[j] * v.rotationSin[j];
    double decay = r * r;
    if (n == 4)
    {
        const double sine = 2.0 * v.rotationSin[j] * v.rotationCos[j];
        cosine = cosine * cosine - sine * sine;
        decay = decay * decay;
    }
    scale = 2.0 * decay * cosine;
    fade = decay * decay;
}

#if SORRELIN_SSE2
/** The partial sum for samples [0, count) from the phasors, which stay where they are; writes
    whole pairs or fours: sums needs room for count + 3 values. Each decaying partial
    g r^t sin(phi + t w) obeys y(t + 2) = 2 r^2 cos(2w) y(t) - r^4 y(t - 2), so a register holds
    two neighbouring samples of one partial and each step makes the next two. Two partials
    alone would wait on that step's delay; they take the four-sample form
    y(t + 4) = 2 r^4 cos(4w) y(t) - r^8 y(t - 4) in two registers each instead, which more
    partials would not have registers for. */
template <int Partials, std::size_t First = 0>
void portableSums(const Voice& v, float* sums, int count)
{
    constexpr int stride = Partials == 2 ? 4 : 2; // samples a step
    constexpr int lanes = stride / 2;             // registers a partial
    __m128d now[Partials][lanes];                 // y(k) .. y(k + stride - 1)
    __m128d next[Partials][lanes];                // y(k + stride) .. y(k + 2 stride - 1)
    __m128d scale[Partials];
    __m128d fade[Partials];
    for (std::size_t q = 0; q < static_cast<std::size_t>(Partials); ++q)
    {
        double y[2 * stride];
        firstSamples(v, First + q, y, 2 * stride);
        for (std::size_t h = 0; h < static_cast<std::size_t>(lanes); ++h)
        {
            now[q][h] = _mm_setr_pd(y[2 * h], y[2 * h + 1]);
            next[q][h] = _mm_setr_pd(y[stride + 2 * h], y[stride + 2 * h + 1]);
        }
        double scaleValue = 0.0;
        double fadeValue = 0.0;
        stepCoefficients(v, First + q, stride, scaleValue, fadeValue);
        scale[q] = _mm_set1_pd(scaleValue);
        fade[q] = _mm_set1_pd(fadeValue);
    }

    for (int k = 0; k < count; k += stride)
    {
        __m128d sum[lanes];
        for (auto& lane : sum)
            lane = _mm_setzero_pd();
        for (std::size_t q = 0; q < static_cast<std::size_t>(Partials); ++q)
            for (std::size_t h = 0; h < static_cast<std::size_t>(lanes); ++h)
            {
                sum[h] = _mm_add_pd(sum[h], now[q][h]);
                const __m128d made =
                    _mm_sub_pd(_mm_mul_pd(scale[q], next[q][h]), _mm_mul_pd(fade[q], now[q][h]));
                now[q][h] = next[q][h];
                next[q][h] = made;
            }
        if constexpr (stride == 4)
            _mm_storeu_ps(sums + k, _mm_movelh_ps(_mm_cvtpd_ps(sum[0]), _mm_cvtpd_ps(sum[1])));
        else
            _mm_storel_pi(reinterpret_cast<__m64*>(sums + k), _mm_cvtpd_ps(sum[0]));
    }
}
#else
template <int Partials, std::size_t First = 0>
void portableSums(const Voice& v, float* sums, int count)
{
    auto sine = v.phasorSin;
    auto cosine = v.phasorCos;
    auto gain = v.partialGain;
    for (int k = 0; k < count; ++k)
    {
        double sum = 0.0;
        for (std::size_t j = First; j < First + static_cast<std::size_t>(Partials); ++j)
        {
            sum += sine[j] * gain[j];
            const double rotated = sine[j] * v.rotationCos[j] + cosine[j] * v.rotationSin[j];
            cosine[j] = cosine[j] * v.rotationCos[j] - sine[j] * v.rotationSin[j];
            sine[j] = rotated;
            gain[j] *= v.partialDecay[j];
        }
        sums[k] = static_cast<float>(sum);
    }
}
#endif

#if SORRELIN_AVX_KERNELS
/** portableSums with four samples of a partial to a 256-bit register, every partial in the
    four-sample form y(t + 4) = 2 r^4 cos(4w) y(t) - r^8 y(t - 4). Two partials compute
    exactly what the portable kernel does; more round differently from its two-sample form,
    by parts in 10^16 before the sums are rounded to single precision. */
template <int Partials, std::size_t First>
__attribute__((target("avx"))) void avxSums(const Voice& v, float* sums, int count)
{
    __m256d now[Partials];  // y(k) .. y(k + 3)
    __m256d next[Partials]; // y(k + 4) .. y(k + 7)
    __m256d scale[Partials];
    __m256d fade[Partials];
    for (std::size_t q = 0; q < static_cast<std::size_t>(Partials); ++q)
    {
        double y[8];
        firstSamples(v, First + q, y, 8);
        now[q] = _mm256_setr_pd(y[0], y[1], y[2], y[3]);
        next[q] = _mm256_setr_pd(y[4], y[5], y[6], y[7]);
        double scaleValue = 0.0;
        double fadeValue = 0.0;
        stepCoefficients(v, First + q, 4, scaleValue, fadeValue);
        scale[q] = _mm256_set1_pd(scaleValue);
        fade[q] = _mm256_set1_pd(fadeValue);
    }

    for (int k = 0; k < count; k += 4)
    {
        __m256d sum = _mm256_setzero_pd();
        for (std::size_t q = 0; q < static_cast<std::size_t>(Partials); ++q)
        {
            sum = _mm256_add_pd(sum, now[q]);
            const __m256d made =
                _mm256_sub_pd(_mm256_mul_pd(scale[q], next[q]), _mm256_mul_pd(fade[q], now[q]));
            now[q] = next[q];
            next[q] = made;
        }
        _mm_storeu_ps(sums + k, _mm256_cvtpd_ps(sum));
    }
}

bool processorRunsAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}

// Read once when the library loads, so that the audio thread only ever reads it.
const bool avxRuns = processorRunsAvx();
#else
const bool avxRuns = false;
#endif

template <std::size_t First, int Partials>
void sumsOn(PartialKernel kernel, const Voice& v, float* sums, int count)
{
#if SORRELIN_AVX_KERNELS
    if (kernel == PartialKernel::avx)
    {
        avxSums<Partials, First>(v, sums, count);
        return;
    }
#else
    (void)kernel;
#endif
    portableSums<Partials, First>(v, sums, count);
}

} // namespace

bool partialKernelRuns(PartialKernel kernel)
{
    return kernel == PartialKernel::portable || avxRuns;
}

void phasorPartialSumsOn(PartialKernel kernel, const Voice& v, std::size_t first, int partials,
                         float* sums, int count)
{
    if (first == 1)
    {
        sumsOn<1, 4>(kernel, v, sums, count);
        return;
    }
    switch (partials)
    {
    case 2:
        sumsOn<0, 2>(kernel, v, sums, count);
        return;
    case 4:
        sumsOn<0, 4>(kernel, v, sums, count);
        return;
    default:
        sumsOn<0, 6>(kernel, v, sums, count);
        return;
    }
}

void phasorPartialSums(const Voice& v, std::size_t first, int partials, float* sums, int count)
{
    phasorPartialSumsOn(avxRuns ? PartialKernel::avx : PartialKernel::portable, v, first, partials,
                        sums, count);
}

} // namespace sorrelin
