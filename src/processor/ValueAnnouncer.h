#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace sorrelin
{

/** Tells a host every parameter's current value. JUCE's LV2 wrapper passes a value on to the host
    only when it changes while the plug-in runs, so an LV2 host would otherwise show every
    parameter at 0 after start and keep showing what it had before a state restore. The values go
    out as the processor's ordinary change notifications, from the message thread; the wrapper
    queues them for the host and sends them from its next block.

    Some hosts run the plug-in once with scratch buffers they throw away (to learn its latency)
    just after making it or restoring it, which swallows what the wrapper sends from that block.
    So every announcement is made twice: at once, and again once the plug-in has processed a few
    blocks since, which only a host that runs it for real does. */
class ValueAnnouncer
{
public:
    explicit ValueAnnouncer(juce::AudioProcessor& processor);
    /** Waits for an announcement that is under way on the message thread. */
    ~ValueAnnouncer();

    /** Queues one announcement of every value on the message thread, and another for when the
        host has run the plug-in. Any thread but the audio thread: the queueing allocates. */
    void announce();

    /** Audio thread, once per block: counts it, with no lock and no allocation. */
    void noteBlockProcessed() noexcept;

private:
    // Shared with the queued announcements, which may run after the processor has gone. Its
    // timer looks on the message thread for the blocks that make the repeat due, so the audio
    // thread only counts.
    struct Target : juce::Timer
    {
        void timerCallback() override;

        juce::CriticalSection lock;
        juce::AudioProcessor* processor = nullptr;
        std::atomic<std::uint32_t> blocksProcessed{0};
        std::atomic<std::uint32_t> blocksAtAnnouncement{0};
        static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
    };

    static void tellEveryValue(Target& target);

    std::shared_ptr<Target> target;

    JUCE_DECLARE_NON_COPYABLE(ValueAnnouncer)
};

} // namespace sorrelin
