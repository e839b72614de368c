/*
 * Loads a MIDI file into a song timed in seconds, plays it through the processor and streams the
 * sound to WAV files. loadMidiSong fills the song; renderMidiSong sets the bus layout, opens the
 * writers and lets SongPlayer produce blocks, first up to the song's end and then for the tail.
 * The player and its play head read the song's tempo map by reference and follow one sample
 * position, which moves on after each block. Times become samples through sampleAt, so events,
 * tempo changes and the song's end round alike.
 */
#include "MidiRender.h"

#include "export/OfflineRender.h"
#include "export/WavFile.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace sorrelin::render
{
namespace
{

constexpr int blockSize = 512;
constexpr double defaultBpm = 120.0;
constexpr double longestSongSeconds = 3600.0;
constexpr double silenceToStopSeconds = 0.5;
constexpr float audibleLevel = 0.0001f;

// Expects timestamps already converted to seconds. The map opens with 120 bpm at 0 s, so it is
// never empty and the stretch before the first tempo event has a tempo; an event at 0 s replaces
// that entry instead of adding one. A tempo of 0.5 s per quarter note becomes 60 / 0.5 = 120 bpm.
std::vector<TempoChange> readTempoMap(const juce::MidiFile& midi)
{
    juce::MidiMessageSequence tempoEvents;
    midi.findAllTempoEvents(tempoEvents);
    std::vector<TempoChange> map{{0.0, defaultBpm}};
    for (const auto* holder : tempoEvents)
    {
        const auto& message = holder->message;
        const double secondsPerQuarter = message.getTempoSecondsPerQuarterNote();
        // A length of zero would divide by zero below, and a time that isn't finite would break
        // the map's order.
        if (secondsPerQuarter <= 0.0 || !std::isfinite(message.getTimeStamp()))
            continue;
        const TempoChange change{std::max(0.0, message.getTimeStamp()), 60.0 / secondsPerQuarter};
        if (change.seconds <= map.back().seconds)
            map.back().bpm = change.bpm; // a later event at the same time wins
        else
            map.push_back(change);
    }
    return map;
}

// Hosts hand an instrument channel messages only; meta events stay with the file.
juce::MidiMessageSequence playableEvents(const juce::MidiFile& midi)
{
    juce::MidiMessageSequence events;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack(t))
            if (!holder->message.isMetaEvent() && std::isfinite(holder->message.getTimeStamp()))
                events.addEvent(holder->message);
    // collectEvents walks this list once from front to back, so the merged tracks must be in time
    // order.
    events.sort();
    return events;
}

// Bus 0 keeps its layout. This has to run before prepareToPlay and before the buffers are sized,
// since it changes the processor's channel count.
bool configureBuses(KitProcessor& processor, bool stems)
{
    auto layout = processor.getBusesLayout();
    for (int b = 1; b < layout.outputBuses.size(); ++b)
        layout.outputBuses.getReference(b) =
            stems ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    return processor.setBusesLayout(layout);
}

bool isAudible(const juce::AudioBuffer<float>& buffer, int channel, int sample)
{
    return std::abs(buffer.getSample(channel, sample)) > audibleLevel;
}

// Scans backwards, so the first hit is the latest audible sample in [from, to) on any channel. A
// silent range returns lastSoFar: with samples 512 to 1023 silent and lastSoFar at 300, the answer
// stays 300.
int lastAudibleSample(const juce::AudioBuffer<float>& buffer, int from, int to, int lastSoFar)
{
    for (int i = to - 1; i >= from && i > lastSoFar; --i)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (isAudible(buffer, ch, i))
                return i;
    return lastSoFar;
}

// Drives the processor block by block, exactly as a host's transport would, splitting blocks at
// tempo changes so every block sees the tempo of its own position.
class SongPlayer
{
public:
    SongPlayer(KitProcessor& p, const MidiSong& s, double sampleRate)
        : processor(p)
        , song(s)
        , playHead(s.tempoMap, sampleRate)
        , rate(sampleRate)
    {
        processor.setNonRealtime(true);
        // The engine's seed alone fixes a render, from its first sample on, as it always has.
        processor.setSameTakes(false);
        // Set before prepareToPlay, so the processor can already ask for tempo and position while
        // it prepares.
        processor.setPlayHead(&playHead);
        processor.prepareToPlay(rate, blockSize);
    }

    ~SongPlayer()
    {
        // The processor holds a plain pointer to the play head, a member that dies right after
        // this body, so the pointer is cleared first.
        processor.setPlayHead(nullptr);
        processor.releaseResources();
    }

    // A copy's destructor would take the play head away from the processor while the first player
    // still needs it.
    SongPlayer(const SongPlayer&) = delete;
    SongPlayer& operator=(const SongPlayer&) = delete;

    std::int64_t position() const { return samplePosition; }

    /** Renders up to `limit` samples, fewer when the tempo changes sooner, into the start of
        `destination` from destinationStart; returns the count rendered. */
    int renderNext(juce::AudioBuffer<float>& destination, int destinationStart, int limit)
    {
        int n = std::min(limit, blockSize);
        // The change lies strictly after the position, so a positive limit gives at least one
        // sample. At position 1000 with a limit of 512 and a change at 1200, n is 200 and the next
        // block starts on the change. A result of -1 means no change is left.
        if (const auto change = playHead.nextChangeAfter(samplePosition); change > 0)
            n = static_cast<int>(std::min<std::int64_t>(n, change - samplePosition));

        // The view shares the destination's memory, so the processor writes straight into it.
        juce::AudioBuffer<float> view(destination.getArrayOfWritePointers(),
                                      destination.getNumChannels(), destinationStart, n);
        // Events and play head are both placed by the block's start, so samplePosition may move on
        // only after processBlock.
        collectEvents(n);
        playHead.moveTo(samplePosition);
        processor.processBlock(view, midi);
        samplePosition += n;
        return n;
    }

private:
    // nextEvent is kept between calls, so an event is handed over once. An event timed before the
    // block plays at the block's first sample. At 44100 Hz an event at 0.0125 s falls on sample
    // 551: a block of samples 0 to 511 leaves it, and the block starting at 512 gets it at offset
    // 39.
    void collectEvents(int n)
    {
        midi.clear();
        const auto blockEnd = samplePosition + n;
        for (; nextEvent < song.events.getNumEvents(); ++nextEvent)
        {
            const auto& message = song.events.getEventPointer(nextEvent)->message;
            const auto at = std::max(sampleAt(message.getTimeStamp(), rate), samplePosition);
            if (at >= blockEnd)
                break;
            midi.addEvent(message, static_cast<int>(at - samplePosition));
        }
    }

    KitProcessor& processor;
    const MidiSong& song;
    TempoMapPlayHead playHead;
    double rate;
    juce::MidiBuffer midi;
    int nextEvent = 0;
    std::int64_t samplePosition = 0;
};

// Writes one stereo file per target. Writer b takes channels 2b and 2b + 1, so the buffer needs
// two channels for each target, in bus order.
class BusWriters
{
public:
    BusWriters(const std::vector<juce::File>& targets, double sampleRate)
    {
        for (const auto& target : targets)
            writers.push_back(std::make_unique<WavFileWriter>(target, sampleRate, 2));
    }

    // The constructor can't return an Outcome, so a target that couldn't be opened is reported
    // here, before any rendering starts.
    Outcome checkOpen() const
    {
        for (const auto& writer : writers)
            if (!writer->isOpen())
                return Outcome::writeFailed("couldn't write " +
                                            writer->getTarget().getFullPathName());
        return Outcome::success();
    }

    Outcome write(const juce::AudioBuffer<float>& buffer, int start, int n)
    {
        for (std::size_t b = 0; b < writers.size(); ++b)
        {
            const float* pair[] = {buffer.getReadPointer(static_cast<int>(2 * b), start),
                                   buffer.getReadPointer(static_cast<int>(2 * b + 1), start)};
            if (!writers[b]->write(pair, n))
                return Outcome::writeFailed("couldn't write " +
                                            writers[b]->getTarget().getFullPathName());
        }
        return Outcome::success();
    }

    // Stops at the first writer that fails; the ones before it in the list have already committed.
    Outcome commit()
    {
        for (auto& writer : writers)
            if (!writer->commit())
                return Outcome::writeFailed("couldn't write " +
                                            writer->getTarget().getFullPathName());
        return Outcome::success();
    }

private:
    std::vector<std::unique_ptr<WavFileWriter>> writers;
};

} // namespace

