/*
 * Feeds the processor scripted host transports, one per 512-sample block, and checks on which
 * blocks it restarts the engine's random generator and from which seed. restartsFor sets the play
 * head and the offline flag, clears the recording engine, plays the block and reads the recorded
 * restart back, while at() works out the seed to expect from the processor's own seed and a
 * position. Further tests check the seed function itself, the switch that turns restarts off, and
 * how seed and switch pass through the saved state.
 */
#include "processor/ProcessorFixture.h"

#include <optional>
#include <vector>

namespace sorrelin::test
{
namespace
{

/** A host transport as one block sees it; no position at all when `reported` is false. */
struct Transport
{
    bool playing = false;
    // Ignored when `reported` is false, since the play head then hands out nothing.
    std::int64_t position = 0;
    bool reported = true;
    // Reaches the processor through setNonRealtime, not through the play head.
    bool offline = false;
};

class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // An empty result is not the same as a stopped transport: the processor learns neither the
        // position nor whether the host plays.
        if (!now.reported)
            return {};
        PositionInfo info;
        info.setIsPlaying(now.playing);
        info.setTimeInSamples(now.position);
        info.setBpm(120.0);
        return info;
    }

    // Read afresh on each getPosition call, so it has to be set before the block is processed.
    Transport now;
};

class PlaybackTakesTest : public ProcessorFixture
{
protected:
    PlaybackTakesTest() { processor.setPlayHead(&playHead); }
    // playHead is destroyed before the inherited processor, which would otherwise be left holding
    // a dangling pointer.
    ~PlaybackTakesTest() override { processor.setPlayHead(nullptr); }

    /** Plays one 512-sample block per transport; for each, the seed the generator restarted
        from before the block's first render, or none. */
    std::vector<std::optional<std::int64_t>> restartsFor(const std::vector<Transport>& blocks)
    {
        std::vector<std::optional<std::int64_t>> restarts;
        for (const auto& block : blocks)
        {
            playHead.now = block;
            processor.setNonRealtime(block.offline);
            // Drops the previous block's events, so a restart found below belongs to this block
            // alone.
            engine->clear();
            process();
            const auto calls = engine->callsOf(RecordingEngine::Call::RestartRandom);
            // Only the first restart is returned, so a second one within a block has to fail here
            // or it would go unnoticed.
            EXPECT_LE(calls.size(), 1u);
            if (calls.empty())
                restarts.emplace_back();
            else
                restarts.emplace_back(static_cast<std::int64_t>(calls.front().value));
        }
        return restarts;
    }

    // Asks the processor for its seed at the time of the call, so the expected values hold
    // whatever seed this instance drew.
    std::optional<std::int64_t> at(std::int64_t position) const
    {
        return takeSeedAt(processor.takeSeed(), position);
    }

    ScriptedPlayHead playHead;
};

TEST_F(PlaybackTakesTest, RestartsWhereTheTransportStartsJumpsOrRendersOffline)
{
    const std::nullopt_t none = std::nullopt;
    struct Case
    {
        const char* what;
        std::vector<Transport> blocks;
        std::vector<std::optional<std::int64_t>> expected;
    };
    // Playing on means a position one block further: 4800, 5312, 5824 restarts once, while 512
    // followed by 96000 is a jump because 1024 was due. Blocks without a position still count as
    // time played: 2000, two silent blocks, then 3536 = 2000 + 3 * 512 is no jump. A position that
    // repeats exactly is no jump either, though 7512 was due after 7000. An offline block restarts
    // even with the transport stopped, but only the first of a run.
    const Case cases[] = {
        {"stopped", {{false, 0}, {false, 0}, {false, 4800}}, {none, none, none}},
        {"started and playing on",
         {{false, 4800}, {true, 4800}, {true, 5312}, {true, 5824}},
         {none, at(4800), none, none}},
        {"a jump while playing, as a loop makes",
         {{true, 0}, {true, 512}, {true, 96000}, {true, 96512}, {true, 0}},
         {at(0), none, at(96000), none, at(0)}},
        {"stopped and started again at the same place",
         {{true, 1000}, {true, 1512}, {false, 1000}, {true, 1000}},
         {at(1000), none, none, at(1000)}},
        {"a position only when it changes, as LV2 hosts send it",
         {{true, 2000}, {true, 0, false}, {true, 0, false}, {true, 3536}, {true, 2000}},
         {at(2000), none, none, none, at(2000)}},
        {"a host that repeats one position on every block",
         {{true, 7000}, {true, 7000}, {true, 7000}},
         {at(7000), none, none}},
        {"an offline render, stopped or playing",
         {{false, 300, true, true},
          {false, 300, true, true},
          {false, 300},
          {true, 900, true, true}},
         {at(300), none, none, at(900)}},
        {"no play head position before the transport runs",
         {{false, 0, false}, {true, 48000}},
         {none, at(48000)}},
    };
    for (const auto& c : cases)
    {
        // One processor serves all the cases, and each expected list is written as if its first
        // block had no block before it.
        processor.prepareToPlay(48000.0, 512);
        EXPECT_EQ(restartsFor(c.blocks), c.expected) << c.what;
    }
}

