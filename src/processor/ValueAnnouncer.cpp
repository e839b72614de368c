#include "processor/ValueAnnouncer.h"

namespace sorrelin
{
namespace
{

// A host's throw-away runs are one block each; more than that since an announcement means it
// is running the plug-in for real.
constexpr std::uint32_t blocksOfARunningHost = 3;
constexpr int checkIntervalMs = 50;

} // namespace

ValueAnnouncer::ValueAnnouncer(juce::AudioProcessor& processor)
    : target(std::make_shared<Target>())
{
    target->processor = &processor;
}

ValueAnnouncer::~ValueAnnouncer()
{
    {
        const juce::ScopedLock hold(target->lock);
        target->processor = nullptr;
    }
    target->stopTimer();
    // The host may delete the processor on any thread; the timer goes on the message thread,
    // after any callback of it that is running there now.
    juce::MessageManager::callAsync([t = std::move(target)] {});
}

void ValueAnnouncer::noteBlockProcessed() noexcept
{
    target->blocksProcessed.fetch_add(1, std::memory_order_relaxed);
}

void ValueAnnouncer::announce()
{
    juce::MessageManager::callAsync([t = target] { tellEveryValue(*t); });
    target->blocksAtAnnouncement.store(target->blocksProcessed.load(std::memory_order_relaxed));
    target->startTimer(checkIntervalMs);
}

void ValueAnnouncer::tellEveryValue(Target& t)
{
    const juce::ScopedLock hold(t.lock);
    if (t.processor == nullptr)
        return;
    for (auto* parameter : t.processor->getParameters())
        parameter->sendValueChangedMessageToListeners(parameter->getValue());
}

void ValueAnnouncer::Target::timerCallback()
{
    const auto blocks = blocksProcessed.load(std::memory_order_relaxed);
    if (blocks - blocksAtAnnouncement.load() < blocksOfARunningHost)
        return;
    stopTimer();
    tellEveryValue(*this);
}

} // namespace sorrelin
