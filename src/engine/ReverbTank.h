#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace sorrelin
{

struct Kernels;
struct TankChunk;

/** The Freeverb tank juce::Reverb runs (eight parallel combs and four allpasses per channel,
    the same tunings, smoothing and anti-denormal rounding, sample for sample the same
    output), worked a chunk at a time: every stage of a register of samples in one pass, with
    a register of combs side by side in their filters, in place on their delay lines. */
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

    /** The kernel table the tank runs on, the engine's unless told otherwise; every table the
        processor runs gives the same output. */
    void useKernels(const Kernels& table) { on = &table; }

private:
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int maxChunk = 256;

    /** A circular delay line with room past its end for one chunk, so that a chunk always
        lies in one stretch of memory: the samples that wrap are copied there before the chunk
        and back after it. */
    struct DelayLine
    {
        std::vector<float> buffer;
        int length = 0;
        int index = 0;

        void setSize(int size);
        void clear();
        /** The next n samples, in one stretch. */
        float* openChunk(int n) noexcept;
        /** Moves past the n samples of openChunk, keeping those that wrapped. */
        void closeChunk(int n) noexcept;
    };

    void processChunk(float* left, float* right, int n) noexcept;
    /** The chunk's coefficients: one set when none of them glides, else one per sample. */
    void fillCoefficients(TankChunk& chunk, int n) noexcept;
    template <typename Visit>
    void forEachLine(Visit&& visit);

    std::array<std::array<DelayLine, numCombs>, 2> combs;
    std::array<std::array<float, numCombs>, 2> combLast{};
    std::array<std::array<DelayLine, numAllPasses>, 2> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
    juce::Reverb::Parameters parameters;
    float gain = 0.015f;
    // No chunk is longer than the shortest line, so that none reads what it wrote itself.
    int chunkLimit = maxChunk;
    const Kernels* on;

    // Scratch for one chunk: the per-sample coefficients and the input.
    std::array<float, maxChunk> dampCoefficient{};
    std::array<float, maxChunk> undampCoefficient{};
    std::array<float, maxChunk> feedbackCoefficient{};
    std::array<float, maxChunk> dryCoefficient{};
    std::array<float, maxChunk> wet1Coefficient{};
    std::array<float, maxChunk> wet2Coefficient{};
    std::array<float, maxChunk> input{};
};

} // namespace sorrelin
