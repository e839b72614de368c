#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace sorrelin
{

/** The Freeverb tank juce::Reverb runs (eight parallel combs and four allpasses per channel,
    the same tunings, smoothing and anti-denormal rounding, sample for sample the same
    output), worked a block at a time: the combs run four side by side, in place on their
    delay lines, and the allpasses and the mix over whole buffers. */
class ReverbTank
{
public:
    ReverbTank();

    /** Sizes the delay lines; allocates, so never call it on the audio thread. */
    void setSampleRate(double sampleRate);
    void setParameters(const juce::Reverb::Parameters& parameters);
    void reset();

    /** Replaces the two inputs by the reverb's outputs, in place. */
    void processStereo(float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int maxChunk = 256;

    struct DelayLine
    {
        std::vector<float> buffer;
        int index = 0;

        void setSize(int size);
        int size() const { return static_cast<int>(buffer.size()); }
        /** How many of the next `wanted` samples lie before the line wraps. */
        int runLength(int wanted) const;
        void moveOn(int n);
    };

    void processChunk(float* left, float* right, int n) noexcept;
    void fillCoefficients(int n) noexcept;
    template <bool Steady>
    void runCombs(int offset, int n) noexcept;
    void runAllPasses(int channel, float* signal, int n) noexcept;

    std::array<std::array<DelayLine, numCombs>, 2> combs;
    std::array<std::array<float, numCombs>, 2> combLast{};
    std::array<std::array<DelayLine, numAllPasses>, 2> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
    juce::Reverb::Parameters parameters;
    float gain = 0.015f;
    // The current chunk's coefficients when none of them glides.
    bool steady = false;
    float steadyDamp = 0.0f;
    float steadyUndamp = 1.0f;
    float steadyFeedback = 0.0f;
    float steadyDry = 0.0f;
    float steadyWet1 = 0.0f;
    float steadyWet2 = 0.0f;

    // Scratch for one chunk: the per-sample coefficients, the input and the two channels'
    // comb sums.
    alignas(16) std::array<float, maxChunk> dampCoefficient{};
    alignas(16) std::array<float, maxChunk> undampCoefficient{};
    alignas(16) std::array<float, maxChunk> feedbackCoefficient{};
    alignas(16) std::array<float, maxChunk> dryCoefficient{};
    alignas(16) std::array<float, maxChunk> wet1Coefficient{};
    alignas(16) std::array<float, maxChunk> wet2Coefficient{};
    alignas(16) std::array<float, maxChunk> input{};
    alignas(16) std::array<std::array<float, maxChunk>, 2> wet{};
};

} // namespace sorrelin