std::int64_t sampleAt(double seconds, double sampleRate)
{
    // Rounds to the nearest sample, not down: 0.0002 s at 44100 Hz is 8.82 and gives sample 9.
    return static_cast<std::int64_t>(std::llround(seconds * sampleRate));
}

Outcome loadMidiSong(const juce::File& file, MidiSong& song)
{
    const auto path = file.getFullPathName();
    // A folder fails existsAsFile too, so it is tested first to get its own message.
    if (file.isDirectory())
        return Outcome::badInput(path + " is a folder, not a MIDI file");
    if (!file.existsAsFile())
        return Outcome::badInput("can't find the MIDI file " + path);
    juce::FileInputStream input(file);
    if (!input.openedOk())
        return Outcome::badInput("can't read the MIDI file " + path);

    juce::MidiFile midi;
    int format = 0;
    if (!midi.readFrom(input, false, &format) || midi.getTimeFormat() == 0)
        return Outcome::badInput(path + " is not a Standard MIDI File");
    // Format 2 tracks are independent sequences; merging them would play them on top of each
    // other.
    if (format > 1)
        return Outcome::badInput(path + " is a format 2 MIDI file; only formats 0 and 1 play");

    // Has to come first, because the events, the tempo map and the end time below are all read as
    // seconds.
    midi.convertTimestampTicksToSeconds();
    song.events = playableEvents(midi);
    song.tempoMap = readTempoMap(midi);
    // The last timestamp counts meta events too, so an end-of-track event can put the end after
    // the last note. The song is already filled when the length check fails, so callers must look
    // at the Outcome before using it.
    song.endSeconds = std::max(0.0, midi.getLastTimestamp());
    if (!std::isfinite(song.endSeconds) || song.endSeconds > longestSongSeconds)
        return Outcome::badInput(path + " plays for longer than an hour");
    return Outcome::success();
}

