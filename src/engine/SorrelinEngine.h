#pragma once

#include "engine/ParameterSources.h"
#include "engine/RandomGenerator.h"
#include "engine/Roll.h"
#include "engine/SoundChain.h"
#include "engine/SoundValues.h"
#include "engine/SwellModel.h"
#include "engine/Voice.h"
#include "kit/KitEngine.h"

#include <array>
#include <memory>

namespace sorrelin
{

/** The kit's synthesis engine: a fixed pool of voices playing the Drum, Kachi, Impact and Swell
    models, each sound's Drive, Crush and Distance chain, the shared gated reverb and the rolls.
    Nothing allocates after the first setParameters. */
class SorrelinEngine final : public KitEngine
{
public:
    static constexpr int voiceCount = 64;
    static constexpr int maxSubBlock = 256;

    explicit SorrelinEngine(std::int64_t seed);

    void prepare(double sampleRate) override;
    void reset() override;
    void setParameters(juce::AudioProcessorValueTreeState& tree) override;
    void noteOn(int sound, int variant, float velocity, bool living, float semitones) override;
    void choke(int sound) override;
    void stopRoll(int sound) override;
    void setTempo(double bpm) override;
    void restartRandom(std::int64_t seed) override { random = RandomGenerator(seed); }
    void render(const EngineOutputs& outputs, int numSamples) override;
    bool isSounding() const override;

    // Read-only views for tests and tools.
    const Voice& voice(int index) const { return voices[static_cast<std::size_t>(index)]; }
    int activeVoices() const;
    const RollState& roll(int sound) const { return rolls[static_cast<std::size_t>(sound)]; }
    const SoundValues& soundValues(int sound) const
    {
        return values[static_cast<std::size_t>(sound)];
    }

private:
    using Buffer = std::array<float, maxSubBlock>;

    void startHit(int sound, float velocity, bool living, float semitones, float strokeGain,
                  bool restartCrushFade);
    void setUpVoice(Voice& voice, const HitSetup& hit);
    Voice& allocateVoice();
    float livingOffset(bool enabled);
    void startRoll(int sound, int variant, float velocity, float semitones);
    int playDueStrokes(int plannedSamples);
    void advanceRolls(int numSamples);
    void renderSubBlock(const EngineOutputs& outputs, int offset, int numSamples);
    void renderVoice(Voice& voice, float* left, float* right, int numSamples);

    std::array<SoundValues, numSounds> values{};
    GlobalValues globals;
    std::array<SoundModel, numSounds> models{};
    std::array<bool, numSounds> canRoll{};

    std::array<Voice, voiceCount> voices{};
    // No voice is active: the pool need not be scanned. Cleared by every allocation.
    bool poolIdle = true;
    std::array<RollState, numSounds> rolls{};
    std::array<SoundChainState, numSounds> chain{};

    std::array<Buffer, numSounds> soundLeft{};
    std::array<Buffer, numSounds> soundRight{};
    Buffer sendLeft{};
    Buffer sendRight{};
    Buffer discardLeft{};
    Buffer discardRight{};

    ParameterSources sources;
    float currentLivingAmount = 0.0f;
    float sampleRate = 48000.0f;
    double tempo = 120.0;
    RandomGenerator random;
    // The sub-block's Swell voices, whose rises run side by side once all have drawn; last, as
    // it is large and only a sub-block with Swell voices touches it.
    SwellLanes swells;
};

/** Creates the kit's synthesis engine with its random generator seeded. */
std::unique_ptr<KitEngine> createSorrelinEngine(std::int64_t seed);

} // namespace sorrelin
