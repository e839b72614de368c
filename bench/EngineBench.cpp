// Real-time cost of the kit: KitProcessor::processBlock with the real engine at 48 kHz in
// 128-sample blocks, for an idle instance, taiko grooves, a dense pattern and a saturated
// worst case.

#include "engine/InstructionSets.h"
#include "engine/SorrelinEngine.h"
#include "kit/KitDescriptor.h"
#include "kit/ParameterIds.h"
#include "processor/KitProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace sorrelin::bench
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr double blockSeconds = blockSize / sampleRate;

constexpr std::int64_t fixedSeed = 20261221;

/** A processor with the descriptor's engine, and a window on that engine's voices. */
struct Rig
{
    Rig()
        : processor(
              [this](std::int64_t)
              {
                  // A fixed seed instead of the clock's, so that every run plays the same.
                  auto made = getKitDescriptor().engineFactory(fixedSeed);
                  engine = dynamic_cast<SorrelinEngine*>(made.get());
                  return made;
              })
    {
        processor.prepareToPlay(sampleRate, blockSize);
        buffer.setSize(processor.getTotalNumOutputChannels(), blockSize);
    }

    void set(const char* id, float plainValue)
    {
        if (auto* p = processor.parameters.getParameter(internId(id)))
            p->setValueNotifyingHost(p->convertTo0to1(plainValue));
    }

    SorrelinEngine* engine = nullptr;
    KitProcessor processor;
    juce::AudioBuffer<float> buffer;
};

/** MIDI for each block of a looping pattern, built before timing starts. */
using Pattern = std::vector<juce::MidiBuffer>;

struct Hit
{
    double beat;
    int note;
    float velocity;
    double lengthBeats = 0.0; // 0: no note-off
};

Pattern buildPattern(const std::vector<Hit>& hits, double beats, double bpm)
{
    const double samplesPerBeat = 60.0 / bpm * sampleRate;
    Pattern blocks(static_cast<std::size_t>(beats * samplesPerBeat / blockSize));
    auto add = [&](double beat, const juce::MidiMessage& message)
    {
        const auto at = static_cast<long>(beat * samplesPerBeat);
        const auto block = static_cast<std::size_t>(at / blockSize) % blocks.size();
        blocks[block].addEvent(message, static_cast<int>(at % blockSize));
    };
    for (const auto& hit : hits)
    {
        add(hit.beat, juce::MidiMessage::noteOn(1, hit.note, hit.velocity));
        if (hit.lengthBeats > 0.0)
            add(hit.beat + hit.lengthBeats, juce::MidiMessage::noteOff(1, hit.note));
    }
    return blocks;
}

/** Each position of a looping pattern plays the same events every time round, so the median
    of its repetitions is what that block costs when nothing else gets in the way (a block
    preempted by the machine's other work lands in the upper half). Returns the dearest of
    those medians: the slowest block the engine itself makes. */
double slowestTypicalBlock(const std::vector<float>& times, std::size_t kept, std::size_t period)
{
    double dearest = 0.0;
    std::vector<float> rounds;
    for (std::size_t position = 0; position < period; ++position)
    {
        rounds.clear();
        for (std::size_t i = position; i < kept; i += period)
            rounds.push_back(times[i]);
        if (rounds.empty())
            continue;
        const auto middle = rounds.begin() + static_cast<std::ptrdiff_t>(rounds.size() / 2);
        std::nth_element(rounds.begin(), middle, rounds.end());
        dearest = std::max(dearest, static_cast<double>(*middle));
    }
    return dearest;
}

/** The pattern's cost with every block at the fastest of its repetitions: what one time round
    costs when nothing else on the machine gets in the way. Returns the real-time factor of
    that, or 0 when no position was repeated. */
double quietRealTimeFactor(const std::vector<float>& times, std::size_t kept, std::size_t period)
{
    if (kept < 2 * period)
        return 0.0;
    double loop = 0.0;
    for (std::size_t position = 0; position < period; ++position)
    {
        float fastest = times[position];
        for (std::size_t i = position + period; i < kept; i += period)
            fastest = std::min(fastest, times[i]);
        loop += static_cast<double>(fastest);
    }
    return static_cast<double>(period) * blockSeconds / loop;
}

/** FNV-1a over the bits of every sample of a buffer, folded into `hash`. */
std::uint64_t hashSamples(std::uint64_t hash, const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            std::uint32_t bits = 0;
            const float x = buffer.getSample(c, i);
            std::memcpy(&bits, &x, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
        }
    return hash;
}