TEST_F(PlaybackTakesTest, PositionsAndInstancesGiveDifferentSeeds)
{
    // The first argument is the instance's seed and the second the position, so this pair differs
    // by one sample and the next by one instance seed.
    EXPECT_NE(takeSeedAt(1000, 0), takeSeedAt(1000, 1));
    EXPECT_NE(takeSeedAt(1000, 0), takeSeedAt(1001, 0));
    EXPECT_EQ(takeSeedAt(1000, 48000), takeSeedAt(1000, 48000));
    // Negative seeds and positions must also land in 0 to 2^48 - 1. Numbers of that size fit a
    // double exactly, which matters here because RecordingEngine stores the seed as one.
    for (const auto seed : {takeSeedAt(0, 0), takeSeedAt(-5, 1 << 30), takeSeedAt(1 << 20, -1)})
        EXPECT_TRUE(seed >= 0 && seed < (std::int64_t{1} << 48)) << seed;
}

TEST_F(PlaybackTakesTest, SwitchedOffEveryPlaybackVaries)
{
    processor.setSameTakes(false);
    EXPECT_FALSE(processor.sameTakes());
    // A start, a jump and an offline block, the three kinds that bring a restart while the switch
    // is on.
    const std::vector<Transport> blocks{{true, 0}, {true, 96000}, {false, 0, true, true}};
    // The parentheses build three empty optionals, one for each block.
    EXPECT_EQ(restartsFor(blocks), (std::vector<std::optional<std::int64_t>>(3)));
}

// The switch and the seed travel with the host's project; an older project's state, without
// them, leaves this instance's own seed and the switch on.
TEST_F(PlaybackTakesTest, StateKeepsTheSeedAndTheSwitch)
{
    const auto ownSeed = processor.takeSeed();
    // Off is the opposite of what a new processor starts with, so finding it off in `other` shows
    // that it came from the state.
    processor.setSameTakes(false);
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(xml, nullptr);
    // The seed is stored as decimal text on the root element, which keeps all its digits.
    EXPECT_EQ(xml->getStringAttribute("takeSeed"), juce::String(ownSeed));
    EXPECT_EQ(xml->getStringAttribute("sameTakes"), "0");

    KitProcessor other;
    ASSERT_TRUE(other.sameTakes());
    other.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(other.takeSeed(), ownSeed);
    EXPECT_FALSE(other.sameTakes());
    // Neither lingers in the parameter tree, where a preset saved next would pick it up.
    EXPECT_FALSE(other.parameters.state.hasProperty("takeSeed"));
    EXPECT_FALSE(other.parameters.state.hasProperty("sameTakes"));

    struct Case
    {
        const char* what;
        const char* attributes;
        bool sameTakes;
    };
    // A seed that is not a whole number is dropped entirely, so "12ab" does not load as 12. The
    // switch is read independently of it: the empty seed is ignored, yet the "0" beside it still
    // turns the switch off.
    const Case olderOrDamaged[] = {{"an older state", "", true},
                                   {"a damaged seed", R"( takeSeed="12ab" sameTakes="1")", true},
                                   {"an empty seed", R"( takeSeed="" sameTakes="0")", false}};
    for (const auto& c : olderOrDamaged)
    {
        KitProcessor fresh;
        const auto freshSeed = fresh.takeSeed();
        // Starts from the opposite of the expected value, so the load itself has to set the
        // switch, even when the state has no such attribute.
        fresh.setSameTakes(!c.sameTakes);
        // Each non-empty attribute string begins with a space, which separates it from presetName;
        // without it the XML would not parse and the dereference below would have nothing to point
        // at.
        const juce::String text = juce::String("<VellmarkSorrelin presetName=\"Old\"") +
                                  c.attributes + "><PARAM id=\"odaikoTune\" value=\"70\"/>" +
                                  "</VellmarkSorrelin>";
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(text), block);
        fresh.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_EQ(fresh.takeSeed(), freshSeed) << c.what;
        EXPECT_EQ(fresh.sameTakes(), c.sameTakes) << c.what;
        // Shows that the rest of the state was loaded, so an untouched seed does not merely mean
        // that the whole state was refused.
        EXPECT_EQ(fresh.presetLibrary.getCurrentName(), "Old") << c.what;
    }
}

} // namespace
} // namespace sorrelin::test
