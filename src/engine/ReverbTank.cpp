/*
 * Runs a stereo reverb over blocks of any length by cutting them into chunks. For each chunk it
 * works out the smoothed coefficients, opens a window in each delay line, hands the kernel a
 * TankChunk of pointers to all of it, then closes the windows. The sample rate decides both the
 * line lengths and the longest chunk, while parameter changes only set targets that later chunks
 * glide towards.
 */
#include "engine/ReverbTank.h"

#include "engine/Kernels.h"
#include "engine/ReverbTankKernel.h"

#include <algorithm>

namespace sorrelin
{

namespace
{

constexpr std::array<int, 8> combTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> allPassTunings{556, 441, 341, 225};
constexpr int stereoSpread = 23;

void fillSmoothed(juce::SmoothedValue<float>& value, float* into, int n)
{
    // A settled value fills the span without being advanced; a gliding one moves one step per
    // call, so it must be drawn exactly once per sample.
    if (!value.isSmoothing())
    {
        std::fill_n(into, n, value.getTargetValue());
        return;
    }
    for (int i = 0; i < n; ++i)
        into[i] = value.getNextValue();
}

} // namespace

void ReverbTank::DelayLine::setSize(int size)
{
    // A length of at least 1 keeps chunkLimit above zero, without which processStereo would never
    // advance.
    length = std::max(size, 1);
    index = 0;
    buffer.assign(static_cast<std::size_t>(length + maxChunk), 0.0f);
}

void ReverbTank::DelayLine::clear()
{
    // The index stays where it is, since every position in a zeroed line is equivalent.
    std::fill(buffer.begin(), buffer.end(), 0.0f);
}

float* ReverbTank::DelayLine::openChunk(int n) noexcept
{
    // With length 1116, index 1000 and n 256, wrapped is 140: samples 0 to 139 are copied to 1116
    // onwards, and the window covers 1000 to 1255.
    const int wrapped = index + n - length;
    if (wrapped > 0)
        std::copy_n(buffer.begin(), wrapped, buffer.begin() + length);
    return buffer.data() + index;
}

void ReverbTank::DelayLine::closeChunk(int n) noexcept
{
    index += n;
    if (index >= length)
    {
        // Continuing that example, index goes from 1256 to 140, and the 140 samples written past
        // the end return to the start.
        index -= length;
        std::copy_n(buffer.begin() + length, index, buffer.begin());
    }
}

template <typename Visit>
void ReverbTank::forEachLine(Visit&& visit)
{
    for (std::size_t c = 0; c < 2; ++c)
    {
        for (auto& line : combs[c])
            visit(line);
        for (auto& line : allPasses[c])
            visit(line);
    }
}

ReverbTank::ReverbTank()
    : on(&kernels())
{
    // Targets come first because the smoothers' reset in setSampleRate jumps to them, so a new
    // tank starts without a glide.
    setParameters(juce::Reverb::Parameters());
    setSampleRate(44100.0);
}

void ReverbTank::setSampleRate(double sampleRate)
{
    const int rate = static_cast<int>(sampleRate);
    for (std::size_t i = 0; i < combTunings.size(); ++i)
    {
        // Integer division truncates: at 48000 Hz, 1116 becomes 1214 samples. Resizing also zeroes
        // the line, so a rate change drops the tail.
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
    chunkLimit = maxChunk;
    // At 44100 Hz the 225-sample allpass sets the limit; at 96000 Hz it is 489 long and maxChunk
    // rules.
    forEachLine([this](const DelayLine& line) { chunkLimit = std::min(chunkLimit, line.length); });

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
    // Width 1 puts the whole wet level in the first gain and zero in the second; width 0 splits it
    // equally.
    wetGain1.setTargetValue(0.5f * wetLevel * (1.0f + newParameters.width));
    wetGain2.setTargetValue(0.5f * wetLevel * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;
    damping.setTargetValue(frozen ? 0.0f : parameters.damping * 0.4f);
    // Room size 1 gives 0.98, still below one, so the tail decays; freezing uses exactly one, with
    // no damping and no new input.
    feedback.setTargetValue(frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f);
}

void ReverbTank::reset()
{
    // Smoothers are left alone, so a glide under way continues after the reset.
    forEachLine([](DelayLine& line) { line.clear(); });
    for (auto& channel : combLast)
        channel.fill(0.0f);
}

void ReverbTank::processStereo(float* left, float* right, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min(chunkLimit, numSamples - done);
        processChunk(left + done, right + done, n);
        done += n;
    }
}

void ReverbTank::fillCoefficients(TankChunk& chunk, int n) noexcept
{
    // When nothing glides, every sample of the chunk uses the first one's values.
    chunk.steady = !damping.isSmoothing() && !feedback.isSmoothing() && !dryGain.isSmoothing() &&
                   !wetGain1.isSmoothing() && !wetGain2.isSmoothing();
    // One gliding value is enough to make all five fill n entries, as the steady flag covers them
    // together.
    const int filled = chunk.steady ? 1 : n;
    fillSmoothed(damping, dampCoefficient.data(), filled);
    fillSmoothed(feedback, feedbackCoefficient.data(), filled);
    fillSmoothed(dryGain, dryCoefficient.data(), filled);
    fillSmoothed(wetGain1, wet1Coefficient.data(), filled);
    fillSmoothed(wetGain2, wet2Coefficient.data(), filled);
    for (int i = 0; i < filled; ++i)
        undampCoefficient[static_cast<std::size_t>(i)] =
            1.0f - dampCoefficient[static_cast<std::size_t>(i)];
}

void ReverbTank::processChunk(float* left, float* right, int n) noexcept
{
    TankChunk chunk;
    fillCoefficients(chunk, n);
    for (std::size_t c = 0; c < 2; ++c)
    {
        // Channels lie one after the other: left combs take slots 0 to 7, right combs 8 to 15.
        for (std::size_t j = 0; j < numCombs; ++j)
            chunk.combs[c * numCombs + j] = combs[c][j].openChunk(n);
        for (std::size_t j = 0; j < numAllPasses; ++j)
            chunk.allPasses[c * numAllPasses + j] = allPasses[c][j].openChunk(n);
    }
    chunk.combLast = combLast[0].data();
    chunk.left = left;
    chunk.right = right;
    chunk.input = input.data();
    chunk.n = n;
    chunk.gain = gain;
    chunk.damp = dampCoefficient.data();
    chunk.undamp = undampCoefficient.data();
    chunk.feedback = feedbackCoefficient.data();
    chunk.dry = dryCoefficient.data();
    chunk.wet1 = wet1Coefficient.data();
    chunk.wet2 = wet2Coefficient.data();

    on->reverbTankChunk(chunk);
    // Closing must follow the kernel, because it copies back wrapped samples the kernel has just
    // written.
    forEachLine([n](DelayLine& line) { line.closeChunk(n); });
}

} // namespace sorrelin
