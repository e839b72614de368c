// The waveform view redraws from two 10 s offline renders of the selected sound (with and
// without the reverb), so that pair must stay well inside a frame budget (target: 50 ms per
// sound on one core). The demo groove shows how much faster than real time the command-line
// renderer plays a song through the whole instrument.
#include "MidiRender.h"
#include "export/OfflineRender.h"
#include "processor/KitProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{

void waveformViewRenders(benchmark::State& state)
{
    const int sound = static_cast<int>(state.range(0));
    sorrelin::KitProcessor processor;
    double audioSeconds = 0.0;
    for (auto _ : state)
    {
        const auto wet = processor.renderSoundOffline(sound, 44100.0, true, 10.0);
        const auto dry = processor.renderSoundOffline(sound, 44100.0, false, 10.0);
        benchmark::DoNotOptimize(wet.getReadPointer(0));
        benchmark::DoNotOptimize(dry.getReadPointer(0));
        audioSeconds += (wet.getNumSamples() + dry.getNumSamples()) / 44100.0;
    }
    state.SetLabel(
        sorrelin::getKitDescriptor().pads[static_cast<std::size_t>(sound)].name.toStdString());
    state.counters["realtime_x"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(waveformViewRenders)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void demoGrooveThroughTheInstrument(benchmark::State& state)
{
    sorrelin::render::MidiSong song;
    if (sorrelin::render::loadMidiSong(juce::File(SORRELIN_DEMO_GROOVE), song).failed())
    {
        state.SkipWithError("the demo groove could not be read");
        return;
    }
    const auto target =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("bench-groove.wav");
    sorrelin::KitProcessor processor;
    double audioSeconds = 0.0;
    for (auto _ : state)
    {
        std::int64_t samples = 0;
        const auto outcome =
            sorrelin::render::renderMidiSong(processor, song, {}, {target}, {}, &samples);
        if (outcome.failed())
            state.SkipWithError(outcome.message.toRawUTF8());
        audioSeconds += static_cast<double>(samples) / 44100.0;
    }
    target.deleteFile();
    state.counters["realtime_x"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(demoGrooveThroughTheInstrument)->Unit(benchmark::kMillisecond);

// The processor writes its factory presets on construction; keep them out of the real home.
juce::File isolateHome()
{
    char pattern[] = "/tmp/sorrelin-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr)
        std::abort();
    ::setenv("HOME", made, 1);
    ::setenv("XDG_CONFIG_HOME", (juce::String(made) + "/.config").toRawUTF8(), 1);
    return juce::File(made);
}

} // namespace

int main(int argc, char** argv)
{
    const auto home = isolateHome();
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    home.deleteRecursively();
    return 0;
}
