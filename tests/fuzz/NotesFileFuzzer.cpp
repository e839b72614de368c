#include "FuzzSupport.h"

#include "processor/NotesFile.h"

// The default note file, read as a new instance reads it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& processor = sorrelin::fuzz::sharedProcessor();
    const auto file = processor.defaultNotesFile();
    if (!sorrelin::fuzz::writeInput(file, data, size))
        return 0;
    if (const auto notes = sorrelin::readNotesFile(file); notes.isValid())
        processor.notesFromTree(notes);
    sorrelin::fuzz::requireNoteMapInRange(processor);
    return 0;
}
