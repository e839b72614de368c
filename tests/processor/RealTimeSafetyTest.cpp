/*
 * Holds processBlock to making no heap allocation on the calling thread, under dense MIDI, routing
 * changes, transport jumps, metering, unusual block sizes and missing channels. Each test prepares
 * its MIDI, parameters and pad requests first and creates the AllocationCounter just before
 * processBlock, so that only that call is measured. The first test shows that the counter reacts
 * at all, without which a count of zero would prove nothing. Most of the value checks go through
 * allFinite, which also bounds the level.
 */
#include "processor/KitProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

// Takes the value in the parameter's own units and converts it to the 0 to 1 range the host
// interface expects; the id must name an existing parameter.
void setParam(KitProcessor& p, const char* id, float plainValue)
{
    auto* param = p.parameters.getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(plainValue));
}

// Builds a block's worth of mixed events; the vectors behind it allocate, so call it before the
// counter exists.
juce::MidiBuffer busyMidi(int blockLength)
{
    juce::MidiBuffer midi;
    const int notes[] = {36, 38, 40, 41, 43, 45, 47, 48, 30, 72};
    int position = 0;
    for (const int note : notes)
    {
        // The channel follows the note, within 1 to 16: note 36 goes out on channel 5 and note 48
        // on channel 1.
        midi.addEvent(juce::MidiMessage::noteOn(1 + note % 16, note, (juce::uint8)110), position);
        midi.addEvent(juce::MidiMessage::noteOff(1, note), position + 3);
        // Steps through the block and wraps at its end; the lower bound of 1 avoids a modulo by
        // zero for an empty block.
        position = (position + 37) % std::max(1, blockLength);
    }
    const juce::uint8 sysex[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    midi.addEvent(sysex, sizeof(sysex), 0);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 100), 1);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 123, 0), blockLength / 2);
    // Lies beyond the end of the block, at sample 1012 for a block of 512, so the processor also
    // meets an event it has no sample for.
    midi.addEvent(juce::MidiMessage::noteOn(2, 45, (juce::uint8)90), blockLength + 500);
    return midi;
}

bool allFinite(const juce::AudioBuffer<float>& buffer, float bound)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample(ch, i);
            // The finite check has to be there because a NaN compares false with any bound and
            // would pass the second test. A buffer without channels or samples counts as fine.
            if (!std::isfinite(x) || std::abs(x) > bound)
                return false;
        }
    return true;
}

TEST(RealTimeSafety, TheCounterSeesEveryKindOfAllocation)
{
    AllocationCounter counter;
    auto owned = std::make_unique<int>(3);
    EXPECT_EQ(counter.count() > 0, true);
    const auto afterNew = counter.count();
    juce::HeapBlock<float> block(64);                 // malloc underneath
    asm volatile("" : : "r"(block.get()) : "memory"); // keep the allocation
    // Where a sanitizer owns malloc the counter cannot see this block, so the check is left out.
    if (countsMalloc)
    {
        EXPECT_GT(counter.count(), afterNew);
    }
    juce::String grown("a");
    grown << "longer text than the small-string buffer holds";
    EXPECT_GT(counter.count(), afterNew);
}

// Every block runs with MIDI, pad presses and a Mute or routing change made just before it;
// not one allocation may happen inside processBlock, from the very first block on, whether or
// not an editor's meters measure the sounds (from block 24 on they do).
TEST(RealTimeSafety, ProcessBlockNeverAllocates)
{
    KitProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 512);

    const char* toggles[] = {"odaikoMute", "kachiOwnOut", "reverbOwnOut",
                             "impactMute", "swellOwnOut", "odaikoMute"};
    for (int block = 0; block < 48; ++block)
    {
        auto midi = busyMidi(512);
        const auto* toggle = toggles[block % 6];
        // Six blocks in a row switch the listed parameters on and the next six switch them off, so
        // each change falls in a different block.
        setParam(processor, toggle, (block / 6) % 2 == 0 ? 1.0f : 0.0f);
        // A pad pressed in block n is released in block n + 5: pad 0 is pressed in block 0 and
        // released in block 5, as (5 + 3) % 8 is 0.
        processor.requestPress(block % 8);
        processor.requestRelease((block + 3) % 8);
        // Runs before the counter is created, so whatever it sets up is not held against
        // processBlock.
        if (block == 24)
            processor.startMeteringSounds();

        AllocationCounter counter;
        processor.processBlock(buffer, midi);
        ASSERT_EQ(counter.count(), 0u) << "block " << block;
        ASSERT_TRUE(allFinite(buffer, 1.0f));
    }
}

