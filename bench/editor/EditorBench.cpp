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

// Opening at 75 %, 100 % and 200 % (the argument, in percent): construction to the first frame
// painted at the window's size.
void editorOpenAtScale(benchmark::State& state)
{
    auto& processor = sharedProcessor();
    const float scale = static_cast<float>(state.range(0)) / 100.0f;
    for (auto _ : state)
    {
        processor.setEditorScale(scale);
        auto editor = std::make_unique<KitEditor>(processor);
        paintFirstFrame(*editor);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    processor.setEditorScale(1.0f);
}
BENCHMARK(editorOpenAtScale)
    ->Arg(75)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The whole window painted again at 200 %, as after an expose of all of it.
void fullRepaintAt200Percent(benchmark::State& state)
{
    auto& processor = sharedProcessor();
    processor.setEditorScale(2.0f);
    auto editor = std::make_unique<KitEditor>(processor);
    editor->tick();
    for (auto _ : state)
        paintFirstFrame(*editor);
    editor.reset();
    processor.setEditorScale(1.0f);
}
BENCHMARK(fullRepaintAt200Percent)->Unit(benchmark::kMillisecond)->Iterations(30);

// A tick while the audio side plays: between ticks a block with a hit of the next sound, so
// every tick moves the meters and flashes a pad.
void timerTickWithMetersMoving(benchmark::State& state)
{
    auto& processor = sharedProcessor();
    auto editor = std::make_unique<KitEditor>(processor);
    editor->tick();
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 512);
    int sound = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        processor.requestPress(sound);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        processor.requestRelease(sound);
        sound = (sound + 1) % editor->padCount();
        state.ResumeTiming();
        editor->tick();
    }
}
BENCHMARK(timerTickWithMetersMoving)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sorrelin
