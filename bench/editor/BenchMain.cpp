// Components need JUCE's GUI side (fonts, the desktop, the message thread) to be built and
// painted, so the editor benchmarks run inside it.
#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv)
{
    // Processors write their factory presets on construction: into a temporary home.
    const auto home = sorrelin::test::makeTemporaryHome("sorrelin-editor-bench");
    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    home.deleteRecursively();
    return status;
}
