#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr std::int64_t noteSpacing = 6000; // a hit every 125 ms of song time
// The kit's factory notes, one per sound: O-daiko, Nagado, Okedo, Shime, Kachi, Ensemble,
// Impact and Swell.
constexpr int kitNotes[] = {36, 38, 40, 41, 43, 45, 47, 48};

/** The host's transport: rolling or stopped at a song position in samples. */
class Transport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(playing);
        info.setTimeInSamples(position);
        info.setTimeInSeconds(static_cast<double>(position) / sampleRate);
        info.setPpqPosition(static_cast<double>(position) / sampleRate * 2.0);
        info.setBpm(120.0);
        return info;
    }

    bool playing = false;
    std::int64_t position = 0;
};

/** The song's notes inside one block: a hit on every multiple of the spacing, going round the
    kit, each let go half a spacing later. */
juce::MidiBuffer songNotesIn(std::int64_t blockStart, int numSamples)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = blockStart + i;
        const auto note = kitNotes[(t / noteSpacing) % 8];
        if (t % noteSpacing == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), i);
        else if (t % noteSpacing == noteSpacing / 2)
            midi.addEvent(juce::MidiMessage::noteOff(1, note), i);
    }
    return midi;
}

/** One hosted instance with a transport, as a project's track has it. */
class Track
{
public:
    Track()
        : hosted(loadVst3(sampleRate, blockSize))
    {
        if (hosted.instance == nullptr)
            return;
        plugin().setPlayHead(&transport);
        plugin().prepareToPlay(sampleRate, blockSize);
    }

    ~Track()
    {
        if (hosted.instance != nullptr)
            plugin().setPlayHead(nullptr);
    }

    bool loaded() const { return hosted.instance != nullptr; }
    juce::String error() const { return hosted.error; }
    juce::AudioPluginInstance& plugin() { return *hosted.instance; }

    /** Rolls the transport from a song position for a while, with the song's notes or none,
        and returns every output channel. */
    juce::AudioBuffer<float> playFrom(std::int64_t position, double seconds, bool withNotes = true)
    {
        transport.playing = true;
        transport.position = position;
        const auto length = static_cast<int>(seconds * sampleRate);
        juce::AudioBuffer<float> out(plugin().getTotalNumOutputChannels(), length);
        for (int done = 0; done < length; done += blockSize)
        {
            const int n = std::min(blockSize, length - done);
            auto midi = withNotes ? songNotesIn(transport.position, n) : juce::MidiBuffer();
            render(out, done, n, midi);
            transport.position += n;
        }
        transport.playing = false;
        return out;
    }

    /** With the transport stopped, one note and what follows it. */
    juce::AudioBuffer<float> hitWithoutTransport(int note, double seconds)
    {
        transport.playing = false;
        const auto length = static_cast<int>(seconds * sampleRate);
        juce::AudioBuffer<float> out(plugin().getTotalNumOutputChannels(), length);
        for (int done = 0; done < length; done += blockSize)
        {
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
            render(out, done, std::min(blockSize, length - done), midi);
        }
        return out;
    }

    /** Stopped, until every output has stayed exactly silent for a second; false if it never
        does within the tail and more. */
    bool waitForSilence()
    {
        transport.playing = false;
        juce::AudioBuffer<float> block(plugin().getTotalNumOutputChannels(), blockSize);
        int silentBlocks = 0;
        for (int i = 0; i < 30 * 48000 / blockSize; ++i)
        {
            juce::MidiBuffer none;
            plugin().processBlock(block, none);
            silentBlocks = isSilent(block) ? silentBlocks + 1 : 0;
            if (silentBlocks * blockSize >= 48000)
                return true;
        }
        return false;
    }

private:
    void render(juce::AudioBuffer<float>& out, int at, int n, juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> block(out.getNumChannels(), n);
        plugin().processBlock(block, midi);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.copyFrom(ch, at, block, ch, 0, n);
    }

    static bool isSilent(const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            if (b.findMinMax(ch, 0, b.getNumSamples()) != juce::Range<float>())
                return false;
        return true;
    }

    HostedPlugin hosted;
    Transport transport;
};

float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max(largest, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return largest;
}

float peak(const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        largest = std::max(largest, b.getMagnitude(ch, 0, b.getNumSamples()));
    return largest;
}

/** The plug-in's own state inside what JUCE's VST3 host saves: the component's stream, base64
    in the host's XML, starts with the plug-in's state block. */
