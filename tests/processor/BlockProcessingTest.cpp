/*
 * Runs the processor block by block against an engine that records its calls, then checks which
 * calls arrived, in what order and at which sample. A test sets up MIDI, pad requests, parameters
 * or a play head, calls process, and reads the recorded calls back by kind. The record keeps
 * growing over several blocks, so a test clears it before a phase whose calls it counts afresh.
 * One test runs no block and pins the fixed answers the processor gives a host.
 */
#include "processor/ProcessorFixture.h"

namespace sorrelin::test
{
namespace
{

using Call = RecordingEngine::Call;

class BlockProcessingTest : public ProcessorFixture
{
};

TEST_F(BlockProcessingTest, EventsLandOnTheirSampleAndRendersCoverTheBlock)
{
    auto midi = notes({{juce::MidiMessage::noteOn(1, 36, (juce::uint8)100), 0},
                       {juce::MidiMessage::noteOn(1, 38, (juce::uint8)100), 100},
                       {juce::MidiMessage::noteOn(1, 40, (juce::uint8)100), 100},
                       {juce::MidiMessage::noteOff(1, 38), 301},
                       {juce::MidiMessage::noteOn(1, 41, (juce::uint8)100), 5000}});
    process(midi, 512);

    const auto ons = engine->callsOf(Call::NoteOn);
    // The size is asserted, not just expected, because the indexing below would run past the end
    // of a shorter list.
    ASSERT_EQ(ons.size(), 4u);
    EXPECT_EQ(ons[0].sample, 0);
    EXPECT_EQ(ons[1].sample, 100);
    EXPECT_EQ(ons[2].sample, 100);
    EXPECT_EQ(ons[3].sample, 512); // stamped past the end: played at the block end
    const auto stops = engine->callsOf(Call::StopRoll);
    ASSERT_EQ(stops.size(), 1u);
    // The note-off for 38 arrives as a stop for sound 1: the engine is addressed by sound index,
    // not by note number.
    EXPECT_EQ(stops[0].sound, 1);
    EXPECT_EQ(stops[0].sample, 301);

    // Renders must fill the block without gaps, and none may be empty. The two notes at 100 share
    // one split and the note played at 512 adds none, which leaves 100 + 201 + 211 = 512 samples
    // in three calls.
    int total = 0;
    for (const auto& r : engine->callsOf(Call::Render))
    {
        EXPECT_GT(r.numSamples, 0);
        total += r.numSamples;
    }
    EXPECT_EQ(total, 512);
    EXPECT_EQ(engine->callsOf(Call::Render).size(), 3u); // 0-100, 100-301, 301-512
}

TEST_F(BlockProcessingTest, HostContractAnswers)
{
    EXPECT_EQ(processor.getName(), "Vellmark Sorrelin");
    // Init and the eight factory presets; validators refuse unnamed programs.
    EXPECT_EQ(processor.getNumPrograms(), 9);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        EXPECT_TRUE(processor.getProgramName(i).isNotEmpty()) << i;
    EXPECT_EQ(processor.getProgramName(0), "Init");
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_EQ(processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 20);
    EXPECT_EQ(processor.getParameters().size(), 172);
}

TEST_F(BlockProcessingTest, EveryBlockStartsWithParametersAndTempo)
{
    process(64);
    ASSERT_GE(engine->events.size(), 3u);
    // Parameters and tempo have to reach the engine before the first render, or the start of the
    // block would sound with the values of the block before.
    EXPECT_EQ(engine->events[0].call, Call::SetParameters);
    EXPECT_EQ(engine->events[1].call, Call::SetTempo);
    EXPECT_DOUBLE_EQ(engine->events[1].value, 120.0); // no play head
    EXPECT_EQ(engine->events[2].call, Call::Render);
}

TEST_F(BlockProcessingTest, MuteChokesOnceAndSilencesMidiButNotPads)
{
    // Two blocks run with the mute held on. The single choke shows that the change to muted
    // triggers it, not the muted state, which would choke again in the second block.
    setParam("okedoMute", 1);
    process();
    process();
    const auto chokes = engine->callsOf(Call::Choke);
    ASSERT_EQ(chokes.size(), 1u);
    EXPECT_EQ(chokes[0].sound, 2);
    EXPECT_EQ(chokes[0].sample, 0);

    engine->clear();
    // With the sound still muted, the pad press gets through while the MIDI note-on at sample 10
    // is dropped. The note-off at 20 is still passed on as the one StopRoll, so a roll begun
    // before the mute can end.
    processor.requestPress(2);
    auto midi = notes({{juce::MidiMessage::noteOn(1, 40, (juce::uint8)100), 10},
                       {juce::MidiMessage::noteOff(1, 40), 20}});
    process(midi);
    const auto ons = engine->callsOf(Call::NoteOn);
    ASSERT_EQ(ons.size(), 1u); // only the pad press
    EXPECT_EQ(ons[0].sound, 2);
    EXPECT_FLOAT_EQ(ons[0].velocity, 0.9f);
    EXPECT_EQ(ons[0].sample, 0);
    ASSERT_EQ(engine->callsOf(Call::StopRoll).size(), 1u);

    // The block run while unmuted lets the processor take in the change, so the next mute counts
    // as a new one. The record is cleared just before the last block, so only that block's choke
    // is counted.
    setParam("okedoMute", 0);
    process();
    setParam("okedoMute", 1);
    engine->clear();
    process();
    EXPECT_EQ(engine->callsOf(Call::Choke).size(), 1u);
}

TEST_F(BlockProcessingTest, PadPressesAndReleasesAreTakenOnce)
{
    // Pad 7 is pressed and released before any block runs, and both requests must survive: one
    // NoteOn and one StopRoll. The second process call finds nothing left to take, so the counts
    // stay the same. Index 12 lies outside the sounds 0 to 7 and is dropped.
    processor.requestPress(0);
    processor.requestPress(7);
    processor.requestRelease(7);
    processor.requestPress(12); // not a sound
    process();
    process();
    const auto ons = engine->callsOf(Call::NoteOn);
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_EQ(ons[0].sound, 0);
    EXPECT_EQ(ons[1].sound, 7);
    EXPECT_EQ(ons[1].variant, 0);
    EXPECT_TRUE(ons[1].living);
    EXPECT_EQ(engine->callsOf(Call::StopRoll).size(), 1u);
    EXPECT_EQ(processor.triggerCount(7), 1u);
}

TEST_F(BlockProcessingTest, AllNotesAndAllSoundOffEndEveryRoll)
{
    // Channel 5 shows that the two controllers work on a channel other than the 1 used for the
    // notes here. Controller 121 one sample later must add no stops to the eight.
    for (const int controller : {120, 123})
    {
        engine->clear();
        auto midi = notes({{juce::MidiMessage::controllerEvent(5, controller, 0), 64},
                           {juce::MidiMessage::controllerEvent(5, 121, 0), 65}});
        process(midi);
        const auto stops = engine->callsOf(Call::StopRoll);
        ASSERT_EQ(stops.size(), 8u) << controller;
        for (int s = 0; s < 8; ++s)
        {
            EXPECT_EQ(stops[static_cast<std::size_t>(s)].sound, s);
            // The remainder gives the position within 512 samples, so 64 and 576 both pass if
            // recorded positions run on from the first pass to the second.
            EXPECT_EQ(stops[static_cast<std::size_t>(s)].sample % 512, 64);
        }
        EXPECT_TRUE(engine->callsOf(Call::Choke).empty());
    }
}

TEST_F(BlockProcessingTest, IgnoresEverythingButNotesAndTheTwoControllers)
{
    juce::MidiBuffer midi;
    const juce::uint8 sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x90, 0x24, 0x7F, 0xF7};
    midi.addEvent(sysex, sizeof(sysex), 1);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 2);
    midi.addEvent(juce::MidiMessage::aftertouchChange(1, 36, 100), 3);
    midi.addEvent(juce::MidiMessage::channelPressureChange(1, 100), 4);
    midi.addEvent(juce::MidiMessage::programChange(1, 3), 5);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 6);
    midi.addEvent(juce::MidiMessage::midiClock(), 7);
    const juce::uint8 runningStatus[] = {0x24, 0x7F};
    midi.addEvent(runningStatus, 2, 8);
    process(midi);
    EXPECT_TRUE(engine->callsOf(Call::NoteOn).empty());
    EXPECT_TRUE(engine->callsOf(Call::StopRoll).empty());
    // Ignored events must not split the block either, so a single render covers it all.
    EXPECT_EQ(engine->callsOf(Call::Render).size(), 1u);
}

