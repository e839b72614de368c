#include "processor/ValueAnnouncer.h"

namespace sorrelin
{

ValueAnnouncer::ValueAnnouncer(juce::AudioProcessor& processor)
    : target(std::make_shared<Target>())
{
    target->processor = &processor;
}

ValueAnnouncer::~ValueAnnouncer()
{
    const juce::ScopedLock hold(target->lock);
    target->processor = nullptr;
}

void ValueAnnouncer::announce()
{
    juce::MessageManager::callAsync(
        [t = target]
        {
            const juce::ScopedLock hold(t->lock);
            if (t->processor == nullptr)
                return;
            for (auto* parameter : t->processor->getParameters())
                parameter->sendValueChangedMessageToListeners(parameter->getValue());
        });
}

} // namespace sorrelin
