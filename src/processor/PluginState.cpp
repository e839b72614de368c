#include "processor/KitProcessor.h"

#include "presets/StateTree.h"
#include "processor/NotesFile.h"
#include "processor/StateBlock.h"

#include <optional>

namespace sorrelin
{
namespace
{

const juce::Identifier presetNameProperty{"presetName"};
const juce::Identifier notesType{"NOTES"};
const juce::Identifier midiMapType{"MIDICC"};
const juce::Identifier takeSeedProperty{"takeSeed"};
const juce::Identifier sameTakesProperty{"sameTakes"};

/** A saved seed, or none when the property is missing or not a whole number. */
std::optional<std::int64_t> savedTakeSeed(const juce::ValueTree& tree)
{
    const auto text = tree.getProperty(takeSeedProperty).toString().trim();
    const auto digits = text.startsWithChar('-') ? text.substring(1) : text;
    if (digits.isEmpty() || digits.length() > 18 || !digits.containsOnly("0123456789"))
        return std::nullopt;
    return text.getLargeIntValue();
}
// The window's size with the project; a build that does not know it leaves it alone.
const juce::Identifier editorScaleProperty{"editorScale"};

} // namespace

void KitProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    auto tree = parameters.copyState();
    tree.setProperty(presetNameProperty, presetLibrary.getCurrentName(), nullptr);
    tree.setProperty(takeSeedProperty, juce::String(takes.seed()), nullptr);
    tree.setProperty(sameTakesProperty, takes.sameTakes(), nullptr);
    if (const float scale = getEditorScale(); scale > 0.0f)
        tree.setProperty(editorScaleProperty, scale, nullptr);
    tree.appendChild(notesToTree(), nullptr);
    // Only when something is learned, so a project without MIDI learn saves as it always has.
    if (auto midiMap = midiLearn.toTree(); midiMap.getNumChildren() > 0)
        tree.appendChild(midiMap, nullptr);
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
    // A project saved before MIDI learn has no map: it restores with none.
    const auto midiMap = tree.getChildWithName(midiMapType).createCopy();
    // An older state has no seed: the instance keeps its own, as fresh as the instance.
    const auto seed = savedTakeSeed(tree);
    const bool sameTakes = static_cast<bool>(tree.getProperty(sameTakesProperty, true));
    tree.removeProperty(takeSeedProperty, nullptr);
    tree.removeProperty(sameTakesProperty, nullptr);
    removeChildrenOfType(tree, notesType);
    removeChildrenOfType(tree, midiMapType);
    const auto scale =
        static_cast<float>(static_cast<double>(tree.getProperty(editorScaleProperty, 0.0)));
    tree.removeProperty(editorScaleProperty, nullptr);
    dropUnusableValues(tree, UnusableValue::useDefault);
    addMissingParameters(tree, *this);

    presetLibrary.setCurrentName(name);
    if (seed.has_value())
        takes.setSeed(*seed);
    takes.setSameTakes(sameTakes);
    if (notes.isValid())
    {
        // Before and after, so that a look from the message thread meanwhile records nothing.
        editHistory.noteMapReplaced();
        notesFromTree(notes);
        editHistory.noteMapReplaced();
    }
    midiLearn.fromTree(midiMap);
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
