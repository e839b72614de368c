/*
 * Runs one engine for a test and measures what it produced. The setters write only to the
 * parameter tree; apply() hands that tree to the engine, and render() appends the engine's output
 * to a capture that keeps growing across calls. After a setter, call apply() or isolate() before
 * render(). The measuring functions work on plain sample vectors and index them unchecked, so
 * ranges must lie inside the vector.
 */
#include "EngineHarness.h"

#include "kit/ParameterIds.h"
#include "kit/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorrelin::test
{

// An unknown id fails the test but returns only from this function, so the calling test carries on
// with the parameter unset.
void setPlain(juce::AudioProcessorValueTreeState& tree, const char* id, float value)
{
    auto* parameter = tree.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Starts from a copy of the reverb and adds the sounds without scaling or clipping. Each sound
// buffer must be at least as long as the reverb's, which render() ensures by growing them all
// together.
std::vector<float> Capture::mixLeft() const
{
    auto mix = reverbLeft;
    for (const auto& s : soundLeft)
        for (std::size_t i = 0; i < mix.size(); ++i)
            mix[i] += s[i];
    return mix;
}

std::vector<float> Capture::mixRight() const
{
    auto mix = reverbRight;
    for (const auto& s : soundRight)
        for (std::size_t i = 0; i < mix.size(); ++i)
            mix[i] += s[i];
    return mix;
}

EngineHarness::EngineHarness(double sampleRate, std::int64_t seed)
    : engine(seed)
{
    engine.prepare(sampleRate);
    apply();
}

void EngineHarness::set(int sound, ControlId control, float value)
{
    setPlain(host.tree, makeParameterId(sound, control), value);
}

void EngineHarness::setSuffix(int sound, const char* suffix, float value)
{
    setPlain(host.tree, makeSoundParameterId(sound, suffix), value);
}

void EngineHarness::setGlobal(const char* id, float value)
{
    setPlain(host.tree, internId(id), value);
}

void EngineHarness::isolate(int sound)
{
    set(sound, ControlId::Living, 0.0f);
    set(sound, ControlId::Drive, 0.0f);
    set(sound, ControlId::Crush, 0.0f);
    set(sound, ControlId::Distance, 0.0f);
    set(sound, ControlId::Space, 0.0f);
    set(sound, ControlId::Pan, 0.0f);
    if (sound <= 5)
        set(sound, ControlId::Players, 1.0f);
    // Hands over the whole tree, so values set earlier but not yet applied go along.
    apply();
}

void EngineHarness::render(int numSamples, int blockSize)
{
    const auto start = static_cast<std::size_t>(out.size());
    const auto grown = start + static_cast<std::size_t>(numSamples);
    // All growth happens before the loop takes pointers, because a resize may move the samples.
    for (auto& s : out.soundLeft)
        s.resize(grown, 0.0f);
    for (auto& s : out.soundRight)
        s.resize(grown, 0.0f);
    out.reverbLeft.resize(grown, 0.0f);
    out.reverbRight.resize(grown, 0.0f);

    for (int done = 0; done < numSamples;)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 render as 512 and 488.
        // blockSize must be positive or the loop makes no progress.
        const int n = std::min(blockSize, numSamples - done);
        const auto at = start + static_cast<std::size_t>(done);
        EngineOutputs o;
        for (std::size_t s = 0; s < static_cast<std::size_t>(numSounds); ++s)
        {
            o.left[s] = out.soundLeft[s].data() + at;
            o.right[s] = out.soundRight[s].data() + at;
        }
        o.reverbLeft = out.reverbLeft.data() + at;
        o.reverbRight = out.reverbRight.data() + at;
        engine.render(o, n);
        done += n;
    }
}

double zeroCrossingFrequency(const std::vector<float>& x, int from, int to, double sampleRate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    // Starts at 1 or later because each step also reads the sample before.
    for (int i = std::max(from, 1); i < to; ++i)
    {
        const double a = x[static_cast<std::size_t>(i - 1)];
        const double b = x[static_cast<std::size_t>(i)];
        if (a < 0.0 && b >= 0.0)
        {
            // With a = -0.25 at index 9 and b = 0.75 at index 10, the crossing lies at 9 + 0.25 =
            // 9.25.
            const double at = (i - 1) + a / (a - b);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // N crossings span N - 1 periods: five between 100 and 580 at 48000 Hz give 4 * 48000 / 480 =
    // 400 Hz.
    return (crossings - 1) * sampleRate / (last - first);
}

float peakIn(const std::vector<float>& x, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, std::abs(x[static_cast<std::size_t>(i)]));
    return peak;
}

double rmsIn(const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double>(x[static_cast<std::size_t>(i)]) * x[static_cast<std::size_t>(i)];
    // An empty range divides by 1 and yields 0.
    return std::sqrt(sum / std::max(1, to - from));
}

double toDecibels(double gain)
{
    // The floor turns a gain of 0 into -600 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(gain, 1.0e-30));
}

int endOfSound(const std::vector<float>& x)
{
    for (int i = static_cast<int>(x.size()); i > 0; --i)
        if (x[static_cast<std::size_t>(i - 1)] != 0.0f)
            return i;
    return 0;
}

std::vector<int> onsets(const std::vector<float>& x, int minGap)
{
    std::vector<int> found;
    // Starting with a full gap lets the first non-zero sample count as an onset. With minGap 3,
    // the samples 1 0 0 1 0 0 0 1 give onsets 0 and 7; the two-zero gap is too short.
    int zeros = minGap;
    for (int i = 0; i < static_cast<int>(x.size()); ++i)
    {
        if (x[static_cast<std::size_t>(i)] == 0.0f)
        {
            ++zeros;
            continue;
        }
        if (zeros >= minGap)
            found.push_back(i);
        zeros = 0;
    }
    return found;
}

} // namespace sorrelin::test
