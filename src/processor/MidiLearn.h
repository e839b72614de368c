#pragma once

#include "presets/EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace sorrelin
{

/** MIDI CC learn: which controller moves which parameter.

    The audio thread only reads the map and leaves each mapped controller's latest value in an
    atomic word (and, while learning, the controller it heard). The message thread moves the
    parameters from there, each sweep as one host gesture so that a host records it as
    automation, and takes nothing on the audio thread: no lock, no allocation. A controller's
    moves are playing, as automation is, not edits; learning and forgetting are edits, steps of
    the edit history. */
class MidiLearn : private juce::Timer
{
public:
    /** Controllers 0-119; 120-127 are channel mode messages. */
    static constexpr int controllerCount = 120;

    MidiLearn(juce::AudioProcessor& processor, EditHistory& history);
    ~MidiLearn() override;

    // Audio thread.
    void handleController(int controller, int value) noexcept;

    // Message thread.
    /** The next controller that arrives moves the parameter (its index), replacing what moved it
        before; -1 stops learning. */
    void learn(int parameterIndex);
    int learningParameter() const { return learning.load(); }
    void forget(int parameterIndex);
    /** The controller that moves the parameter, or -1. */
    int controllerFor(int parameterIndex) const;
    /** Counts every change of the map, so controls can follow it. */
    int mapVersion() const { return version.load(); }

    /** "MIDICC" with one "CC" child a mapping, naming the parameter by its id. */
    juce::ValueTree toTree() const;
    /** Takes the map from a tree (an invalid one empties it); unknown ids are skipped. */
    void fromTree(const juce::ValueTree& tree);

    /** Moves what arrived to the parameters at once, as the timer does. */
    void applyPending() { timerCallback(); }

private:
    void timerCallback() override;
    void finishLearning(int controller);
    void assign(int controller, int parameterIndex);
    void endIdleGestures();
    void recordMapChange(const juce::ValueTree& before);

    juce::AudioProcessor& processor;
    EditHistory& history;
    std::array<std::atomic<int>, controllerCount> targets{};     // parameter index, or -1
    std::array<std::atomic<int>, controllerCount> latestValue{}; // 0-127, or -1 when taken
    std::atomic<int> learning{-1};
    std::atomic<int> heardWhileLearning{-1};
    std::atomic<int> version{0};
    // Message thread: the gesture a controller is in, ended after a while without movement.
    std::array<int, controllerCount> idleTicks{};
    std::array<int, controllerCount> gestureParameter{};

    JUCE_DECLARE_NON_COPYABLE(MidiLearn)
};

} // namespace sorrelin