void run(benchmark::State& state, Rig& rig, Pattern pattern,
         const std::function<void()>& beforeBlock = {})
{
    // With SORRELIN_BENCH_CHECKSUM set, a hash of everything played is printed: two builds
    // that print the same one made the same sound, bit for bit.
    const bool checksum = std::getenv("SORRELIN_BENCH_CHECKSUM") != nullptr;
    std::uint64_t hash = 14695981039346656037ull;
    juce::MidiBuffer none;
    std::size_t block = 0;
    double slowest = 0.0;
    double busy = 0.0;
    // Every block's time, for a percentile that a preempted block on a busy machine cannot skew.
    static std::vector<float> times(1 << 21);
    std::size_t timed = 0;

    double voiceSamples = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        auto& midi = pattern.empty() ? none : pattern[block];
        if (beforeBlock)
            beforeBlock();
        const auto start = std::chrono::steady_clock::now();
        rig.processor.processBlock(rig.buffer, midi);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (checksum)
            hash = hashSamples(hash, rig.buffer);
        busy += took.count();
        slowest = std::max(slowest, took.count());
        times[timed++ % times.size()] = static_cast<float>(took.count());
        voiceSamples += rig.engine->activeVoices() * static_cast<double>(blockSize);
        ++blocks;
        if (!pattern.empty())
            block = (block + 1) % pattern.size();
    }

    if (checksum)
        std::printf("output hash %016llx after %lld blocks\n",
                    static_cast<unsigned long long>(hash), static_cast<long long>(blocks));

    // Timed per block with a steady clock, so the counters cover processBlock alone.
    const double audioSeconds = static_cast<double>(blocks) * blockSeconds;
    state.counters["rt_factor"] = audioSeconds / busy;
    state.counters["cpu_ms_per_audio_s"] = 1000.0 * busy / audioSeconds;
    state.counters["ns_per_voice_sample"] = voiceSamples > 0.0 ? 1.0e9 * busy / voiceSamples : 0.0;
    state.counters["avg_voices"] = voiceSamples / (static_cast<double>(blocks) * blockSize);
    state.counters["slowest_block_us"] = slowest * 1.0e6;
    state.counters["slowest_block_pct"] = 100.0 * slowest / blockSeconds;
    const auto kept = std::min(timed, times.size());
    const double dearest = slowestTypicalBlock(times, kept, pattern.empty() ? 1 : pattern.size());
    state.counters["engine_slowest_block_pct"] = 100.0 * dearest / blockSeconds;
    if (!pattern.empty())
        state.counters["quiet_rt_factor"] = quietRealTimeFactor(times, kept, pattern.size());

    if (kept > 0)
    {
        const auto rank = static_cast<std::ptrdiff_t>(static_cast<double>(kept - 1) * 0.999);
        std::nth_element(times.begin(), times.begin() + rank,
                         times.begin() + static_cast<std::ptrdiff_t>(kept));
        state.counters["p999_block_pct"] =
            100.0 * static_cast<double>(times[static_cast<std::size_t>(rank)]) / blockSeconds;
    }
}

void Idle(benchmark::State& state)
{
    Rig rig;
    run(state, rig, {});
    state.counters["engine_bytes"] = static_cast<double>(sizeof(SorrelinEngine));
}

/** 16th notes at 120 bpm cycling through one note of each sound at velocity 100, each
    released a 16th later, with the factory sound settings, for 16 bars. */
Pattern groovePattern()
{
    constexpr int notes[] = {36, 38, 40, 41, 43, 45, 47, 48};
    std::vector<Hit> hits;
    for (int i = 0; i < 16 * 16; ++i)
        hits.push_back({0.25 * i, notes[i % 8], 100.0f / 127.0f, 0.25});
    return buildPattern(hits, 64.0, 120.0);
}

void Groove(benchmark::State& state)
{
    Rig rig;
    run(state, rig, groovePattern());
}

/** The groove while an editor's meters measure every sound. */
void GrooveMetered(benchmark::State& state)
{
    Rig rig;
    rig.processor.startMeteringSounds();
    run(state, rig, groovePattern());
}

/** The groove with only one of its notes kept (range(0) is its place in the cycle), to see
    what each sound costs of the whole. */
