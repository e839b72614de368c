#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace sorrelin
{

/** Tells a host every parameter's current value. JUCE's LV2 wrapper passes a value on to the host
    only when it changes while the plug-in runs, so an LV2 host would otherwise show every
    parameter at 0 after start and keep showing what it had before a state restore. The values go
    out as the processor's ordinary change notifications, from the message thread; the wrapper
    queues them for the host and sends them from its next block. */
class ValueAnnouncer
{
public:
    explicit ValueAnnouncer(juce::AudioProcessor& processor);
    /** Waits for an announcement that is under way on the message thread. */
    ~ValueAnnouncer();

    /** Queues one announcement of every value on the message thread. Any thread but the audio
        thread: the queueing allocates. */
    void announce();

private:
    // Shared with the queued announcements, which may run after the processor has gone.
    struct Target
    {
        juce::CriticalSection lock;
        juce::AudioProcessor* processor = nullptr;
    };
    std::shared_ptr<Target> target;

    JUCE_DECLARE_NON_COPYABLE(ValueAnnouncer)
};

} // namespace sorrelin
