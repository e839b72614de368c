/*
 * Plays notes through the kit's real engine and checks what the level meters report and that
 * measuring leaves the audio untouched. A rig owns one prepared processor and its output buffer,
 * and each play call pushes one 512-sample block through them. Time passes only as blocks are
 * played, so a test that needs a level to fall or a ramp to settle plays silence. The main levels
 * move in any case, the levels of single sounds only between startMeteringSounds and
 * stopMeteringSounds.
 */
#include "kit/KitDescriptor.h"
#include "processor/KitProcessor.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

constexpr int blockSize = 512;
// The note and the sound index below belong together: tests play this note and read the level at
// that index, so change both or neither.
constexpr int kachiNote = 43;
constexpr int kachi = 4;

/** A processor on the kit's own engine with a fixed seed, so two of them play alike. */
struct MeteredRig
{
    explicit MeteredRig(bool meterSounds)
        : processor([](std::int64_t) { return getKitDescriptor().engineFactory(4242); })
        , buffer(processor.getTotalNumOutputChannels(), blockSize)
    {
        processor.prepareToPlay(48000.0, blockSize);
        if (meterSounds)
            processor.startMeteringSounds();
    }

    // Takes the value in the parameter's own units and converts it, since setValueNotifyingHost
    // expects 0 to 1. The id must name an existing parameter, as the pointer is used unchecked.
    void set(const char* id, float plainValue)
    {
        auto* p = processor.parameters.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plainValue));
    }

    // The MIDI comes in by value, so whatever processBlock does to the buffer leaves the caller's
    // copy intact for a second rig. The output stays in the member buffer until the next call.
    void play(juce::MidiBuffer midi = {})
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
    }

    void playSilence(double seconds)
    {
        // Rounds down to whole blocks: 4 s gives exactly 375, while 0.1 s is 9.375 blocks and
        // plays 9.
        for (int i = 0; i < static_cast<int>(seconds * 48000.0 / blockSize); ++i)
            play();
    }

    static juce::MidiBuffer note(int number, juce::uint8 velocity = 110, int position = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, number, velocity), position);
        return midi;
    }

    // Must stay declared before the buffer, whose channel count is read from the processor during
    // construction.
    KitProcessor processor;
    juce::AudioBuffer<float> buffer;
};

// The sounds rendered apart to be measured must reach every output exactly as they do when
// nothing measures them: the same sums in the same order.
TEST(LevelMeters, MeasuringTheSoundsChangesNoSample)
{
    MeteredRig plain(false), metered(true);
    for (auto* rig : {&plain, &metered})
    {
        rig->set("kachiOwnOut", 1.0f);
        rig->set("reverbOwnOut", 1.0f);
    }
    const int notes[] = {36, 38, 40, 41, 43, 45, 47, 48};
    // A hit falls every sixth block at a shifting position, and note 36 joins every fifteenth.
    // Block 18 gets both: note 41 at 666 % 512 = 154 and note 36 at 5.
    for (int block = 0; block < 120; ++block)
    {
        juce::MidiBuffer midi;
        if (block % 6 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, notes[(block / 6) % 8], (juce::uint8)100),
                          (block * 37) % blockSize);
        if (block % 15 == 3)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8)127), 5);
        plain.play(midi);
        metered.play(midi);
        // Compares bytes, not values within a tolerance, so a changed order of summing shows up
        // even in the last bit.
        for (int ch = 0; ch < plain.buffer.getNumChannels(); ++ch)
            ASSERT_EQ(std::memcmp(plain.buffer.getReadPointer(ch),
                                  metered.buffer.getReadPointer(ch), sizeof(float) * blockSize),
                      0)
                << "block " << block << ", channel " << ch;
    }
}

TEST(LevelMeters, APlayingSoundMovesItsLevelAndTheMainsAndTheyFallBack)
{
    MeteredRig rig(true);
    const auto& meters = rig.processor.levelMeters();
    rig.play(MeteredRig::note(kachiNote));
    rig.play();
    EXPECT_GT(meters.soundLevel(kachi), 0.05f);
    for (int s = 0; s < numSounds; ++s)
    {
        if (s != kachi)
        {
            // Exactly zero, not merely small: a hit on one sound must not leak into another's
            // meter.
            EXPECT_EQ(meters.soundLevel(s), 0.0f) << "sound " << s;
        }
    }
    EXPECT_GT(meters.mainLevel(0), 0.05f);
    EXPECT_GT(meters.mainLevel(1), 0.05f);

    // The Kachi's hit, its reverb and the meters' 24 dB a second fall are over in 4 s.
    rig.playSilence(4.0);
    EXPECT_LT(meters.soundLevel(kachi), 1.0e-3f);
    EXPECT_LT(meters.mainLevel(0), 1.0e-3f);
    EXPECT_EQ(meters.clipCount(), 0u);
}

TEST(LevelMeters, SoundsAreMeasuredOnlyWhileSomethingShowsThem)
{
    MeteredRig rig(false);
    const auto& meters = rig.processor.levelMeters();
    rig.play(MeteredRig::note(kachiNote));
    EXPECT_EQ(meters.soundLevel(kachi), 0.0f);
    EXPECT_GT(meters.mainLevel(0), 0.05f) << "the main level always moves";

    // Shown, hidden while a hit plays, shown again: the old level does not linger.
    rig.processor.startMeteringSounds();
    rig.play(MeteredRig::note(kachiNote));
    EXPECT_GT(meters.soundLevel(kachi), 0.05f);
    rig.processor.stopMeteringSounds();
    rig.play(MeteredRig::note(kachiNote));
    // Lets the hidden hit die away, so that the restarted meter has nothing new to measure. A
    // level merely held and falling 24 dB from 0.05 would still read about 0.003, so the exact
    // zero below requires a reset.
    rig.playSilence(1.0);
    rig.processor.startMeteringSounds();
    rig.play();
    EXPECT_EQ(meters.soundLevel(kachi), 0.0f);
}

TEST(LevelMeters, OnlyABlockThatReachesFullScaleCountsAsClipping)
{
    struct Case
    {
        float outputDecibels;
        bool clips;
    };
    for (const auto& c : {Case{-12.0f, false}, Case{6.0f, true}})
    {
        MeteredRig rig(true);
        rig.set("output", c.outputDecibels);
        rig.playSilence(0.1); // the Output ramp settles
        juce::MidiBuffer all;
        // Both cases play the same six full-velocity hits on one sample; only the Output setting,
        // 18 dB apart, decides whether full scale is reached.
        for (const int note : {36, 38, 40, 41, 45, 47})
            all.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)127), 0);
        rig.play(all);
        rig.playSilence(0.5);
        EXPECT_EQ(rig.processor.levelMeters().clipCount() > 0, c.clips)
            << c.outputDecibels << " dB";
    }
}

} // namespace
} // namespace sorrelin::test