void GrooveOf(benchmark::State& state)
{
    Rig rig;
    constexpr int notes[] = {36, 38, 40, 41, 43, 45, 47, 48};
    const auto kept = static_cast<int>(state.range(0));
    std::vector<Hit> hits;
    for (int i = kept; i < 16 * 16; i += 8)
        hits.push_back({0.25 * i, notes[i % 8], 100.0f / 127.0f, 0.25});
    run(state, rig, buildPattern(hits, 64.0, 120.0));
}

/** 32nd notes at 120 bpm, two sounds at a time, cycling through one note of each sound at
    velocity 100, each released a 32nd later, with the factory sound settings, for 16 bars: a
    host's dense test pattern. */
void DensePairs(benchmark::State& state)
{
    Rig rig;
    constexpr int notes[] = {36, 38, 40, 41, 43, 45, 47, 48};
    std::vector<Hit> hits;
    for (int i = 0; i < 16 * 32; ++i)
        for (int j = 0; j < 2; ++j)
            hits.push_back({0.125 * i, notes[(2 * i + j) % 8], 100.0f / 127.0f, 0.125});
    run(state, rig, buildPattern(hits, 64.0, 120.0));
}

/** Four bars of a denser taiko groove at 120 bpm, layered the way a player would write it,
    with the factory sound settings. */
Pattern denseGroove()
{
    std::vector<Hit> hits;
    for (int beat = 0; beat < 16; ++beat)
    {
        hits.push_back({static_cast<double>(beat), 36, beat % 4 == 0 ? 1.0f : 0.7f}); // O-daiko
        for (int e = 0; e < 2; ++e)
            hits.push_back({beat + 0.5 * e, 38, e == 0 ? 0.9f : 0.6f}); // Nagado eighths
        for (int s = 0; s < 4; ++s)
            hits.push_back({beat + 0.25 * s, 41, s == 0 ? 0.8f : 0.5f}); // Shime sixteenths
        hits.push_back({beat + 0.5, 43, 0.7f});                          // Kachi off-beats
        if (beat % 2 == 1)
            hits.push_back({static_cast<double>(beat), 40, 0.8f}); // Okedo on 2 and 4
    }
    for (int bar = 0; bar < 4; ++bar)
        hits.push_back({bar * 4.0, 45, 0.9f}); // Ensemble on every bar
    hits.push_back({0.0, 47, 1.0f});           // Impact every two bars
    hits.push_back({8.0, 47, 1.0f});
    hits.push_back({4.0, 48, 0.9f}); // a one-bar Swell landing on bar 3
    return buildPattern(hits, 16.0, 120.0);
}

void DenseGroove(benchmark::State& state)
{
    Rig rig;
    run(state, rig, denseGroove());
}

/** A host's transport rolling on at a song position, or jumping somewhere else every block. */
class BenchTransport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(true);
        info.setTimeInSamples(position);
        info.setBpm(120.0);
        return info;
    }

    std::int64_t position = 0;
};

/** The dense groove with the host's transport rolling: range(0) 0 plays on as a song does,
    1 jumps every block, so that every block restarts the generator before it plays. */
void DenseGrooveOnTransport(benchmark::State& state)
{
    Rig rig;
    BenchTransport transport;
    rig.processor.setPlayHead(&transport);
    const bool jumpEveryBlock = state.range(0) != 0;
    std::int64_t blocks = 0;
    run(state, rig, denseGroove(),
        [&]
        {
            ++blocks;
            transport.position = blocks * (jumpEveryBlock ? 3 * blockSize : blockSize);
        });
    rig.processor.setPlayHead(nullptr);
}

/** Every sound at its heaviest: six players rolling 1/32 on held notes, the pool always
    full, Impact and Swell on every beat, Drive, Crush with Crush Fade, Distance and Space on
    everything, and the reverb gate working. */
void WorstCase(benchmark::State& state)
{
    Rig rig;
    const char* sounds[] = {"odaiko", "nagado",   "okedo",  "shime",
                            "kachi",  "ensemble", "impact", "swell"};
    for (const auto* s : sounds)
    {
        const juce::String id(s);
        auto set = [&](const char* suffix, float value)
        { rig.set((id + suffix).toRawUTF8(), value); };
        set("Players", 6.0f);
        set("Roll", 3.0f);
        set("Drive", 60.0f);
        set("Crush", 50.0f);
        set("CrushFade", 500.0f);
        set("Distance", 50.0f);
        set("Space", 60.0f);
        set("Living", 100.0f);
        set("Body", 5000.0f);
    }
    rig.set("impactBody", 8000.0f);
    rig.set("reverbGate", 200.0f);

    // Held notes: the six rolling sounds roll for the whole run.
    juce::MidiBuffer held;
    for (const int note : {36, 38, 40, 41, 43, 45})
        held.addEvent(juce::MidiMessage::noteOn(1, note, 1.0f), 0);
    rig.processor.processBlock(rig.buffer, held);

    std::vector<Hit> hits;
    for (int beat = 0; beat < 8; ++beat)
    {
        hits.push_back({static_cast<double>(beat), 47, 1.0f});
        hits.push_back({beat + 0.5, 48, 1.0f});
    }
    const auto pattern = buildPattern(hits, 8.0, 120.0);
    run(state, rig, pattern);
}

