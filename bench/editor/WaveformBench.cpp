// The waveform view's refresh runs in the editor's 33 ms timer on the message thread whenever a
// parameter or the selection changes: both 10 s offline renders of the selected sound (the one
// without reverb on the view's render thread beside it) plus the reduction to the view's
// columns. It has to fit in one tick, for every sound and preset.
#include "editor/WaveView.h"
#include "processor/KitProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int editorWaveViewWidth = 1060; // the view's width in the 1100-wide editor

const sorrelin::KitDescriptor& kit()
{
    return sorrelin::getKitDescriptor();
}

juce::String soundName(int sound)
{
    return kit().pads[static_cast<std::size_t>(sound)].name;
}

void refreshAndCount(benchmark::State& state, sorrelin::KitProcessor& processor, int sound)
{
    double wetMs = 0.0;
    sorrelin::WaveRenderThread beside; // as the editor's view keeps one
    for (auto _ : state)
    {
        const auto data = sorrelin::renderWaveData(processor, sound, editorWaveViewWidth, &beside);
        benchmark::DoNotOptimize(data.columns.data());
        wetMs = data.wetMs;
    }
    state.counters["wet_ms"] = wetMs; // how much audio the wet render holds
}

void waveformRefreshAtDefaults(benchmark::State& state)
{
    const int sound = static_cast<int>(state.range(0));
    sorrelin::KitProcessor processor;
    refreshAndCount(state, processor, sound);
    state.SetLabel(soundName(sound).toStdString());
}
BENCHMARK(waveformRefreshAtDefaults)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

/** Every factory preset after the default one, every sound: the preset with the longest refreshes
   is the one the budget must hold for. */
void waveformRefreshInFactoryPreset(benchmark::State& state)
{
    const auto index = static_cast<std::size_t>(state.range(0));
    if (index >= kit().factoryPresets.size())
    {
        state.SkipWithError("no such factory preset");
        return;
    }
    const auto& preset = kit().factoryPresets[index];
    const int sound = static_cast<int>(state.range(1));
    sorrelin::KitProcessor processor;
    if (!processor.presetLibrary.loadPreset("Factory/" + preset.name))
    {
        state.SkipWithError("the factory preset could not be loaded");
        return;
    }
    refreshAndCount(state, processor, sound);
    state.SetLabel((preset.name + " / " + soundName(sound)).toStdString());
}
BENCHMARK(waveformRefreshInFactoryPreset)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 7, 1), benchmark::CreateDenseRange(0, 7, 1)})
    ->Unit(benchmark::kMillisecond);

/** The reduction alone, on the Swell's renders: what the view adds to the two renders. */
void waveformReductionOnly(benchmark::State& state)
{
    sorrelin::KitProcessor processor;
    const auto wet = processor.renderSoundOffline(7, sorrelin::waveSampleRate, true, 10.0);
    const auto dry = processor.renderSoundOffline(7, sorrelin::waveSampleRate, false, 10.0);
    sorrelin::WaveData data;
    for (auto _ : state)
    {
        sorrelin::reduceWaveform(data, wet, dry, sorrelin::waveColumnCount(editorWaveViewWidth));
        benchmark::DoNotOptimize(data.columns.data());
    }
}
BENCHMARK(waveformReductionOnly)->Unit(benchmark::kMicrosecond);

} // namespace
