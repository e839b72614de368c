/*
 * Plays each pad's factory note on a fresh processor, once with its own output off and once with
 * it on, and finds out from the energy of each stereo bus where the sound went. setSwitch sets the
 * routing first, then busEnergy renders the note and sums the squared samples of each channel
 * pair.
 */
#include "kit/KitDescriptor.h"
#include "kit/ParameterIds.h"
#include "processor/KitProcessor.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

/** Energy of each output bus over a few blocks after one note. */
std::vector<double> busEnergy(KitProcessor& processor, int note)
{
    // Matches the block size given to prepareToPlay; 20 such blocks cover 0.2 s at 48 kHz.
    const int blockSize = 480;
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), blockSize);
    // Two channels make a bus, so 20 channels give 10 sums, with channels 0 and 1 in the first and
    // 18 and 19 in the last.
    std::vector<double> energy(static_cast<std::size_t>(buffer.getNumChannels() / 2), 0.0);
    for (int block = 0; block < 20; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, 1.0f), 10);
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                energy[static_cast<std::size_t>(ch / 2)] +=
                    static_cast<double>(buffer.getSample(ch, i)) * buffer.getSample(ch, i);
    }
    return energy;
}

void setSwitch(KitProcessor& p, ParamId id, bool on)
{
    auto* parameter = p.parameters.getParameter(id);
    // A failed assertion leaves only this helper; the calling test is marked as failed but goes
    // on.
    ASSERT_NE(parameter, nullptr);
    parameter->setValueNotifyingHost(on ? 1.0f : 0.0f);
}

TEST(ProcessorRouting, EveryFactoryNotePlaysItsSoundOnMainOrItsOwnBus)
{
    const auto& pads = getKitDescriptor().pads;
    ASSERT_EQ(pads.size(), 8u);
    for (const auto& pad : pads)
    {
        for (const bool ownOut : {false, true})
        {
            KitProcessor processor;
            processor.prepareToPlay(48000.0, 480);
            ASSERT_EQ(processor.getTotalNumOutputChannels(), 20);
            setSwitch(processor, pad.ownOutParamId, ownOut);
            // Reverb left on the main bus would put energy there while the pad plays on its own
            // bus, and the exact zero expected below would fail.
            setSwitch(processor, internId("reverbOwnOut"), true);
            // Swells land late; a short one lands inside the measured blocks.
            auto* length = processor.parameters.getParameter(internId("swellLength"));
            length->setValueNotifyingHost(0.0f);
            const auto energy = busEnergy(processor, pad.defaultNote);

            // Bus 0 is main, so the pad with index 0 owns bus 1 and the one with index 7 owns bus
            // 8.
            const auto own = static_cast<std::size_t>(pad.index + 1);
            const std::size_t expected = ownOut ? own : 0;
            EXPECT_GT(energy[expected], 1e-3) << pad.name << " own " << ownOut;
            // Stops short of bus 9, where the reverb may rightly sound.
            for (std::size_t bus = 0; bus < 9; ++bus)
            {
                if (bus != expected)
                {
                    EXPECT_EQ(energy[bus], 0.0) << pad.name << " leaks to bus " << bus;
                }
            }
        }
    }
}

} // namespace
} // namespace sorrelin::test