// As the LV2 wrapper makes it, the processor also counts its blocks for the value announcer.
TEST(RealTimeSafety, Lv2ProcessorCountsItsBlocksWithoutAllocating)
{
    // A processor picks up this type while it is being constructed, so it is set just before and
    // put back straight after, or processors made later would take it too.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    KitProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 512);
    for (int block = 0; block < 8; ++block)
    {
        auto midi = busyMidi(512);
        AllocationCounter counter;
        processor.processBlock(buffer, midi);
        ASSERT_EQ(counter.count(), 0u) << "block " << block;
    }
}

/** A transport that starts, plays on, jumps and stops by turns, as a host's loop and locates do. */
class JumpingPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (block % 5 == 4)
            return {}; // LV2 hosts leave the position out of most blocks
        PositionInfo info;
        info.setIsPlaying(block % 7 != 6);
        // Every third block leaps: block 3 reports 144000 and block 5 reports 2560, so both
        // forward and backward jumps occur.
        info.setTimeInSamples(block % 3 == 0 ? 48000 * block : 512 * block);
        info.setBpm(96.0);
        return info;
    }

    // Set by the test before each block; the reported transport depends on nothing else.
    int block = 0;
};

// Blocks that restart the live engine's generator, with the transport starting, jumping and
// an offline render beginning, allocate nothing either.
TEST(RealTimeSafety, RestartingTheTakesNeverAllocates)
{
    KitProcessor processor;
    JumpingPlayHead playHead;
    processor.setPlayHead(&playHead);
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 512);
    for (int block = 0; block < 48; ++block)
    {
        playHead.block = block;
        // Alternates six live blocks with five offline ones: blocks 0 to 5 are live, 6 to 10
        // offline.
        processor.setNonRealtime(block % 11 > 5);
        auto midi = busyMidi(512);
        processor.requestPress(block % 8);

        AllocationCounter counter;
        processor.processBlock(buffer, midi);
        ASSERT_EQ(counter.count(), 0u) << "block " << block;
        ASSERT_TRUE(allFinite(buffer, 1.0f));
    }
    // The play head was declared after the processor and is destroyed first, so it is detached
    // while both still exist.
    processor.setPlayHead(nullptr);
}

// Without prepareToPlay the processor has been told neither a sample rate nor a block size, yet it
// must still return bounded output and allocate nothing, metered or not.
TEST(RealTimeSafety, ProcessBlockBeforePrepareToPlay)
{
    for (const bool metered : {false, true})
    {
        KitProcessor processor;
        if (metered)
            processor.startMeteringSounds();
        juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 2000);
        auto midi = busyMidi(2000);
        AllocationCounter counter;
        processor.processBlock(buffer, midi);
        EXPECT_EQ(counter.count(), 0u) << (metered ? "metered" : "");
        EXPECT_TRUE(allFinite(buffer, 1.0f));
    }
}

TEST(RealTimeSafety, AnySampleRateAndBlockSize)
{
    const double rates[] = {22050, 44100, 48000, 88200, 96000, 176400, 192000};
    const int sizes[] = {0, 1, 7, 255, 256, 257, 8192, 20000};
    for (const double rate : rates)
    {
        KitProcessor processor;
        processor.prepareToPlay(rate, 512);
        // Longer blocks than the host announced are metered in pieces.
        processor.startMeteringSounds();
        // One processor takes all the sizes in turn after announcing 512, so empty, single-sample
        // and far longer blocks follow each other with earlier sounds still in its state.
        for (const int size : sizes)
        {
            juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), size);
            auto midi = busyMidi(size);
            processor.requestPress(size % 8);
            AllocationCounter counter;
            processor.processBlock(buffer, midi);
            EXPECT_EQ(counter.count(), 0u) << rate << " Hz, " << size << " samples";
            EXPECT_TRUE(allFinite(buffer, 1.0f)) << rate << " Hz, " << size << " samples";
        }
    }
}

TEST(RealTimeSafety, FewerChannelsThanMainStillPlaysSafely)
{
    KitProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    // With no channels allFinite has nothing to look at, so that pass checks only that the call
    // returns and allocates nothing. The 1000 samples also exceed the 512 announced.
    for (const int channels : {0, 1})
    {
        juce::AudioBuffer<float> buffer(channels, 1000);
        auto midi = busyMidi(1000);
        AllocationCounter counter;
        processor.processBlock(buffer, midi);
        EXPECT_EQ(counter.count(), 0u);
        EXPECT_TRUE(allFinite(buffer, 1.0f));
    }
}

} // namespace
} // namespace sorrelin::test