std::unique_ptr<juce::XmlElement> pluginStateXml(const juce::MemoryBlock& hostState)
{
    const auto host = juce::AudioProcessor::getXmlFromBinary(hostState.getData(),
                                                             static_cast<int>(hostState.getSize()));
    if (host == nullptr || host->getChildByName("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    if (!component.fromBase64Encoding(host->getChildByName("IComponent")->getAllSubText()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary(component.getData(),
                                                  static_cast<int>(component.getSize()));
}

/** The host's saved state with the plug-in's own one replaced. */
juce::MemoryBlock withPluginStateXml(const juce::MemoryBlock& hostState,
                                     const juce::XmlElement& xml)
{
    auto host = juce::AudioProcessor::getXmlFromBinary(hostState.getData(),
                                                       static_cast<int>(hostState.getSize()));
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary(xml, component);
    auto* element = host->getChildByName("IComponent");
    element->deleteAllTextElements();
    element->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary(*host, changed);
    return changed;
}

// A passage played twice from silence, from the same song position, is the same to the sample;
// from another position, too. The hits within a pass still differ from one another: the first
// O-daiko of a pass and the one a bar later do not match.
TEST(Vst3HostTakes, TwoSecondsFromAPositionRepeatSampleForSample)
{
    Track track;
    ASSERT_TRUE(track.loaded()) << track.error();
    for (const std::int64_t from : {std::int64_t{0}, std::int64_t{123457}})
    {
        ASSERT_TRUE(track.waitForSilence());
        const auto first = track.playFrom(from, 2.0);
        ASSERT_TRUE(track.waitForSilence());
        const auto second = track.playFrom(from, 2.0);
        EXPECT_GT(peak(first), 0.05f) << "from " << from;
        EXPECT_EQ(largestDifference(first, second), 0.0f) << "from " << from;
    }

    ASSERT_TRUE(track.waitForSilence());
    const auto pass = track.playFrom(0, 2.0);
    juce::AudioBuffer<float> hit(pass.getNumChannels(), 4000);
    juce::AudioBuffer<float> laterHit(pass.getNumChannels(), 4000);
    for (int ch = 0; ch < pass.getNumChannels(); ++ch)
    {
        hit.copyFrom(ch, 0, pass, ch, 0, 4000);
        laterHit.copyFrom(ch, 0, pass, ch, 8 * static_cast<int>(noteSpacing), 4000);
    }
    EXPECT_GT(largestDifference(hit, laterHit), 0.01f);
}

float rms(const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += static_cast<double>(b.getSample(ch, i)) * b.getSample(ch, i);
    return static_cast<float>(std::sqrt(sum / (b.getNumChannels() * b.getNumSamples())));
}

// A jump while hits still ring restarts the takes without touching what sounds: the tails go on
// as they would have, but for their noise, which is other noise from the jump on.
TEST(Vst3HostTakes, AJumpWhileTailsRingDoesNotClick)
{
    Track jumping;
    ASSERT_TRUE(jumping.loaded()) << jumping.error();
    juce::MemoryBlock state;
    jumping.plugin().getStateInformation(state);
    Track rolling;
    ASSERT_TRUE(rolling.loaded()) << rolling.error();
    rolling.plugin().setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    const auto end = static_cast<std::int64_t>(0.4 * sampleRate);
    ASSERT_EQ(largestDifference(jumping.playFrom(0, 0.4), rolling.playFrom(0, 0.4)), 0.0f);
    const auto tails = rolling.playFrom(end, 0.02, false);
    const auto tailsAfterAJump = jumping.playFrom(100 * end, 0.02, false);
    juce::AudioBuffer<float> difference(tails);
    for (int ch = 0; ch < difference.getNumChannels(); ++ch)
        difference.addFrom(ch, 0, tailsAfterAJump, ch, 0, difference.getNumSamples(), -1.0f);
    ASSERT_GT(rms(tails), 0.01f);
    EXPECT_LT(rms(difference), 0.5f * rms(tails));
}

// With no transport running, played live, the same note twice gives two different hits.
TEST(Vst3HostTakes, WithoutTransportHitsDiffer)
{
    Track track;
    ASSERT_TRUE(track.loaded()) << track.error();
    for (const int note : {36, 45, 47})
    {
        ASSERT_TRUE(track.waitForSilence());
        const auto first = track.hitWithoutTransport(note, 0.5);
        ASSERT_TRUE(track.waitForSilence());
        const auto second = track.hitWithoutTransport(note, 0.5);
        EXPECT_GT(peak(first), 0.05f) << note;
        EXPECT_GT(largestDifference(first, second), 0.01f) << note;
    }
}

// The seed and the switch live in the project: a second instance restoring the first one's
// state plays the first one's takes, an instance of its own plays others, and with the switch
// off every playback differs.
TEST(Vst3HostTakes, StateCarriesTheSeedAndTheSwitch)
{
    Track original;
    ASSERT_TRUE(original.loaded()) << original.error();
    const auto played = original.playFrom(48000, 2.0);
    juce::MemoryBlock saved;
    original.plugin().getStateInformation(saved);

    Track reopened;
    ASSERT_TRUE(reopened.loaded()) << reopened.error();
    reopened.plugin().setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(largestDifference(reopened.playFrom(48000, 2.0), played), 0.0f);

    Track another;
    ASSERT_TRUE(another.loaded()) << another.error();
    EXPECT_GT(largestDifference(another.playFrom(48000, 2.0), played), 0.01f);

    const auto savedXml = pluginStateXml(saved);
    ASSERT_NE(savedXml, nullptr);
    const auto seedText = savedXml->getStringAttribute("takeSeed");
    EXPECT_TRUE(seedText.isNotEmpty() && seedText.containsOnly("0123456789")) << seedText;
    EXPECT_EQ(savedXml->getIntAttribute("sameTakes", -1), 1);

    auto switchedOff = *savedXml;
    switchedOff.setAttribute("sameTakes", 0);
    const auto offState = withPluginStateXml(saved, switchedOff);
    reopened.plugin().setStateInformation(offState.getData(), static_cast<int>(offState.getSize()));
    ASSERT_TRUE(reopened.waitForSilence());
    const auto first = reopened.playFrom(48000, 2.0);
    ASSERT_TRUE(reopened.waitForSilence());
    EXPECT_GT(largestDifference(reopened.playFrom(48000, 2.0), first), 0.01f);

    juce::MemoryBlock resaved;
    reopened.plugin().getStateInformation(resaved);
    const auto resavedXml = pluginStateXml(resaved);
    ASSERT_NE(resavedXml, nullptr);
    EXPECT_EQ(resavedXml->getIntAttribute("sameTakes", -1), 0);
    EXPECT_EQ(resavedXml->getStringAttribute("takeSeed"), seedText);
}

} // namespace
} // namespace sorrelin::test