// Adds up the quarter notes before each change once, so getPosition needn't walk the map. With 120
// bpm for 4 s, the second entry starts at 4 * 120 / 60 = 8 quarters. The map is held by reference
// and must outlive the play head unchanged, since both lists run parallel to it.
TempoMapPlayHead::TempoMapPlayHead(const std::vector<TempoChange>& map, double rate)
    : tempoMap(map)
    , sampleRate(rate)
{
    double quarters = 0.0;
    for (std::size_t i = 0; i < tempoMap.size(); ++i)
    {
        if (i > 0)
            quarters +=
                (tempoMap[i].seconds - tempoMap[i - 1].seconds) * tempoMap[i - 1].bpm / 60.0;
        changeSamples.push_back(sampleAt(tempoMap[i].seconds, sampleRate));
        quartersAtChange.push_back(quarters);
    }
}

// Steps back one from the first change after the sample. With changes at 0, 1000 and 2000, sample
// 1000 gives index 1. When two changes round to the same sample the later one wins. An empty map
// also gives 0, so callers test for that before indexing.
std::size_t TempoMapPlayHead::changeIndexAt(std::int64_t sample) const
{
    const auto after = std::upper_bound(changeSamples.begin(), changeSamples.end(), sample);
    return after == changeSamples.begin()
               ? 0
               : static_cast<std::size_t>(std::distance(changeSamples.begin(), after) - 1);
}

