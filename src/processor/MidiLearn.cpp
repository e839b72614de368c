/*
 * Carries MIDI controller values from the audio thread to the parameters through atomics.
 * handleController leaves the newest value in the controller's slot; timerCallback takes it on the
 * message thread, opens a host gesture if none is running and sets the parameter. Learning takes
 * the same path: learn arms a parameter, the next controller heard is noted, and a timer tick
 * binds the two. The map is saved by parameter id, and the same trees serve as the before and
 * after states of an undo step.
 */
#include "processor/MidiLearn.h"

#include <algorithm>

namespace sorrelin
{
namespace
{

const juce::Identifier mapType{"MIDICC"};
const juce::Identifier entryType{"CC"};
// Not "id": the parameter tree takes any child with an "id" for a parameter of its own.
const juce::Identifier controllerProperty{"controller"};
const juce::Identifier parameterProperty{"parameter"};

constexpr int tickMs = 20;
constexpr int ticksToEndGesture = 15; // a controller still for 300 ms has finished its sweep

juce::String parameterId(const juce::AudioProcessorParameter* parameter)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*>(parameter);
    return withId != nullptr ? withId->paramID : juce::String();
}

} // namespace

MidiLearn::MidiLearn(juce::AudioProcessor& p, EditHistory& editHistory)
    : processor(p)
    , history(editHistory)
{
    for (auto& target : targets)
        target.store(-1);
    for (auto& value : latestValue)
        value.store(-1);
    gestureParameter.fill(-1);
}

MidiLearn::~MidiLearn()
{
    // The timer stops first so that no tick can open another gesture; the loop then ends those
    // still open, so the host isn't left with a begin that has no end.
    stopTimer();
    for (int c = 0; c < controllerCount; ++c)
        if (gestureParameter[static_cast<std::size_t>(c)] >= 0)
            if (auto* parameter =
                    processor.getParameters()[gestureParameter[static_cast<std::size_t>(c)]])
                history.applyUnrecorded([parameter] { parameter->endChangeGesture(); });
}

void MidiLearn::handleController(int controller, int value) noexcept
{
    if (controller < 0 || controller >= controllerCount)
        return;
    const auto slot = static_cast<std::size_t>(controller);
    if (learning.load(std::memory_order_relaxed) >= 0)
        heardWhileLearning.store(controller);
    if (targets[slot].load(std::memory_order_relaxed) >= 0)
        latestValue[slot].store(juce::jlimit(0, 127, value), std::memory_order_relaxed);
}

void MidiLearn::learn(int parameterIndex)
{
    const bool valid = parameterIndex >= 0 && parameterIndex < processor.getParameters().size();
    // Cleared before arming, so a controller heard during an earlier learn isn't bound to this
    // parameter.
    heardWhileLearning.store(-1);
    learning.store(valid ? parameterIndex : -1);
    ++version;
    if (valid)
        startTimer(tickMs);
}

void MidiLearn::forget(int parameterIndex)
{
    // The snapshot has to come before the slots change, since recordMapChange takes the after
    // state from the live map.
    const auto before = toTree();
    for (auto& target : targets)
        if (target.load() == parameterIndex)
            target.store(-1);
    if (learning.load() == parameterIndex)
        learning.store(-1);
    recordMapChange(before);
}

int MidiLearn::controllerFor(int parameterIndex) const
{
    // The index check keeps -1 from matching unmapped slots, which also hold -1. If a loaded map
    // gives one parameter two controllers, the lowest number is returned.
    for (int c = 0; c < controllerCount; ++c)
        if (parameterIndex >= 0 && targets[static_cast<std::size_t>(c)].load() == parameterIndex)
            return c;
    return -1;
}

juce::ValueTree MidiLearn::toTree() const
{
    juce::ValueTree tree(mapType);
    const auto& parameters = processor.getParameters();
    for (int c = 0; c < controllerCount; ++c)
    {
        // An unmapped slot gives index -1, for which the JUCE array returns null, so the id comes
        // back empty and the slot is skipped.
        const auto id = parameterId(parameters[targets[static_cast<std::size_t>(c)].load()]);
        if (id.isEmpty())
            continue;
        juce::ValueTree entry(entryType);
        entry.setProperty(controllerProperty, c, nullptr);
        entry.setProperty(parameterProperty, id, nullptr);
        tree.appendChild(entry, nullptr);
    }
    return tree;
}

