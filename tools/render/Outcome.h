#pragma once

#include <juce_core/juce_core.h>

namespace sorrelin::render
{

inline constexpr int exitSuccess = 0;
inline constexpr int exitWriteFailed = 1;
inline constexpr int exitBadInput = 2;

/** The result of one step of a render job: success, or an exit status with the one line that
    tells the user what went wrong. */
struct Outcome
{
    int exitCode = exitSuccess;
    juce::String message;

    bool failed() const { return exitCode != exitSuccess; }

    static Outcome success() { return {}; }
    static Outcome badInput(juce::String text) { return {exitBadInput, std::move(text)}; }
    static Outcome writeFailed(juce::String text) { return {exitWriteFailed, std::move(text)}; }
};

} // namespace sorrelin::render