// Play head that reports a position with or without a tempo. An empty bpm still yields a valid
// position, which is a different case from having no play head at all.
class TempoHead : public juce::AudioPlayHead
{
public:
    explicit TempoHead(std::optional<double> b)
        : bpm(b)
    {
    }
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm(*bpm);
        return info;
    }
    std::optional<double> bpm;
};

TEST_F(BlockProcessingTest, TempoComesFromTheHostWhenAboveTwenty)
{
    // In order: offline renders keep the last tempo the host reported, 120 before any.
    const std::tuple<std::optional<double>, double, double> cases[] = {{std::nullopt, 120.0, 120.0},
                                                                       {140.0, 140.0, 140.0},
                                                                       {20.0, 120.0, 140.0},
                                                                       {20.5, 20.5, 20.5},
                                                                       {0.0, 120.0, 20.5}};
    // The rows build on each other through the remembered tempo. At 20.0, which is not above the
    // limit, the block plays at 120 while 140 from the row before stays remembered; 20.5 is
    // accepted and is still remembered when the host then reports 0.
    for (const auto& [reported, expected, remembered] : cases)
    {
        TempoHead head(reported);
        processor.setPlayHead(&head);
        engine->clear();
        process(32);
        const auto tempos = engine->callsOf(Call::SetTempo);
        ASSERT_EQ(tempos.size(), 1u);
        EXPECT_DOUBLE_EQ(tempos[0].value, expected);
        EXPECT_DOUBLE_EQ(processor.lastHostTempo(), remembered);
        // The head lives for one pass only, so the processor has to drop its pointer before the
        // head is destroyed.
        processor.setPlayHead(nullptr);
    }
}

} // namespace
} // namespace sorrelin::test
