#pragma once

#include <juce_core/juce_core.h>

namespace sorrelin::test
{

/** The temporary folder that HOME and the XDG folders point at for this test run. */
juce::File testHome();

/** The preset folder and the product folder as the code under test resolves them. */
juce::File productFolder();

} // namespace sorrelin::test
