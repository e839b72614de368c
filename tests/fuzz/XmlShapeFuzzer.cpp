#include "presets/GuardedXml.h"

#include <string_view>

namespace
{

int depthOf(const juce::XmlElement& element, int limit)
{
    if (limit < 0)
        return 0;
    int deepest = 0;
    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
            __builtin_trap(); // the shape check lets no text through
        deepest = std::max(deepest, depthOf(*child, limit - 1));
    }
    return deepest + 1;
}

} // namespace

// Whatever the shape check accepts, the framework's parser must read, to no deeper than the
// limit: the check is only a guard if the two agree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.find('\0') != std::string_view::npos || bytes.size() > sorrelin::maxXmlBytes ||
        !sorrelin::isValidUtf8(bytes) || !sorrelin::hasPlainXmlShape(bytes))
        return 0;
    const auto xml = juce::parseXML(juce::String::fromUTF8(bytes.data(), static_cast<int>(size)));
    if (xml == nullptr || depthOf(*xml, sorrelin::maxXmlDepth + 1) > sorrelin::maxXmlDepth + 1)
        __builtin_trap();
    return 0;
}
