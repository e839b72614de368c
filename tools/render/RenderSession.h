#pragma once

#include "kit/KitDescriptor.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace sorrelin::render
{

/** The renderer's name on the command line and in its messages. */
inline constexpr const char* programName = "vellmark-sorrelin-render";

/** Runs the command-line renderer on its arguments (without the program name) and returns the
    exit status. Written files are listed on `out`; progress and the one-line error on `err`.
    The engine comes from the kit descriptor unless a factory is given. */
int runRenderer(const juce::StringArray& arguments, std::ostream& out, std::ostream& err,
                const EngineFactory& engineFactory = {});

} // namespace sorrelin::render
