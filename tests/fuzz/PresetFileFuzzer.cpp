#include "FuzzSupport.h"

// Preset files as a user might drop them into the preset folder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& processor = sorrelin::fuzz::sharedProcessor();
    auto& library = processor.presetLibrary;
    const auto file = library.presetFile("Fuzzed");
    if (!sorrelin::fuzz::writeInput(file, data, size))
        return 0;
    if (library.loadPreset("Fuzzed"))
    {
        sorrelin::fuzz::requireFiniteParameters(processor);
        // What was loaded saves and loads again.
        if (!library.savePreset("Fuzzed") || !library.loadPreset("Fuzzed"))
            __builtin_trap();
    }
    sorrelin::fuzz::requireFiniteParameters(processor);
    return 0;
}
