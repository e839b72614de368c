#include "engine/ReverbTank.h"

#include "engine/FastBlocks.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace sorrelin
{
namespace
{

constexpr std::array<int, 8> combTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> allPassTunings{556, 441, 341, 225};
constexpr int stereoSpread = 23;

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

void fillSmoothed(juce::SmoothedValue<float>& value, float* into, int n)
{
    if (!value.isSmoothing())
    {
        std::fill_n(into, n, value.getTargetValue());
        return;
    }
    for (int i = 0; i < n; ++i)
        into[i] = value.getNextValue();
}

/** The wet and dry mix of a chunk into the two channels, with the gains each sample has. */
template <typename Wet1, typename Wet2, typename Dry>
void mix(const float* __restrict outL, const float* __restrict outR, float* __restrict left,
         float* __restrict right, int n, Wet1 wet1At, Wet2 wet2At, Dry dryAt)
{
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        const float wet1 = wet1At(k);
        const float wet2 = wet2At(k);
        const float dry = dryAt(k);
        left[i] = outL[i] * wet1 + outR[i] * wet2 + left[i] * dry;
        right[i] = outR[i] * wet1 + outL[i] * wet2 + right[i] * dry;
    }
}

} // namespace

void ReverbTank::DelayLine::setSize(int newSize)
{
    if (newSize != size())
    {
        index = 0;
        buffer.assign(static_cast<std::size_t>(newSize), 0.0f);
    }
    std::fill(buffer.begin(), buffer.end(), 0.0f);
}

int ReverbTank::DelayLine::runLength(int wanted) const
{
    return std::min(wanted, size() - index);
}

void ReverbTank::DelayLine::moveOn(int n)
{
    index = (index + n) % size();
}

ReverbTank::ReverbTank()
{
    setParameters(juce::Reverb::Parameters());
    setSampleRate(44100.0);
}

