#include "processor/KitProcessor.h"

#include "presets/StateTree.h"
#include "processor/NotesFile.h"
#include "processor/StateBlock.h"

namespace sorrelin
{
namespace
{

const juce::Identifier presetNameProperty{"presetName"};
const juce::Identifier notesType{"NOTES"};
// The window's size with the project; a build that does not know it leaves it alone.
const juce::Identifier editorScaleProperty{"editorScale"};

} // namespace

void KitProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    auto tree = parameters.copyState();
    tree.setProperty(presetNameProperty, presetLibrary.getCurrentName(), nullptr);
    if (const float scale = getEditorScale(); scale > 0.0f)
        tree.setProperty(editorScaleProperty, scale, nullptr);
    tree.appendChild(notesToTree(), nullptr);
    if (const auto xml = tree.createXml())
        copyXmlToBinary(*xml, destination);
}

void KitProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = unwrapStateBlock(data, sizeInBytes);
    if (xml == nullptr)
        return;
    // Named from the descriptor, not read from the tree a concurrent restore may be replacing.
    auto tree = treeWithType(*xml, juce::Identifier(descriptor->productName.removeCharacters(" ")));
    if (!tree.isValid())
        return;

    // Everything is checked and taken apart before anything changes, so a restore is whole.
    const auto name = tree.getProperty(presetNameProperty, "Init").toString();
    const auto notes = tree.getChildWithName(notesType).createCopy();
    removeChildrenOfType(tree, notesType);
    const auto scale =
        static_cast<float>(static_cast<double>(tree.getProperty(editorScaleProperty, 0.0)));
    tree.removeProperty(editorScaleProperty, nullptr);
    dropUnusableValues(tree, UnusableValue::useDefault);
    addMissingParameters(tree, *this);

    presetLibrary.setCurrentName(name);
    if (notes.isValid())
        notesFromTree(notes);
    // Kept as saved; the editor holds it to the sizes it can take.
    if (std::isfinite(scale) && scale > 0.0f)
        setEditorScale(scale);
    parameters.replaceState(tree);
    // A value the restore left as it was is not passed on by itself.
    announceValuesToHost();
}

juce::File KitProcessor::defaultNotesFile() const
{
    const auto folder = presetLibrary.productFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile("DefaultNotes.xml");
}

void KitProcessor::loadDefaultNotes()
{
    if (const auto notes = readNotesFile(defaultNotesFile()); notes.isValid())
        notesFromTree(notes);
}

bool KitProcessor::saveNotesAsDefault() const
{
    return writeNotesFile(defaultNotesFile(), notesToTree());
}

} // namespace sorrelin
