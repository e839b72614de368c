#include "FuzzSupport.h"

// Host state blocks: a restore must never crash, never let a broken number through, and leave
// an instance whose own saved state restores to itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& processor = sorrelin::fuzz::sharedProcessor();
    // Every accepted restore names the preset, so a name no restore gives marks a refusal.
    const juce::String refused = "\x7f refused \x7f";
    processor.presetLibrary.setCurrentName(refused);
    processor.setStateInformation(data, static_cast<int>(std::min<std::size_t>(size, 1u << 24)));
    sorrelin::fuzz::requireFiniteParameters(processor);
    sorrelin::fuzz::requireNoteMapInRange(processor);
    if (processor.presetLibrary.getCurrentName() == refused)
        return 0;

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    juce::MemoryBlock again;
    processor.getStateInformation(again);
    if (again != saved)
        __builtin_trap();
    return 0;
}
