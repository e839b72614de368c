#pragma once

#include "Outcome.h"
#include "processor/KitProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace sorrelin::render
{

struct TempoChange
{
    double seconds = 0.0;
    double bpm = 120.0;
};

/** A Standard MIDI File made ready to play: the events of every track merged, timed in seconds
    through the file's tempo map, and that map itself. */
struct MidiSong
{
    juce::MidiMessageSequence events;
    std::vector<TempoChange> tempoMap; // sorted by time, never empty
    double endSeconds = 0.0;
};

/** Reads a format 0 or 1 file. A missing, unreadable or foreign file is bad input. */
Outcome loadMidiSong(const juce::File& file, MidiSong& song);

/** Reports the tempo of the song at the position the render has reached, as a host's transport
    would, so rolls and swells follow the file's tempo map. */
class TempoMapPlayHead final : public juce::AudioPlayHead
{
public:
    TempoMapPlayHead(const std::vector<TempoChange>& tempoMap, double sampleRate);

    void moveTo(std::int64_t sample) { position = sample; }
    juce::Optional<PositionInfo> getPosition() const override;

    /** The tempo from the sample on; a change counts from the sample its time rounds to. */
    double tempoAt(std::int64_t sample) const;
    /** The first sample after `after` at which the tempo changes, or -1 when it never does. */
    std::int64_t nextChangeAfter(std::int64_t after) const;

private:
    /** Index of the tempo in force at the sample. */
    std::size_t changeIndexAt(std::int64_t sample) const;

    const std::vector<TempoChange>& tempoMap;
    double sampleRate;
    std::vector<std::int64_t> changeSamples; // where each tempo starts
    std::vector<double> quartersAtChange;    // quarter notes played before each tempo starts
    std::int64_t position = 0;
};

struct MidiRenderSettings
{
    double sampleRate = 44100.0;
    /** One file per output bus instead of the main mix alone. */
    bool stems = false;
    /** Longest ring-out after the song's last event; stops earlier at silence. */
    double tailSeconds = 8.0;
};

/** The sample at which an event timed in seconds plays. */
std::int64_t sampleAt(double seconds, double sampleRate);

/** Plays the song through the processor as a host would and writes the main mix to targets[0],
    or with stems output bus b to targets[b]. Nothing is left at a target that failed. */
Outcome renderMidiSong(KitProcessor& processor, const MidiSong& song,
                       const MidiRenderSettings& settings, const std::vector<juce::File>& targets,
                       const std::function<void(double)>& progress,
                       std::int64_t* renderedSamples = nullptr);

} // namespace sorrelin::render
