#pragma once

#include "RenderSession.h"
#include "export/ExportTestHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sstream>
#include <vector>

namespace sorrelin::test
{

/** A note of a test song, placed in beats so the tempo map decides its time. */
struct SongNote
{
    double beat = 0.0;
    int note = 36;
    int channel = 1;
    double lengthInBeats = 0.25;
};

struct SongTempo
{
    double beat = 0.0;
    double bpm = 120.0;
};

inline constexpr int ticksPerQuarter = 480;

/** Writes a Standard MIDI File: format 0 puts everything in one track, format 1 the tempo map
    in the first track and the notes in a second. */
inline juce::File writeSong(const juce::File& file, int format, const std::vector<SongNote>& notes,
                            const std::vector<SongTempo>& tempi)
{
    auto ticks = [](double beat) { return beat * ticksPerQuarter; };
    juce::MidiMessageSequence tempoTrack;
    for (const auto& t : tempi)
    {
        auto message = juce::MidiMessage::tempoMetaEvent(juce::roundToInt(60.0e6 / t.bpm));
        message.setTimeStamp(ticks(t.beat));
        tempoTrack.addEvent(message);
    }
    juce::MidiMessageSequence noteTrack;
    for (const auto& n : notes)
    {
        noteTrack.addEvent(
            juce::MidiMessage::noteOn(n.channel, n.note, static_cast<juce::uint8>(100)),
            ticks(n.beat));
        noteTrack.addEvent(juce::MidiMessage::noteOff(n.channel, n.note),
                           ticks(n.beat + n.lengthInBeats));
    }
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(ticksPerQuarter);
    if (format == 0)
    {
        tempoTrack.addSequence(noteTrack, 0.0);
        tempoTrack.sort();
        midi.addTrack(tempoTrack);
    }
    else
    {
        midi.addTrack(tempoTrack);
        midi.addTrack(noteTrack);
    }
    file.deleteFile();
    juce::FileOutputStream stream(file);
    midi.writeTo(stream, format);
    return file;
}

/** Seconds at a beat, integrating the tempo map piece by piece. */
inline double secondsAtBeat(double beat, const std::vector<SongTempo>& tempi)
{
    double seconds = 0.0;
    for (std::size_t i = 0; i < tempi.size() && tempi[i].beat < beat; ++i)
    {
        const double until = i + 1 < tempi.size() ? std::min(beat, tempi[i + 1].beat) : beat;
        seconds += (until - tempi[i].beat) * 60.0 / tempi[i].bpm;
    }
    return seconds;
}

inline double tempoAtBeat(double beat, const std::vector<SongTempo>& tempi)
{
    double bpm = 120.0;
    for (const auto& t : tempi)
        if (t.beat <= beat)
            bpm = t.bpm;
    return bpm;
}

/** The renderer run in this process, its two streams captured. */
struct RendererRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline RendererRun runInProcess(const juce::StringArray& arguments, const EngineFactory& engine)
{
    std::ostringstream out;
    std::ostringstream err;
    RendererRun run;
    run.exitCode = render::runRenderer(arguments, out, err, engine);
    run.out = out.str();
    run.err = err.str();
    return run;
}

/** Sample indices where the left channel is above -80 dB. */
inline std::vector<int> soundingSamples(const juce::AudioBuffer<float>& audio, int channel = 0)
{
    std::vector<int> indices;
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs(audio.getSample(channel, i)) > 0.0001f)
            indices.push_back(i);
    return indices;
}

} // namespace sorrelin::test
