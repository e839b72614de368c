#include "processor/KitProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace sorrelin::test
{
namespace
{

/** What the plug-in wrapper, listening to the processor, is told: the last value per index. */
struct WrapperListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        told[index] = value;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, float> told;
};

/** A processor as the given plug-in wrapper creates it. */
std::unique_ptr<KitProcessor> makeProcessorFor(juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
    auto processor = std::make_unique<KitProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

void deliverQueuedMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

juce::MemoryBlock savedState(KitProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

void expectEveryValueTold(const WrapperListener& listener, KitProcessor& processor)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ(listener.told.size(), static_cast<std::size_t>(params.size()));
    for (const auto& [index, value] : listener.told)
        EXPECT_EQ(value, params[index]->getValue()) << params[index]->getName(64);
}

// An LV2 host learns a value only when the wrapper is told of it, so an LV2 processor tells it
// every value once it is prepared and again after every restore, also the values the restore
// left as they were; both from the message thread, never from the caller's.
TEST(HostAnnouncement, Lv2ProcessorTellsEveryValueAfterPrepareAndRestore)
{
    auto processor = makeProcessorFor(juce::AudioProcessor::wrapperType_LV2);
    WrapperListener listener;
    processor->addListener(&listener);

    processor->prepareToPlay(48000.0, 512);
    EXPECT_TRUE(listener.told.empty());
    deliverQueuedMessages();
    expectEveryValueTold(listener, *processor);
    EXPECT_FLOAT_EQ(
        processor->parameters.getParameter("odaikoTune")->convertFrom0to1(listener.told.at(0)),
        58.0f);

    auto* tune = processor->parameters.getParameter("odaikoTune");
    tune->setValueNotifyingHost(tune->convertTo0to1(72.0f));
    const auto state = savedState(*processor);
    listener.told.clear();
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_TRUE(listener.told.empty());
    deliverQueuedMessages();
    expectEveryValueTold(listener, *processor);

    processor->removeListener(&listener);
}

void processBlocks(KitProcessor& processor, int count)
{
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
        processor.processBlock(buffer, midi);
}

// A host may run the plug-in once with scratch buffers it throws away, right after making it and
// after a restore, and with them what the wrapper sent. Every value is told again once the
// plug-in has processed real blocks, and not from a single throw-away block.
TEST(HostAnnouncement, Lv2ProcessorTellsEveryValueAgainOnceTheHostRunsIt)
{
    auto processor = makeProcessorFor(juce::AudioProcessor::wrapperType_LV2);
    WrapperListener listener;
    processor->addListener(&listener);
    processor->prepareToPlay(48000.0, 512);
    const auto state = savedState(*processor);

    for (const bool restore : {false, true})
    {
        if (restore)
            processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        deliverQueuedMessages();
        listener.told.clear(); // what the throw-away block took with it

        processBlocks(*processor, 1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        EXPECT_TRUE(listener.told.empty()) << "restore " << restore;

        processBlocks(*processor, 3);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        expectEveryValueTold(listener, *processor);
    }
    processor->removeListener(&listener);
}

// Told every value, a VST3 host would mark its project changed; it reads the values itself.
TEST(HostAnnouncement, OtherWrappersAreToldOnlyOfChanges)
{
    for (const auto wrapper :
         {juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone,
          juce::AudioProcessor::wrapperType_Undefined})
    {
        auto processor = makeProcessorFor(wrapper);
        WrapperListener listener;
        processor->addListener(&listener);
        processor->prepareToPlay(48000.0, 512);
        const auto state = savedState(*processor);
        processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        deliverQueuedMessages();
        EXPECT_TRUE(listener.told.empty()) << wrapper;
        processor->removeListener(&listener);
    }
}

// A host may delete the instance before the message thread gets to the announcement; the
// announcement then touches nothing of it (the AddressSanitizer run catches any use after free).
TEST(HostAnnouncement, AnnouncementQueuedForADeletedProcessorIsDropped)
{
    auto processor = makeProcessorFor(juce::AudioProcessor::wrapperType_LV2);
    processor->prepareToPlay(48000.0, 512);
    processor.reset();
    deliverQueuedMessages();
}

} // namespace
} // namespace sorrelin::test