BENCHMARK(Idle)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(Groove)->Unit(benchmark::kMicrosecond)->MinTime(4.0);
BENCHMARK(GrooveMetered)->Unit(benchmark::kMicrosecond)->MinTime(4.0);
BENCHMARK(GrooveOf)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(DenseGroove)->Unit(benchmark::kMicrosecond)->MinTime(4.0);
BENCHMARK(DenseGrooveOnTransport)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(4.0);
BENCHMARK(DensePairs)->Unit(benchmark::kMicrosecond)->MinTime(4.0);
BENCHMARK(WorstCase)->Unit(benchmark::kMicrosecond)->MinTime(4.0);

void isolateUserFolders()
{
    // The processor writes its factory presets under HOME; keep them out of the user's.
    char pattern[] = "/tmp/sorrelin-bench-XXXXXX";
    if (const char* made = ::mkdtemp(pattern))
    {
        ::setenv("HOME", made, 1);
        ::setenv("XDG_CONFIG_HOME", made, 1);
        ::setenv("XDG_DATA_HOME", made, 1);
    }
}

} // namespace
} // namespace sorrelin::bench

namespace sorrelin::bench
{
namespace
{

/** Engine only: n voices of one sound, started together and rendered for a while. */
void VoicesOf(benchmark::State& state)
{
    const int sound = static_cast<int>(state.range(0));
    const int skipMs = static_cast<int>(state.range(1));
    Rig rig;
    std::vector<float> l(blockSize), r(blockSize), wl(blockSize), wr(blockSize);
    EngineOutputs o;
    o.left.fill(l.data());
    o.right.fill(r.data());
    o.reverbLeft = wl.data();
    o.reverbRight = wr.data();
    double voiceSamples = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.engine->reset();
        for (int i = 0; i < 16; ++i)
            rig.engine->noteOn(sound, 0, 1.0f, true, 0.0f);
        for (int done = 0; done < skipMs * 48; done += blockSize)
            rig.engine->render(o, blockSize);
        state.ResumeTiming();
        for (int b = 0; b < 100; ++b)
        {
            voiceSamples += rig.engine->activeVoices() * blockSize;
            rig.engine->render(o, blockSize);
        }
    }
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(VoicesOf)
    ->Args({0, 0})
    ->Args({0, 400})
    ->Args({4, 0})
    ->Args({6, 0})
    ->Args({6, 500})
    ->Args({7, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sorrelin::bench

int main(int argc, char** argv)
{
    sorrelin::bench::isolateUserFolders();
    // A refused SORRELIN_SIMD would measure the widest set under another's name.
    const auto& kernels = sorrelin::engineInstructionSets();
    if (!kernels.refusal.empty())
        return 1;
    // On stderr, so that the results on stdout stay what the chosen format makes them.
    std::fprintf(stderr, "kernels: %s\n", sorrelin::nameOf(kernels.set));
    const juce::ScopedJuceInitialiser_GUI juce;
    // A fixed number of blocks, for instruction counts under callgrind.
    if (const char* blocks = std::getenv("SORRELIN_BENCH_FIXED_BLOCKS"))
    {
        benchmark::RegisterBenchmark("GrooveFixed", sorrelin::bench::Groove)
            ->Iterations(std::atoi(blocks));
        benchmark::RegisterBenchmark("DenseGrooveFixed", sorrelin::bench::DenseGroove)
            ->Iterations(std::atoi(blocks));
        benchmark::RegisterBenchmark("DensePairsFixed", sorrelin::bench::DensePairs)
            ->Iterations(std::atoi(blocks));
        benchmark::RegisterBenchmark("WorstCaseFixed", sorrelin::bench::WorstCase)
            ->Iterations(std::atoi(blocks));
        benchmark::RegisterBenchmark("IdleFixed", sorrelin::bench::Idle)
            ->Iterations(std::atoi(blocks));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