void MidiLearn::fromTree(const juce::ValueTree& tree)
{
    // The new map is built aside and starts all unmapped, so an invalid tree, or a controller
    // without an entry, clears the slots concerned. If a controller appears twice, the later entry
    // with a known id wins.
    std::array<int, controllerCount> map{};
    map.fill(-1);
    const auto& parameters = processor.getParameters();
    for (const auto& entry : tree)
    {
        if (!entry.hasType(entryType))
            continue;
        const auto& controller = entry[controllerProperty];
        const int c =
            controller.isInt() || controller.isString() ? static_cast<int>(controller) : -1;
        const auto id = entry[parameterProperty].toString();
        if (c < 0 || c >= controllerCount || id.isEmpty())
            continue;
        for (int i = 0; i < parameters.size(); ++i)
            if (parameterId(parameters[i]) == id)
                map[static_cast<std::size_t>(c)] = i;
    }
    for (std::size_t c = 0; c < map.size(); ++c)
        targets[c].store(map[c]);
    ++version;
    if (std::any_of(map.begin(), map.end(), [](int target) { return target >= 0; }))
        startTimer(tickMs);
}

void MidiLearn::timerCallback()
{
    if (const int heard = heardWhileLearning.exchange(-1); heard >= 0 && learning.load() >= 0)
        finishLearning(heard);

    const auto& parameters = processor.getParameters();
    bool anyMapped = learning.load() >= 0;
    for (int c = 0; c < controllerCount; ++c)
    {
        const auto slot = static_cast<std::size_t>(c);
        const int target = targets[slot].load();
        anyMapped = anyMapped || target >= 0;
        // Taking the value leaves -1, so it is applied once; if several arrived since the last
        // tick, only the newest is seen. One left in a slot unmapped meanwhile is dropped here.
        const int value = latestValue[slot].exchange(-1);
        auto* parameter = parameters[target];
        if (value < 0 || parameter == nullptr)
        {
            ++idleTicks[slot];
            continue;
        }
        history.applyUnrecorded(
            [&]
            {
                if (gestureParameter[slot] != target)
                {
                    if (auto* previous = parameters[gestureParameter[slot]])
                        previous->endChangeGesture();
                    parameter->beginChangeGesture();
                    gestureParameter[slot] = target;
                }
                // Scales 0-127 to the normalised 0-1 range: 64 gives about 0.504 and 127 exactly
                // 1.
                parameter->setValueNotifyingHost(static_cast<float>(value) / 127.0f);
            });
        idleTicks[slot] = 0;
    }
    endIdleGestures();
    // An open gesture keeps the timer alive even with an empty map: after a forget in mid-sweep,
    // the idle ticks must still reach 15 before endIdleGestures can close it.
    if (!anyMapped &&
        std::all_of(gestureParameter.begin(), gestureParameter.end(), [](int p) { return p < 0; }))
        stopTimer();
}

void MidiLearn::endIdleGestures()
{
    const auto& parameters = processor.getParameters();
    for (std::size_t c = 0; c < gestureParameter.size(); ++c)
    {
        if (gestureParameter[c] < 0 || idleTicks[c] < ticksToEndGesture)
            continue;
        if (auto* parameter = parameters[gestureParameter[c]])
            history.applyUnrecorded([parameter] { parameter->endChangeGesture(); });
        gestureParameter[c] = -1;
    }
}

void MidiLearn::finishLearning(int controller)
{
    const int parameterIndex = learning.exchange(-1);
    const auto before = toTree();
    assign(controller, parameterIndex);
    recordMapChange(before);
}

void MidiLearn::recordMapChange(const juce::ValueTree& before)
{
    ++version;
    // Undo and redo hand a whole map to fromTree, which records nothing itself. The callback holds
    // this, so it must not run once this object is gone.
    history.recordTreeChange(before, toTree(),
                             [this](const juce::ValueTree& tree) { fromTree(tree); });
}

void MidiLearn::assign(int controller, int parameterIndex)
{
    // One controller a parameter: learning it again moves it to the new one.
    for (auto& target : targets)
        if (target.load() == parameterIndex)
            target.store(-1);
    targets[static_cast<std::size_t>(controller)].store(parameterIndex);
}

} // namespace sorrelin
