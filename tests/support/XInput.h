#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace sorrelin::test
{

/** Keeps the message loop running until the condition holds; false when the time ran out. */
inline bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

/** Runs xdotool with the arguments (real X input through XTEST) while the message loop keeps
    running, so that our windows take the events as they come. False when xdotool failed, hung
    or is missing. */
inline bool runXdotool(const juce::StringArray& arguments)
{
    juce::StringArray command{"xdotool"};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdErr))
        return false;
    if (!runMessageLoopUntil([&] { return !process.isRunning(); }, 10000))
    {
        process.kill();
        return false;
    }
    return process.getExitCode() == 0;
}

} // namespace sorrelin::test
