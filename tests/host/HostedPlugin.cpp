/*
 * Finds the plug-in in its built bundle and instantiates the first type found. VST3 is looked up
 * by bundle path and LV2 by URI; both then go through instantiate. A failed load comes back as a
 * null instance with a text in error.
 */
#include "host/HostedPlugin.h"

namespace sorrelin::test
{
namespace
{

HostedPlugin instantiate(juce::AudioPluginFormat& format,
                         juce::OwnedArray<juce::PluginDescription>& types, double sampleRate,
                         int blockSize)
{
    HostedPlugin hosted;
    hosted.typesFound = types.size();
    if (types.isEmpty())
    {
        hosted.error = "no plug-in types found";
        return hosted;
    }
    // Copied, because the loader's list of types is destroyed when it returns.
    hosted.description = *types[0];
    hosted.instance = format.createInstanceFromDescription(hosted.description, sampleRate,
                                                           blockSize, hosted.error);
    return hosted;
}

} // namespace

HostedPlugin loadVst3(double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, juce::File(SORRELIN_VST3_BUNDLE).getFullPathName());
    return instantiate(format, types, sampleRate, blockSize);
}

HostedPlugin loadLv2(double sampleRate, int blockSize)
{
    juce::LV2PluginFormat format;
    const auto bundleParent = juce::File(SORRELIN_LV2_BUNDLE).getParentDirectory();
    // An LV2 plug-in is identified by URI, not path, so the folder holding the bundle has to be
    // searched before the lookup below.
    format.searchPathsForPlugins(juce::FileSearchPath(bundleParent.getFullPathName()), false);
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, SORRELIN_LV2_URI);
    return instantiate(format, types, sampleRate, blockSize);
}

} // namespace sorrelin::test