double TempoMapPlayHead::tempoAt(std::int64_t sample) const
{
    return tempoMap.empty() ? defaultBpm : tempoMap[changeIndexAt(sample)].bpm;
}

std::int64_t TempoMapPlayHead::nextChangeAfter(std::int64_t after) const
{
    const auto next = std::upper_bound(changeSamples.begin(), changeSamples.end(), after);
    return next == changeSamples.end() ? -1 : *next;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TempoMapPlayHead::getPosition() const
{
    // Song position is the quarters before the current tempo plus the time spent in it. If 90 bpm
    // follows 120 bpm at 4 s, then 6 s gives 8 + 2 * 90 / 60 = 11 quarters.
    const double seconds = static_cast<double>(position) / sampleRate;
    PositionInfo info;
    info.setTimeInSamples(position);
    info.setTimeInSeconds(seconds);
    info.setBpm(tempoAt(position));
    if (!tempoMap.empty())
    {
        const auto i = changeIndexAt(position);
        info.setPpqPosition(quartersAtChange[i] +
                            (seconds - tempoMap[i].seconds) * tempoMap[i].bpm / 60.0);
    }
    info.setIsPlaying(true);
    return info;
}

Outcome renderMidiSong(KitProcessor& processor, const MidiSong& song,
                       const MidiRenderSettings& settings, const std::vector<juce::File>& targets,
                       const std::function<void(double)>& progress, std::int64_t* renderedSamples)
{
    if (!configureBuses(processor, settings.stems))
        return Outcome::badInput("the instrument refused its output layout");
    BusWriters writers(targets, settings.sampleRate);
    if (auto opened = writers.checkOpen(); opened.failed())
        return opened;

    SongPlayer player(processor, song, settings.sampleRate);
    juce::AudioBuffer<float> block(processor.getTotalNumOutputChannels(), blockSize);

    // The song itself streams straight to the files.
    const auto songEnd = sampleAt(song.endSeconds, settings.sampleRate);
    // A song of length zero skips this loop, so the progress fraction never divides by zero.
    while (player.position() < songEnd)
    {
        const auto left = songEnd - player.position();
        const int n =
            player.renderNext(block, 0, static_cast<int>(std::min<std::int64_t>(left, blockSize)));
        if (auto written = writers.write(block, 0, n); written.failed())
            return written;
        if (progress)
            progress(static_cast<double>(player.position()) / static_cast<double>(songEnd));
    }

    // The tail is kept until it has rung out, then cut after its last audible sample.
    const auto capacity = static_cast<int>(settings.tailSeconds * settings.sampleRate);
    const auto silence = static_cast<int>(silenceToStopSeconds * settings.sampleRate);
    // At least one sample is allocated, even when no tail is wanted.
    juce::AudioBuffer<float> tail(processor.getTotalNumOutputChannels(), std::max(capacity, 1));
    int rendered = 0;
    int lastAudible = -1;
    // The second test measures the silence since the last audible sample. At 44100 Hz the limit is
    // 22050 samples, checked between blocks, so a silent tail without tempo changes stops after 44
    // blocks, at 22528. Events that fall exactly on the song's end are played in the first tail
    // block.
    while (rendered < capacity && rendered - (lastAudible + 1) < silence)
    {
        const int n = player.renderNext(tail, rendered, capacity - rendered);
        lastAudible = lastAudibleSample(tail, rendered, rendered + n, lastAudible);
        rendered += n;
    }
    const int end = audibleEnd(tail, rendered, settings.sampleRate);
    fadeOutBefore(tail, end);
    if (auto written = writers.write(tail, 0, end); written.failed())
        return written;
    // The position includes the silence that was cut off. With 441000 song samples, 22528 rendered
    // for the tail and 10000 kept, the length is 463528 - 12528 = 451000.
    if (renderedSamples != nullptr)
        *renderedSamples = player.position() - (rendered - end);
    // Committing comes last, so an early return on a failed write leaves the writers uncommitted.
    return writers.commit();
}

} // namespace sorrelin::render
