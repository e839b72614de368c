/*
 * Maps preset names to files below the user's application-data folder and carries parameter values
 * between those files and the processor. A name is a path relative to the Presets folder, with "/"
 * between levels and no extension. Loading, saving and resetting all end by setting the current
 * name and then taking the processor's values as the reference that isEdited compares against.
 * When the name is changed on its own, isEdited rebuilds the reference from the named preset,
 * through the same reading steps as a load.
 */
#include "presets/PresetLibrary.h"

#include "presets/FolderChild.h"
#include "presets/GuardedXml.h"
#include "presets/SafeFileWriter.h"
#include "presets/SoundSetting.h"
#include "presets/StateTree.h"

#include <algorithm>
#include <filesystem>

namespace sorrelin
{
namespace
{

// AudioProcessorValueTreeState gives its parameter children these two property names, so they must
// be spelt the same to find a parameter in a saved tree.
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};
const juce::Identifier factoryVersionProperty{"factoryVersion"};
const juce::Identifier notesType{"NOTES"};
constexpr auto makerFolderName = "Pelloran";
constexpr auto factoryFolderName = "Factory";

bool makeFolder(const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    // Not juce::File::createDirectory: when another instance (a host scanning plug-ins, the
    // command-line renderer) makes one of the folders on the way a moment earlier, it fails
    // and gives up on the rest. The standard library takes a folder that is already there.
    std::error_code error;
    std::filesystem::create_directories(folder.getFullPathName().toStdString(), error);
    // The error code keeps the call from throwing and isn't read: what counts is that the folder
    // is there, whoever made it.
    return folder.isDirectory();
}

// Upper-case forms code point by code point; equal texts fall back to exact order, so that
// two files differing only in case always list the same way.
bool listsBefore(const juce::String& a, const juce::String& b)
{
    if (const int c = a.compareIgnoreCase(b); c != 0)
        return c < 0;
    return a.compare(b) < 0;
}

} // namespace

// The root type is taken once, here, and passed along for each preset read later, so the state
// must already have its type when the library is made.
PresetLibrary::PresetLibrary(juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& s,
                             juce::String product, juce::String ext)
    : processor(p)
    , state(s)
    , productName(std::move(product))
    , extension(std::move(ext))
    , stateType(s.state.getType())
{
}

// Makes the folders if they are missing, so even listing the presets can write to the disk. An
// invalid File means they could not be had, and callers must test for it.
juce::File PresetLibrary::productFolder() const
{
    const auto appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    // An unresolvable home would otherwise put the folders at the file-system root.
    if (appData == juce::File() || appData.isRoot())
        return {};
    const auto folder = appData.getChildFile(makerFolderName).getChildFile(productName);
    if (!makeFolder(folder) || !makeFolder(folder.getChildFile("Presets")))
        return {};
    return folder;
}

juce::File PresetLibrary::presetFolder() const
{
    const auto product = productFolder();
    return product == juce::File() ? juce::File() : product.getChildFile("Presets");
}

// Checks level by level: "Kits/Deep" passes, while "", "/Deep", "Kits//Deep" and "Kits/" fail on
// an empty level and "../Deep" on its first one. Dots inside a longer level, as in "Deep.v2", are
// allowed.
bool PresetLibrary::isSafePresetName(const juce::String& name)
{
    if (name.containsChar('\\'))
        return false;
    for (int start = 0;;)
    {
        const int slash = name.indexOfChar(start, '/');
        const auto level = name.substring(start, slash < 0 ? name.length() : slash);
        if (level.isEmpty() || level == "." || level == "..")
            return false;
        if (slash < 0)
            return true;
        // After a trailing slash this is the end of the text, so the next round finds an empty
        // level and refuses the name.
        start = slash + 1;
    }
}

juce::File PresetLibrary::presetFile(const juce::String& name) const
{
    const auto folder = presetFolder();
    if (folder == juce::File() || !isSafePresetName(name))
        return {};
    // The extension is appended as text rather than set on the File, so a dot in the name
    // survives: "Deep.v2" keeps its ".v2".
    return fileInsideFolder(folder, name + extension);
}

juce::StringArray PresetLibrary::listPresets() const
{
    const auto folder = presetFolder();
    if (folder == juce::File())
        return {};
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*" + extension,
                                                  juce::File::FollowSymlinks::noCycles))
    {
        // Relative paths use the platform's separator, while names use "/" everywhere.
        const auto parent =
            file.getParentDirectory().getRelativePathFrom(folder).replaceCharacter('\\', '/');
        const auto stem = file.getFileNameWithoutExtension();
        // A file directly in the preset folder has "." as its relative parent, and its name is
        // then the stem alone.
        const auto name = (parent.isEmpty() || parent == ".") ? stem : parent + "/" + stem;
        // Only names that loadPreset accepts, so every listed entry can be loaded.
        if (isSafePresetName(name))
            names.add(name);
    }
    // The menu's runs of folders and the steps of nextPreset and previousPreset all follow this
    // order.
    std::sort(names.begin(), names.end(), listsBefore);
    return names;
}

