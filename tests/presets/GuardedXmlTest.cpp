/*
 * Pins down which texts parseGuardedXml turns into an element tree and which it answers with null.
 * It has to read back what JUCE's own XmlElement writes, while text content, DOCTYPE, oversized or
 * deeply nested input and malformed UTF-8 are refused. isValidUtf8 is also tested by itself.
 */
#include "presets/GuardedXml.h"

#include <gtest/gtest.h>

namespace sorrelin
{
namespace
{

// Builds well-formed text, so that depth is the one thing it can be refused for: nested(2) gives
// <a><a></a></a>, and 0 gives an empty string.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

TEST(GuardedXml, AcceptsWhatTheFrameworkWrites)
{
    juce::XmlElement root("VellmarkSorrelin");
    // Quotes, an ampersand, angle brackets and a two-byte character make the writer escape and
    // encode, which the parser then has to undo exactly.
    root.setAttribute("presetName", "Drums & \"Bells\" <1> 'x' \xc3\xa9");
    for (int i = 0; i < 40; ++i)
    {
        auto* child = root.createNewChildElement("PARAM");
        child->setAttribute("id", "odaikoTune" + juce::String(i));
        child->setAttribute("value", 58.25 + i);
    }
    root.createNewChildElement("NOTES")->createNewChildElement("NOTE")->setAttribute("note", 3);

    // Both layouts are in use: preset files are written over several lines, plugin state on a
    // single one.
    for (const auto& format :
         {juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine()})
    {
        const auto text = root.toString(format).toStdString();
        const auto parsed = parseGuardedXml(text);
        ASSERT_NE(parsed, nullptr) << text;
        // Passing false makes the order of attributes count as well.
        EXPECT_TRUE(parsed->isEquivalentTo(&root, false));
    }
}

TEST(GuardedXml, RefusesWhatItCannotBoundOrDoesNotWrite)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
    };
    // The limit counts the root, since nested(maxXmlDepth) passes and one level more fails. In the
    // zero byte case the length 12 is 4 for <a/>, 1 for the zero and 7 for the rest; a plain
    // literal would end at the zero. What follows the zero is ignored, whereas a stray lead byte
    // after the root is refused.
    const std::vector<Case> cases{
        {"plain", "<a b=\"1\" c='2'/>", true},
        {"declaration and comments", "<?xml version=\"1.0\"?><!-- x --><a><!--y--><b/></a><!--z-->",
         true},
        {"byte order mark", "\xEF\xBB\xBF<a/>", true},
        {"character references", "<a b=\"&#65;&#x42;&amp;\"/>", true},
        {"ends at a zero byte", std::string("<a/>\0garbage", 12), true},
        {"depth at the limit", nested(maxXmlDepth), true},
        {"one level too deep", nested(maxXmlDepth + 1), false},
        {"empty", "", false},
        {"no element", "<!-- only -->", false},
        {"text content", "<a>text</a>", false},
        {"CDATA", "<a><![CDATA[x]]></a>", false},
        {"DOCTYPE", "<!DOCTYPE a [<!ENTITY e \"x\">]><a b=\"&e;\"/>", false},
        {"unknown entity", "<a b=\"&e;\"/>", false},
        {"entity past the quote", "<a b=\"&#x\"/><c d=\"\"/>", false},
        {"zero character", "<a b=\"&#0;\"/>", false},
        {"surrogate character", "<a b=\"&#xD800;\"/>", false},
        {"open quote", "<a b=\"1/>", false},
        {"unquoted", "<a b=1/>", false},
        {"less-than in a value", "<a b=\"<\"/>", false},
        {"mismatched close", "<a></b>", false},
        {"unclosed", "<a><b/>", false},
        {"trailing element", "<a/><b/>", false},
        {"space before the name", "< a/>", false},
        {"repeated attribute", "<a id=\"x\" value=\"1\" id=\"y\"/>", false},
        {"binary attribute", "<a base64:value=\"AAAA\"/>", false},
        {"overlong UTF-8", "<a b=\"\xC0\xAF\"/>", false},
        {"cut UTF-8", "<a b=\"\xE2\x82\"/>", false},
        {"lead byte at the end", "<a/>\xF0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseGuardedXml(c.text) != nullptr, c.accepted) << c.what;
}

TEST(GuardedXml, RefusesDeepAndHugeTextWithoutParsing)
{
    // Well-formed but a million levels deep, so the depth limit has to act before any recursion
    // runs out of stack.
    EXPECT_EQ(parseGuardedXml(nested(1000000)), nullptr);
    std::string huge = "<a>";
    // Ends with the first size above maxXmlBytes, at most 4 bytes over. The result is well-formed
    // and shallow, which leaves size as the reason for refusing it.
    while (huge.size() <= maxXmlBytes)
        huge += "<b/>";
    huge += "</a>";
    EXPECT_EQ(parseGuardedXml(huge), nullptr);
}

TEST(GuardedXml, ValidatesUtf8)
{
    EXPECT_TRUE(isValidUtf8("plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\xa5\x81"));
    // In order: a lone continuation byte, a lead byte with nothing after it, an encoded surrogate,
    // a code point above U+10FFFF, an overlong form, and a byte that does not occur in UTF-8.
    for (const std::string_view bad :
         {"\x80", "\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x80\x80", "\xFF"})
        EXPECT_FALSE(isValidUtf8(bad));
}

} // namespace
} // namespace sorrelin
