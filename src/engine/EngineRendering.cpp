#include "engine/DrumModel.h"
#include "engine/ImpactModel.h"
#include "engine/Kernels.h"
#include "engine/MixdownKernel.h"
#include "engine/SorrelinEngine.h"
#include "engine/SwellModel.h"

#include <cmath>
#include <span>

namespace sorrelin
{

namespace
{

/** Sums of sounds into buffers. Each buffer takes its sources in one pass over the samples,
    in the order they were listed, so that it holds what adding them one after another would
    leave; several entries may name the same buffer. */
class Mixdown
{
public:
    void add(float* to, const float* from, float gain = 1.0f)
    {
        const auto k = static_cast<std::size_t>(count++);
        destinations[k] = to;
        sources[k] = from;
        gains[k] = gain;
    }

    bool empty() const { return count == 0; }

    /** Adds the scaled sources into what the buffers hold. */
    void addInto(int n) const { mix(n, true); }

    /** Replaces what the buffers hold by the scaled sources, as if they had been cleared. */
    void replace(int n) const { mix(n, false); }

private:
    static constexpr std::size_t capacity = MixGroup::capacity;

    void mix(int n, bool accumulate) const
    {
        std::array<bool, capacity> done{};
        for (std::size_t first = 0; first < static_cast<std::size_t>(count); ++first)
        {
            if (done[first])
                continue;
            MixGroup group;
            for (std::size_t k = first; k < static_cast<std::size_t>(count); ++k)
            {
                if (destinations[k] != destinations[first])
                    continue;
                done[k] = true;
                group.sources[group.size] = sources[k];
                group.gains[group.size++] = gains[k];
            }
            kernels().mixInto(destinations[first], group, n, accumulate);
        }
    }

    // The first count entries are set.
    std::array<float*, capacity> destinations;
    std::array<const float*, capacity> sources;
    std::array<float, capacity> gains;
    int count = 0;
};

} // namespace

void SorrelinEngine::renderVoice(Voice& v, float* left, float* right, int n)
{
    switch (static_cast<SoundModel>(v.model))
    {
    case SoundModel::Drum:
    case SoundModel::Kachi:
        renderDrumVoice(v, left, right, n, random);
        return;
    case SoundModel::Impact:
        renderImpactVoice(v, left, right, n, random);
        return;
    case SoundModel::Swell:
        // A sub-block is one chunk of a Swell voice. A sound's voices are all of its model, so
        // each buffer still takes its voices in the pool's order.
        static_assert(maxSubBlock <= swellChunk);
        swells.add(v, left, right, n, sampleRate, random);
        return;
    }
    // A voice of no known model is silent and ends at once.
    v.active = false;
}

int SorrelinEngine::playDueStrokes(int plannedSamples)
{
    int n = plannedSamples;
    const auto rate = static_cast<double>(sampleRate);
    for (int s = 0; s < numSounds; ++s)
    {
        auto& roll = rolls[static_cast<std::size_t>(s)];
        if (!roll.active)
            continue;
        if (roll.samplesToNext <= 0.0)
        {
            startHit(s, roll.velocity, true, roll.semitones, strokeGain(roll), false);
            const auto& v = values[static_cast<std::size_t>(s)];
            currentLivingAmount = v[ControlId::Living];
            const double jitter =
                v.livTiming ? (2.0 * random.next() - 1.0) * currentLivingAmount : 0.0;
            // Added to what is left of the last count, so strokes do not drift.
            roll.samplesToNext += rollInterval(roll, tempo, rate) * (1.0 + 0.1 * jitter);
        }
        n = std::min(n, std::max(1, static_cast<int>(std::ceil(roll.samplesToNext))));
    }
    return n;
}

void SorrelinEngine::advanceRolls(int n)
{
    for (auto& roll : rolls)
        if (roll.active)
            advanceRoll(roll, n, tempo, static_cast<double>(sampleRate));
}

void SorrelinEngine::render(const EngineOutputs& outputs, int numSamples)
{
    for (int pos = 0; pos < numSamples;)
    {
        const int n = playDueStrokes(std::min(maxSubBlock, numSamples - pos));
        renderSubBlock(outputs, pos, n);
        advanceRolls(n);
        pos += n;
    }
}

void SorrelinEngine::renderSubBlock(const EngineOutputs& outputs, int offset, int n)
{
    const auto count = static_cast<std::size_t>(n);
    // Buffers are cleared only for sounds that play, and sounds whose chain would only turn
    // silence into silence skip it; both leave the output exactly as full processing would.
    auto clearSound = [&](std::size_t s)
    {
        std::fill_n(soundLeft[s].begin(), count, 0.0f);
        std::fill_n(soundRight[s].begin(), count, 0.0f);
    };
    std::array<bool, numSounds> playing{};
    bool anyActive = false;
    for (auto& v : poolIdle ? std::span<Voice>{} : std::span<Voice>{voices})
    {
        if (!v.active)
            continue;
        const auto s = static_cast<std::size_t>(v.sound);
        if (!playing[s])
            clearSound(s);
        playing[s] = true;
        renderVoice(v, soundLeft[s].data(), soundRight[s].data(), n);
        anyActive = anyActive || v.active;
    }
    // A Swell voice whose release ends as it is added leaves the pool scanned once more.
    swells.flush();
    poolIdle = !anyActive;

    // The chains, sends and outputs of every sound that sounds: the sums run once the chains have.
    std::array<ChainJob, numSounds> jobs{};
    int jobCount = 0;
    Mixdown sends;
    Mixdown outs;
    for (std::size_t s = 0; s < static_cast<std::size_t>(numSounds); ++s)
    {
        const auto& v = values[s];
        if (!playing[s] && chainIsResting(chain[s], v))
        {
            advanceRestingChain(chain[s], v, n, sampleRate);
            continue;
        }
        if (!playing[s])
            clearSound(s);
        jobs[static_cast<std::size_t>(jobCount++)] = {&chain[s], &v, soundLeft[s].data(),
                                                      soundRight[s].data()};
        // A more distant sound is both darker and wetter.
        const float send = (v[ControlId::Distance] + 1.0f) * v[ControlId::Space];
        if (send > 0.0f)
        {
            sends.add(sendLeft.data(), soundLeft[s].data(), send);
            sends.add(sendRight.data(), soundRight[s].data(), send);
        }
        if (auto* left = outputs.left[s])
            outs.add(left + offset, soundLeft[s].data());
        if (auto* right = outputs.right[s])
            outs.add(right + offset, soundRight[s].data());
    }
    processSoundChains(kernels(), jobs.data(), jobCount, n, sampleRate);
    const bool sending = !sends.empty();
    sends.replace(n);

    if (reverbEnabled)
    {
        if (!sending && !reverbStage.restsOnSilence(globals.reverbSize))
        {
            std::fill_n(sendLeft.begin(), count, 0.0f);
            std::fill_n(sendRight.begin(), count, 0.0f);
        }
        float* returnLeft =
            outputs.reverbLeft != nullptr ? outputs.reverbLeft + offset : discardLeft.data();
        float* returnRight =
            outputs.reverbRight != nullptr ? outputs.reverbRight + offset : discardRight.data();
        reverbStage.process(sendLeft.data(), sendRight.data(), n, returnLeft, returnRight,
                            globals.reverbSize, globals.reverbGateMs, globals.reverbReturn,
                            !sending);
    }
    else
    {
        reverbStage.clearPeak();
    }

    outs.addInto(n);
}

} // namespace sorrelin