// Derived from the presets, so a folder without one is left out. "Kits/Deep/A" adds "Kits/Deep",
// but "Kits" appears only if a preset lies directly in it.
juce::StringArray PresetLibrary::listFolders() const
{
    juce::StringArray folders;
    for (const auto& name : listPresets())
        if (const int slash = name.lastIndexOfChar('/'); slash >= 0)
            folders.addIfNotAlreadyThere(name.substring(0, slash));
    std::sort(folders.begin(), folders.end(), listsBefore);
    return folders;
}

juce::ValueTree PresetLibrary::readPresetTree(const juce::String& name) const
{
    const auto file = presetFile(name);
    if (file == juce::File() || !file.existsAsFile())
        return {};
    const auto xml = parseGuardedXmlFile(file);
    if (xml == nullptr)
        return {};
    auto tree = treeWithType(*xml, stateType);
    if (!tree.isValid())
        return {};

    // A preset never carries the note map, and a broken number never reaches the engine.
    removeChildrenOfType(tree, notesType);
    dropUnusableValues(tree, UnusableValue::keepCurrent);
    addMissingParameters(tree, processor);
    return tree;
}

bool PresetLibrary::loadPreset(const juce::String& name)
{
    // Read in full before the state is replaced, so a preset that can't be read leaves the current
    // name and the reference as they were.
    const auto tree = readPresetTree(name);
    if (!tree.isValid())
        return false;
    state.replaceState(tree);
    setCurrentName(name);
    // Has to follow replaceState, because it reads the values back from the processor.
    takeCurrentValuesAsReference(name);
    return true;
}

bool PresetLibrary::savePreset(const juce::String& name)
{
    const auto file = presetFile(name);
    // Makes the folders in the name as well, which is how a new one typed in the save dialog comes
    // to exist.
    if (file == juce::File() || !makeFolder(file.getParentDirectory()))
        return false;
    const auto xml = state.copyState().createXml();
    if (xml == nullptr || !writeXmlFileSafely(file, *xml))
        return false;
    // Reached only once the file is written, so a failed save keeps the old name and its edited
    // mark.
    setCurrentName(name);
    takeCurrentValuesAsReference(name);
    return true;
}

bool PresetLibrary::deletePreset(const juce::String& name)
{
    const auto file = presetFile(name);
    return file != juce::File() && file.existsAsFile() && file.deleteFile();
}

void PresetLibrary::resetToInit()
{
    // Goes through the host-notifying call so that the host's view of each parameter follows.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue());
    setCurrentName(initPresetName);
    takeCurrentValuesAsReference(initPresetName);
}

void PresetLibrary::nextPreset()
{
    const auto names = listPresets();
    if (names.isEmpty())
        return;
    const int index = names.indexOf(getCurrentName());
    // A current name that isn't listed, such as Init, starts at the first preset. With 5 presets,
    // index 4 gives (4 + 1) % 5 = 0 and wraps round.
    loadPreset(names[index < 0 ? 0 : (index + 1) % names.size()]);
}

void PresetLibrary::previousPreset()
{
    const auto names = listPresets();
    if (names.isEmpty())
        return;
    const int index = names.indexOf(getCurrentName());
    // Index 0 and the -1 of an unlisted name both lead to the last preset.
    loadPreset(names[index > 0 ? index - 1 : names.size() - 1]);
}

// Starts from a copy of the live state to get its structure, then overwrites the values in the
// copy. getDefaultValue is normalised while the tree holds the parameter's own units, so 0.5 on a
// linear range of 0 to 200 is stored as 100.
juce::ValueTree PresetLibrary::defaultStateTree() const
{
    auto base = state.copyState();
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            auto child = base.getChildWithProperty(idProperty, ranged->paramID);
            if (child.isValid())
                child.setProperty(valueProperty, ranged->convertFrom0to1(ranged->getDefaultValue()),
                                  nullptr);
        }
    return base;
}

// A file that can't be parsed counts as out of date and gets rewritten. A higher version counts as
// current, so a file of version 3 is kept when version 2 is asked for.
bool PresetLibrary::isCurrentFactoryFile(const juce::File& file, int version) const
{
    if (!file.existsAsFile())
        return false;
    const auto xml = parseGuardedXmlFile(file);
    return xml != nullptr &&
           saturatedInt(xml->getStringAttribute(factoryVersionProperty.toString())) >= version;
}

