#pragma once

#include "processor/KitProcessor.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{

inline juce::File presetsFolder()
{
    return productFolder().getChildFile("Presets");
}

inline juce::MemoryBlock saveState(KitProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

inline float plainValue(KitProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue(id)->load();
}

inline void setPlain(KitProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

inline juce::MemoryBlock fileBytes(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

/** Files a safe write leaves behind when it goes wrong: there must never be any. */
inline int leftoverTemporaries()
{
    return static_cast<int>(
        productFolder().findChildFiles(juce::File::findFiles, true, ".sorrelin-*").size());
}

/** Every test starts from an empty product folder, before its processor writes the factory
    presets, so tests never see each other's files. */
class PersistenceTest : public ::testing::Test
{
protected:
    struct EmptyProductFolder
    {
        EmptyProductFolder() { productFolder().deleteRecursively(); }
    };

    EmptyProductFolder emptyFolder;
    KitProcessor processor;
};

} // namespace sorrelin::test
