// The editor window's costs on the message thread: opening it (construction to its first painted
// frame), closing it, and a 33 ms refresh tick when nothing changed.

#include "editor/KitEditor.h"
#include "processor/KitProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace sorrelin
{
namespace
{

KitProcessor& sharedProcessor()
{
    static KitProcessor processor;
    return processor;
}

// What a host sees when it opens the window: the editor built and its whole area painted once.
void paintFirstFrame(KitEditor& editor)
{
    juce::Image frame(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g(frame);
    editor.paintEntireComponent(g, false);
    benchmark::DoNotOptimize(frame.getPixelAt(1, 1));
}

// Argument 1 adds the first tick, 33 ms after opening, which renders the selected sound twice
// for the waveform, and paints again.
void editorOpen(benchmark::State& state)
{
    const bool withFirstTick = state.range(0) == 1;
    auto& processor = sharedProcessor();
    for (auto _ : state)
    {
        auto editor = std::make_unique<KitEditor>(processor);
        paintFirstFrame(*editor);
        if (withFirstTick)
        {
            editor->tick();
            paintFirstFrame(*editor);
        }
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.SetLabel(withFirstTick ? "with the first refresh (waveform of O-daiko) painted"
                                 : "construction to the first painted frame");
}
BENCHMARK(editorOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

void editorClose(benchmark::State& state)
{
    auto& processor = sharedProcessor();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto editor = std::make_unique<KitEditor>(processor);
        paintFirstFrame(*editor);
        editor->tick();
        state.ResumeTiming();
        editor.reset();
    }
}
BENCHMARK(editorClose)->Unit(benchmark::kMillisecond)->Iterations(30);

void timerTickWithNothingChanged(benchmark::State& state)
{
    auto editor = std::make_unique<KitEditor>(sharedProcessor());
    editor->tick();
    for (auto _ : state)
        editor->tick();
}
BENCHMARK(timerTickWithNothingChanged)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sorrelin
