#pragma once

#include "processor/KitProcessor.h"

#include <cstddef>
#include <cstdint>

namespace sorrelin::fuzz
{

/** One processor for the whole run, built after HOME and the XDG folders point at a temporary
    folder (removed at exit), so no input ever touches the real user's files. */
KitProcessor& sharedProcessor();

/** Writes an input to a file without syncing it to disk: the parsers read it back at once. */
bool writeInput(const juce::File& file, const std::uint8_t* data, std::size_t size);

/** Stops the run when a parameter holds a number that is not finite: none may reach the
    engine, whatever was read. */
void requireFiniteParameters(KitProcessor& processor);

/** Stops the run when the note map or Keys settings hold values outside their ranges. */
void requireNoteMapInRange(const KitProcessor& processor);

} // namespace sorrelin::fuzz
