/*
 * Saves the processor's untouched state, its note map and two factory presets, then scrambles it
 * and saves the same kinds again, plus one small handwritten state. It works on the shared fuzz
 * processor, so the product's own files go to the temporary home and just copies reach the corpus
 * folder. The untouched files must be taken first, because scramble is not undone.
 */
#include "FuzzSupport.h"

#include <iostream>

// Writes the seed inputs of the fuzz targets from states, presets and note files the product
// itself saves: tests/fuzz/corpus/{state,preset,notes}.
namespace
{

using sorrelin::KitProcessor;

void write(const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    folder.createDirectory();
    folder.getChildFile(name).replaceWithData(bytes.getData(), bytes.getSize());
}

juce::MemoryBlock saveState(KitProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// The XML must be well formed, as the parse result is dereferenced unchecked. copyXmlToBinary adds
// the binary header that JUCE expects around XML state.
juce::MemoryBlock wrap(const juce::String& xml)
{
    juce::MemoryBlock block;
    KitProcessor::copyXmlToBinary(*juce::parseXML(xml), block);
    return block;
}

void scramble(KitProcessor& processor)
{
    // The fixed seed makes repeated runs draw the same values.
    juce::Random random(24301);
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(random.nextFloat());
    // Every third note gets a sound from 0 to 7 and a shift from -24 to 24, since nextInt(49)
    // gives 0 to 48.
    for (int note = 0; note < 128; note += 3)
        processor.setNote(note, {random.nextInt(8), 0, random.nextInt(49) - 24});
    processor.keysPad = 6;
    // The low key is above the high one on purpose of coverage: the saved files then hold a
    // reversed range.
    processor.keysLow = 84;
    processor.keysHigh = 60;
    processor.keysRoot = 72;
    processor.presetLibrary.setCurrentName("Film/Battle/Epic Drums");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: MakeFuzzCorpus <corpus folder>\n";
        return 2;
    }
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    auto& processor = sorrelin::fuzz::sharedProcessor();
    const auto states = corpus.getChildFile("state");
    const auto presets = corpus.getChildFile("preset");
    const auto notes = corpus.getChildFile("notes");

    write(states, "init.bin", saveState(processor));
    // The comma operator makes the save finish before the file is read.
    write(notes, "factory.xml",
          (processor.saveNotesAsDefault(), bytesOf(processor.defaultNotesFile())));
    const auto factory = processor.presetLibrary.presetFolder().getChildFile("Factory");
    for (const auto* name : {"Dark Impacts", "Roll Builder"})
        write(presets, juce::String(name).removeCharacters(" ") + ".vlsor",
              bytesOf(factory.getChildFile(juce::String(name) + ".vlsor")));

    scramble(processor);
    write(states, "scrambled.bin", saveState(processor));
    processor.presetLibrary.savePreset("Scrambled");
    write(presets, "Scrambled.vlsor", bytesOf(processor.presetLibrary.presetFile("Scrambled")));
    processor.saveNotesAsDefault();
    // This save overwrites the default note file, whose earlier content is already in factory.xml.
    write(notes, "keys.xml", bytesOf(processor.defaultNotesFile()));

    // Short enough to mutate easily, with a nan value of the kind requireFiniteParameters traps on
    // if it gets through.
    write(states, "small.bin",
          wrap("<VellmarkSorrelin presetName=\"x\"><PARAM id=\"odaikoTune\" value=\"nan\"/>"
               "<NOTES keysPad=\"9\"><NOTE note=\"3\" pad=\"1\" semitones=\"-3\"/></NOTES>"
               "</VellmarkSorrelin>"));
    std::cout << "corpus written to " << corpus.getFullPathName() << "\n";
    return 0;
}