void PresetLibrary::writeFactoryPresets(const std::vector<FactoryPreset>& table, int version)
{
    // Noted before anything touches the disk, so isFactoryPreset knows the names even if the
    // folder can't be made.
    for (const auto& preset : table)
        factoryNames.addIfNotAlreadyThere(factoryPresetName(preset.name));
    const auto folder = presetFolder();
    if (folder == juce::File())
        return;
    const auto factoryFolder = folder.getChildFile(factoryFolderName);
    if (!makeFolder(factoryFolder))
        return;

    const auto base = defaultStateTree();
    for (const auto& preset : table)
    {
        const auto file = factoryFolder.getChildFile(preset.name + extension);
        if (isCurrentFactoryFile(file, version))
            continue;
        // ValueTree copies share their data, so without createCopy the values of one preset would
        // carry over into the next.
        auto tree = base.createCopy();
        for (const auto& value : preset.values)
        {
            auto child = tree.getChildWithProperty(idProperty, value.parameterId);
            // An id that the state doesn't have is skipped, and the rest of the preset is still
            // written.
            if (child.isValid())
                child.setProperty(valueProperty, value.value, nullptr);
        }
        // Set on the root, where isCurrentFactoryFile looks for it at the next start.
        tree.setProperty(factoryVersionProperty, version, nullptr);
        if (const auto xml = tree.createXml())
            writeXmlFileSafely(file, *xml);
    }
}

juce::String PresetLibrary::factoryPresetName(const juce::String& tableName)
{
    return juce::String(factoryFolderName) + "/" + tableName;
}

juce::String PresetLibrary::getCurrentName() const
{
    const std::scoped_lock lock(nameLock);
    return currentName;
}

void PresetLibrary::setCurrentName(const juce::String& name)
{
    const std::scoped_lock lock(nameLock);
    currentName = name;
}

// Knows the names only after writeFactoryPresets has run; before that the answer is false.
bool PresetLibrary::isFactoryPreset(const juce::String& name) const
{
    return factoryNames.contains(name);
}

bool PresetLibrary::isEdited()
{
    // Read once, so the name compared and the name stored below are the same even if another
    // thread sets a new one in between.
    const auto name = getCurrentName();
    if (!hasReference || name != referenceName)
    {
        // Reads the preset's file, but only when the name has changed without a load or save. An
        // unreadable preset leaves an empty list, and hasReference stops it from being read again
        // on each call.
        referenceValues = valuesOfPreset(name);
        referenceName = name;
        hasReference = true;
    }
    const auto& parameters = processor.getParameters();
    // Also the way out for an empty reference: with nothing to compare against, the preset counts
    // as unedited.
    if (referenceValues.size() != static_cast<std::size_t>(parameters.size()))
        return false;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const float value = parameters[i]->getValue();
        const float reference = referenceValues[static_cast<std::size_t>(i)];
        // The exact comparison comes first as a cheap way past untouched parameters;
        // differsAudibly decides about the rest.
        if (value != reference && differsAudibly(*parameters[i], value, reference))
            return true;
    }
    return false;
}

// Gives normalised values in the processor's parameter order, since isEdited matches them by
// index. One parameter without a value therefore empties the whole result rather than shifting
// those after it.
std::vector<float> PresetLibrary::valuesOfPreset(const juce::String& name) const
{
    std::vector<float> values;
    const auto& parameters = processor.getParameters();
    if (name == initPresetName)
    {
        for (const auto* parameter : parameters)
            values.push_back(parameter->getDefaultValue());
        return values;
    }
    const auto tree = readPresetTree(name);
    if (!tree.isValid())
        return {};
    // The tree names every parameter: loading fills in those the file leaves out.
    for (const auto* parameter : parameters)
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            return {};
        const auto child = tree.getChildWithProperty(idProperty, ranged->paramID);
        if (!child.hasProperty(valueProperty))
            return {};
        // The tree holds the parameter's own units: 50 on a linear range of 0 to 200 becomes 0.25.
        values.push_back(ranged->convertTo0to1(static_cast<float>(child[valueProperty])));
    }
    return values;
}

void PresetLibrary::takeCurrentValuesAsReference(const juce::String& name)
{
    referenceValues.clear();
    // Takes what the processor holds now, not what the file says, so rounding on the way in
    // doesn't count as an edit.
    for (const auto* parameter : processor.getParameters())
        referenceValues.push_back(parameter->getValue());
    referenceName = name;
    hasReference = true;
}

} // namespace sorrelin
