/*
 * Gives the fuzz targets one processor living in a temporary home folder, a plain file writer, and
 * checks that trap on a broken state so the fuzzer reports the input as a crash. The processor is
 * built on first use and keeps its state from one input to the next.
 */
#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sorrelin::fuzz
{
namespace
{

juce::File isolateUserFolders()
{
    // mkdtemp fills in the X's in place, so this must be a writable array; the pointer it returns
    // points into it.
    char pattern[] = "/tmp/sorrelin-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr)
        std::abort();
    const juce::String home(made);
    ::setenv("HOME", made, 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").toRawUTF8(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").toRawUTF8(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").toRawUTF8(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").toRawUTF8(), 1);
    return juce::File(home);
}

struct Run
{
    Run()
        : home(isolateUserFolders())
    {
    }
    ~Run() { home.deleteRecursively(); }

    // Members are built in this order: the environment has to be redirected before JUCE starts and
    // the processor looks for its folders.
    juce::File home;
    juce::ScopedJuceInitialiser_GUI juce;
    KitProcessor processor;
};

} // namespace

KitProcessor& sharedProcessor()
{
    static Run run;
    return run.processor;
}

bool writeInput(const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    std::FILE* out = std::fopen(file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        return false;
    // An empty input skips fwrite and leaves an empty file. The file is closed even after a short
    // write, and a failed close counts as failure.
    const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

void requireFiniteParameters(KitProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        const float value = processor.parameters.getRawParameterValue(ranged->paramID)->load();
        if (!std::isfinite(value) || !std::isfinite(parameter->getValue()))
            __builtin_trap();
    }
}

void requireNoteMapInRange(const KitProcessor& processor)
{
    const int lastSound = static_cast<int>(processor.descriptor->pads.size()) - 1;
    if (processor.keysPad < -1 || processor.keysPad > lastSound)
        __builtin_trap();
    // Each key is checked by itself, so a low key above the high key passes.
    for (const int key :
         {processor.keysLow.load(), processor.keysHigh.load(), processor.keysRoot.load()})
        if (key < 0 || key > 127)
            __builtin_trap();
    for (int note = 0; note < 128; ++note)
        if (const auto target = processor.lookupNote(note); target.sound > lastSound)
            __builtin_trap();
}

} // namespace sorrelin::fuzz
