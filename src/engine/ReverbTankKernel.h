#pragma once

// The reverb tank's inner loop, written once over a register width, for every instruction
// set's kernel table (Kernels.h). Everything here has internal linkage, so that no build of it
// compiled for one set stands in for another's.

#include "engine/BatchTranspose.h"
#include "simd/Simd.h"

#include <array>
#include <cstddef>
#include <type_traits>

namespace sorrelin
{

/** One chunk of the tank: where each delay line stands, the one-pole states, the channels to
    run in place and the coefficients. Every line holds the chunk's samples in one stretch,
    and the chunk is no longer than the shortest line, so no sample written in it is read in
    it again. */
struct TankChunk
{
    static constexpr int combsPerChannel = 8;
    static constexpr int allPassesPerChannel = 4;

    std::array<float*, 2 * combsPerChannel> combs{};         // channel * 8 + tuning
    std::array<float*, 2 * allPassesPerChannel> allPasses{}; // channel * 4 + tuning
    float* combLast = nullptr;                               // 16 one-pole states, comb order
    float* left = nullptr;
    float* right = nullptr;
    float* input = nullptr; // scratch for the chunk's mono input
    int n = 0;
    float gain = 0.0f;

    // The coefficients of each sample, or, when steady, the first sample's for all of them.
    bool steady = true;
    const float* damp = nullptr;
    const float* undamp = nullptr;
    const float* feedback = nullptr;
    const float* dry = nullptr;
    const float* wet1 = nullptr;
    const float* wet2 = nullptr;
};

namespace
{
namespace tank
{

// The framework's reverb rounds denormals away on x86 only (ARM processors flush them under
// the processor's ScopedNoDenormals); the tank does as it does, so the two agree sample for
// sample on both.
constexpr bool roundsDenormalsAway = std::is_same_v<simd::Arch, xsimd::sse2>;

/** The tank's anti-denormal rounding: adding and removing 0.1 flushes tiny values to zero. */
template <typename V>
inline V undenormalised(V x)
{
    if constexpr (roundsDenormalsAway)
        return (x + V(0.1f)) - V(0.1f);
    return x;
}

/** One sample of the framework's reverb, comb by comb and allpass by allpass, for the samples
    that do not fill a register. */
inline void runSample(const TankChunk& c, int i)
{
    constexpr int combs = TankChunk::combsPerChannel;
    constexpr int allPasses = TankChunk::allPassesPerChannel;
    const float in = c.input[i];
    const int at = c.steady ? 0 : i;
    std::array<float, 2> out{};
    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        for (std::size_t j = 0; j < combs; ++j)
        {
            float* line = c.combs[channel * combs + j];
            float& last = c.combLast[channel * combs + j];
            const float output = line[i];
            out[channel] += output;
            last = undenormalised((output * c.undamp[at]) + (last * c.damp[at]));
            line[i] = undenormalised(in + (last * c.feedback[at]));
        }
        for (std::size_t j = 0; j < allPasses; ++j)
        {
            float* line = c.allPasses[channel * allPasses + j];
            const float buffered = line[i];
            line[i] = undenormalised(out[channel] + (buffered * 0.5f));
            out[channel] = buffered - out[channel];
        }
    }
    c.left[i] = out[0] * c.wet1[at] + out[1] * c.wet2[at] + c.left[i] * c.dry[at];
    c.right[i] = out[1] * c.wet1[at] + out[0] * c.wet2[at] + c.right[i] * c.dry[at];
}

/** The whole chunk a register of samples at a time. The combs' outputs are what their lines
    held, so the wet sums, the allpasses and the mix never wait for the combs' filters; only
    the filters' feedback runs sample by sample, with a register of combs side by side, and
    every register of combs takes its step of a sample together, so that their feedback
    delays overlap rather than follow one another. */
template <typename A, bool Steady>
void runChunk(const TankChunk& c)
{
    using V = xsimd::batch<float, A>;
    constexpr int lanes = static_cast<int>(V::size);
    constexpr std::size_t width = V::size;
    constexpr std::size_t combs = TankChunk::combsPerChannel;
    constexpr std::size_t allPasses = TankChunk::allPassesPerChannel;
    constexpr std::size_t groups = 2 * combs / width;
    static_assert(combs % width == 0);

    const int whole = c.n - c.n % lanes;
    const V gain(c.gain);
    for (int i = 0; i < whole; i += lanes)
        ((V::load_unaligned(c.left + i) + V::load_unaligned(c.right + i)) * gain)
            .store_unaligned(c.input + i);

    std::array<V, groups> state;
    for (std::size_t g = 0; g < groups; ++g)
        state[g] = V::load_unaligned(c.combLast + g * width);
    // Copied, so that the stores into the lines evidently leave them be.
    const V undamp(c.undamp[0]);
    const V damp(c.damp[0]);
    const V feedback(c.feedback[0]);
    const V half(0.5f);

    for (int i = 0; i < whole; i += lanes)
    {
        const auto at = static_cast<std::size_t>(i);
        // Each register of combs' outputs, a row per comb, and so a sample's column per row
        // once turned.
        std::array<std::array<V, width>, groups> samples;
        std::array<V, 2> out;
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            V sum(0.0f);
            for (std::size_t j = 0; j < combs; ++j)
            {
                const std::size_t comb = channel * combs + j;
                const V output = V::load_unaligned(c.combs[comb] + at);
                samples[comb / width][comb % width] = output;
                sum = sum + output;
            }
            for (std::size_t j = 0; j < allPasses; ++j)
            {
                float* line = c.allPasses[channel * allPasses + j] + at;
                const V buffered = V::load_unaligned(line);
                undenormalised(sum + buffered * half).store_unaligned(line);
                sum = buffered - sum;
            }
            out[channel] = sum;
        }

        for (auto& rows : samples)
            batches::transpose(rows);
        for (std::size_t k = 0; k < width; ++k)
        {
            const std::size_t j = at + k;
            const V u = Steady ? undamp : V(c.undamp[j]);
            const V d = Steady ? damp : V(c.damp[j]);
            const V f = Steady ? feedback : V(c.feedback[j]);
            const V in(c.input[j]);
            for (std::size_t g = 0; g < groups; ++g)
            {
                state[g] = undenormalised(samples[g][k] * u + state[g] * d);
                samples[g][k] = undenormalised(in + state[g] * f);
            }
        }
        for (std::size_t g = 0; g < groups; ++g)
        {
            batches::transpose(samples[g]);
            for (std::size_t k = 0; k < width; ++k)
                samples[g][k].store_unaligned(c.combs[g * width + k] + at);
        }

        const V wet1 = Steady ? V(c.wet1[0]) : V::load_unaligned(c.wet1 + at);
        const V wet2 = Steady ? V(c.wet2[0]) : V::load_unaligned(c.wet2 + at);
        const V dry = Steady ? V(c.dry[0]) : V::load_unaligned(c.dry + at);
        const V left = V::load_unaligned(c.left + at);
        const V right = V::load_unaligned(c.right + at);
        (out[0] * wet1 + out[1] * wet2 + left * dry).store_unaligned(c.left + at);
        (out[1] * wet1 + out[0] * wet2 + right * dry).store_unaligned(c.right + at);
    }
    for (std::size_t g = 0; g < groups; ++g)
        state[g].store_unaligned(c.combLast + g * width);

    for (int i = whole; i < c.n; ++i)
    {
        c.input[i] = (c.left[i] + c.right[i]) * c.gain;
        runSample(c, i);
    }
}

template <typename A>
void runChunkOn(const TankChunk& c)
{
    if (c.steady)
        runChunk<A, true>(c);
    else
        runChunk<A, false>(c);
}

} // namespace tank
} // namespace

} // namespace sorrelin