void ReverbTank::setSampleRate(double sampleRate)
{
    const int rate = static_cast<int>(sampleRate);
    for (std::size_t i = 0; i < combTunings.size(); ++i)
    {
        combs[0][i].setSize((rate * combTunings[i]) / 44100);
        combs[1][i].setSize((rate * (combTunings[i] + stereoSpread)) / 44100);
        combLast[0][i] = 0.0f;
        combLast[1][i] = 0.0f;
    }
    for (std::size_t i = 0; i < allPassTunings.size(); ++i)
    {
        allPasses[0][i].setSize((rate * allPassTunings[i]) / 44100);
        allPasses[1][i].setSize((rate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    constexpr double smoothTime = 0.01;
    damping.reset(sampleRate, smoothTime);
    feedback.reset(sampleRate, smoothTime);
    dryGain.reset(sampleRate, smoothTime);
    wetGain1.reset(sampleRate, smoothTime);
    wetGain2.reset(sampleRate, smoothTime);
}

void ReverbTank::setParameters(const juce::Reverb::Parameters& newParameters)
{
    const float wetLevel = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue(newParameters.dryLevel * 2.0f);
    wetGain1.setTargetValue(0.5f * wetLevel * (1.0f + newParameters.width));
    wetGain2.setTargetValue(0.5f * wetLevel * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;
    damping.setTargetValue(frozen ? 0.0f : parameters.damping * 0.4f);
    feedback.setTargetValue(frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f);
}

void ReverbTank::reset()
{
    for (std::size_t c = 0; c < 2; ++c)
    {
        for (auto& line : combs[c])
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
        combLast[c].fill(0.0f);
        for (auto& line : allPasses[c])
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
    }
}

void ReverbTank::processStereo(float* left, float* right, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min(maxChunk, numSamples - done);
        processChunk(left + done, right + done, n);
        done += n;
    }
}

void ReverbTank::fillCoefficients(int n) noexcept
{
    steady = !damping.isSmoothing() && !feedback.isSmoothing() && !dryGain.isSmoothing() &&
             !wetGain1.isSmoothing() && !wetGain2.isSmoothing();
    if (steady)
    {
        // Nothing glides: every sample of the chunk uses the same values.
        steadyDamp = damping.getTargetValue();
        steadyUndamp = 1.0f - steadyDamp;
        steadyFeedback = feedback.getTargetValue();
        steadyDry = dryGain.getTargetValue();
        steadyWet1 = wetGain1.getTargetValue();
        steadyWet2 = wetGain2.getTargetValue();
        return;
    }
    fillSmoothed(damping, dampCoefficient.data(), n);
    fillSmoothed(feedback, feedbackCoefficient.data(), n);
    fillSmoothed(dryGain, dryCoefficient.data(), n);
    fillSmoothed(wetGain1, wet1Coefficient.data(), n);
    fillSmoothed(wetGain2, wet2Coefficient.data(), n);
    for (int i = 0; i < n; ++i)
        undampCoefficient[static_cast<std::size_t>(i)] =
            1.0f - dampCoefficient[static_cast<std::size_t>(i)];
}

template <bool Steady>
void ReverbTank::runCombs(int offset, int n) noexcept
{
    // Comb c: channel c / 8, tuning c % 8. Its filter state is the one-pole "last". Each
    // comb's next n samples lie in one stretch of its line, read and then overwritten in
    // place; their outputs add into the channel's wet sum in comb order.
    auto lastOf = [this](std::size_t c) -> float& { return combLast[c / numCombs][c % numCombs]; };
    // The steady values are copied, so that the compiler knows the stores into the lines leave
    // them be and keeps them in registers. The four groups of combs go side by side, sample
    // by sample, so that their filters' feedback delays overlap.
    const float undamp = steadyUndamp;
    const float damp = steadyDamp;
    const float feedbackLevel = steadyFeedback;
    auto undampAt = [this, undamp](std::size_t j)
    { return Steady ? undamp : undampCoefficient[j]; };
    auto dampAt = [this, damp](std::size_t j) { return Steady ? damp : dampCoefficient[j]; };
    auto feedbackAt = [this, feedbackLevel](std::size_t j)
    { return Steady ? feedbackLevel : feedbackCoefficient[j]; };
    std::array<float*, 2 * numCombs> lines;
    for (std::size_t c = 0; c < lines.size(); ++c)
    {
        auto& line = combs[c / numCombs][c % numCombs];
        lines[c] = line.buffer.data() + line.index;
    }
    const float* in = input.data() + offset;
    const auto first = static_cast<std::size_t>(offset);
    int i = 0;
    using simd::floats;
    std::array<floats, 4> state;
    for (std::size_t g = 0; g < 4; ++g)
        state[g] = floats{lastOf(4 * g), lastOf(4 * g + 1), lastOf(4 * g + 2), lastOf(4 * g + 3)};
    for (; i + 4 <= n; i += 4)
    {
        const auto at = static_cast<std::size_t>(i);
        for (std::size_t g = 0; g < 4; ++g)
        {
            // Four samples of four combs, turned so that each register holds one sample.
            std::array<floats, 4> samples;
            for (std::size_t c = 0; c < 4; ++c)
                samples[c] = floats::load_unaligned(lines[4 * g + c] + at);
            float* sum = wet[g / 2].data() + first + at;
            floats total = floats::load_unaligned(sum);
            for (const auto& combOutput : samples)
                total = total + combOutput;
            total.store_unaligned(sum);
            simd::transpose(samples[0], samples[1], samples[2], samples[3]);
            for (std::size_t k = 0; k < 4; ++k)
            {
                const std::size_t j = first + at + k;
                const floats output = samples[k];
                floats l = output * floats(undampAt(j)) + state[g] * floats(dampAt(j));
                l = undenormalised(l);
                state[g] = l;
                const floats temp = floats(in[at + k]) + l * floats(feedbackAt(j));
                samples[k] = undenormalised(temp);
            }
            simd::transpose(samples[0], samples[1], samples[2], samples[3]);
            for (std::size_t c = 0; c < 4; ++c)
                samples[c].store_unaligned(lines[4 * g + c] + at);
        }
    }
    for (std::size_t g = 0; g < 4; ++g)
    {
        alignas(16) std::array<float, 4> lanes{};
        state[g].store_aligned(lanes.data());
        for (std::size_t k = 0; k < 4; ++k)
            lastOf(4 * g + k) = lanes[k];
    }
    for (std::size_t c = 0; c < 2 * numCombs; ++c)
    {
        float& last = lastOf(c);
        float* sum = wet[c / numCombs].data() + first;
        for (auto k = static_cast<std::size_t>(i); k < static_cast<std::size_t>(n); ++k)
        {
            const float output = lines[c][k];
            sum[k] += output;
            last = undenormalised((output * undampAt(first + k)) + (last * dampAt(first + k)));
            lines[c][k] = undenormalised(in[k] + (last * feedbackAt(first + k)));
        }
    }
}

void ReverbTank::runAllPasses(int channel, float* __restrict signal, int n) noexcept
{
    for (auto& line : allPasses[static_cast<std::size_t>(channel)])
    {
        for (int done = 0; done < n;)
        {
            const int m = line.runLength(n - done);
            float* __restrict buffered = line.buffer.data() + line.index;
            float* __restrict x = signal + done;
            for (int i = 0; i < m; ++i)
            {
                const float out = buffered[i];
                buffered[i] = undenormalised(x[i] + (out * 0.5f));
                x[i] = out - x[i];
            }
            line.moveOn(m);
            done += m;
        }
    }
}

void ReverbTank::processChunk(float* __restrict left, float* __restrict right, int n) noexcept
{
    fillCoefficients(n);
    for (int i = 0; i < n; ++i)
        input[static_cast<std::size_t>(i)] = (left[i] + right[i]) * gain;

    std::fill_n(wet[0].data(), n, 0.0f);
    std::fill_n(wet[1].data(), n, 0.0f);
    // In stretches that none of the combs' lines wraps inside.
    for (int done = 0; done < n;)
    {
        int m = n - done;
        for (const auto& channel : combs)
            for (const auto& line : channel)
                m = line.runLength(m);
        if (steady)
            runCombs<true>(done, m);
        else
            runCombs<false>(done, m);
        for (auto& channel : combs)
            for (auto& line : channel)
                line.moveOn(m);
        done += m;
    }
    runAllPasses(0, wet[0].data(), n);
    runAllPasses(1, wet[1].data(), n);

    const float* __restrict outL = wet[0].data();
    const float* __restrict outR = wet[1].data();
    if (steady)
    {
        mix(
            outL, outR, left, right, n, [this](std::size_t) { return steadyWet1; },
            [this](std::size_t) { return steadyWet2; }, [this](std::size_t) { return steadyDry; });
        return;
    }
    mix(
        outL, outR, left, right, n, [this](std::size_t k) { return wet1Coefficient[k]; },
        [this](std::size_t k) { return wet2Coefficient[k]; },
        [this](std::size_t k) { return dryCoefficient[k]; });
}

} // namespace sorrelin
