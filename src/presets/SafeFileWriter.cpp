#include "presets/SafeFileWriter.h"

#include <filesystem>

namespace sorrelin
{
namespace
{

// Hidden and without the preset extension, so a leftover from a crash is never listed.
juce::File temporarySibling(const juce::File& target)
{
    return target.getSiblingFile(".sorrelin-" + juce::Uuid().toString() + ".tmp");
}

bool writeAndSync(const juce::File& file, const void* data, std::size_t size)
{
    bool ok = false;
    {
        juce::FileOutputStream out(file);
        if (!out.openedOk())
            return false;
        ok = out.write(data, size);
        out.flush();
        ok = ok && out.getStatus().wasOk();
    }
    // A short write (a full disk) is not always reported as an error by the stream.
    return ok && file.getSize() == static_cast<juce::int64>(size);
}

} // namespace

bool replaceFileSafely(const juce::File& target, const void* data, std::size_t size)
{
    if (target == juce::File() || target.isDirectory() ||
        !target.getParentDirectory().isDirectory())
        return false;

    const auto temporary = temporarySibling(target);
    if (!writeAndSync(temporary, data, size))
    {
        temporary.deleteFile();
        return false;
    }

    std::error_code error;
    std::filesystem::rename(temporary.getFullPathName().toStdString(),
                            target.getFullPathName().toStdString(), error);
    if (error)
    {
        temporary.deleteFile();
        return false;
    }
    return true;
}

bool writeXmlFileSafely(const juce::File& target, const juce::XmlElement& xml)
{
    juce::MemoryOutputStream text;
    xml.writeTo(text, juce::XmlElement::TextFormat());
    return replaceFileSafely(target, text.getData(), text.getDataSize());
}

} // namespace sorrelin
