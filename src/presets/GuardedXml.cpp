/*
 * Refuses XML outside a narrow, bounded shape before juce::parseXML sees it. parseGuardedXmlFile
 * caps how much is read and hands the bytes to parseGuardedXml, which cuts them at a zero byte,
 * drops a byte order mark and then checks size, UTF-8 and shape in that order. The shape check is
 * a ShapeScanner, used for a single scan, that moves one position through the text and stacks the
 * names of the open elements. Those names are views into the caller's bytes, which must outlive
 * the scan.
 */
#include "presets/GuardedXml.h"

#include <algorithm>
#include <vector>

namespace sorrelin
{
namespace
{

bool isContinuation(unsigned char c)
{
    return (c & 0xC0u) == 0x80u;
}

bool isXmlSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The characters juce::XmlDocument takes into a name, restricted to ASCII.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Needs a digit that isHexDigit has accepted. Setting bit 0x20 folds upper case onto lower: 'F'
// (0x46) becomes 'f' (0x66), which gives 5 + 10 = 15.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Zero, surrogates and codes past U+10FFFF are refused here because a character reference spells
// them in plain ASCII digits, which isValidUtf8 has no reason to reject.
bool isUsableCodePoint(long code)
{
    return code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

/** Walks the text once with an explicit stack, so hostile nesting costs no recursion here. */
class ShapeScanner
{
public:
    explicit ShapeScanner(std::string_view t)
        : text(t)
    {
    }

    // The root goes first; if it has content it lands on the stack, and content() runs until its
    // close tag empties the stack. A self-closing root leaves the stack empty and skips the loop.
    // The final position test refuses a second root or trailing text.
    bool scan()
    {
        if (!skipMisc())
            return false;
        if (!element())
            return false;
        while (!open.empty())
            if (!content())
                return false;
        return skipMisc() && pos == text.size();
    }

private:
    bool startsWith(std::string_view s) const { return text.substr(pos).starts_with(s); }
    bool atEnd() const { return pos >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[pos]; }

    void skipSpace()
    {
        while (!atEnd() && isXmlSpace(text[pos]))
            ++pos;
    }

    // The search starts after the opener so that the two can't share characters: "<!-->" isn't a
    // closed comment. On failure pos stays where it was.
    bool skipPast(std::string_view opener, std::string_view closer)
    {
        const auto end = text.find(closer, pos + opener.size());
        if (end == std::string_view::npos)
            return false;
        pos = end + closer.size();
        return true;
    }

    // White space, comments and processing instructions, as the parser skips them.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith("<!--"))
            {
                if (!skipPast("<!--", "-->"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                if (!skipPast("<?", "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    std::string_view name()
    {
        const auto start = pos;
        while (!atEnd() && isNameChar(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    }

    // Called with pos on the ampersand. Takes the five named entities and numeric references; in a
    // hexadecimal one the digits 41 give 4 * 16 + 1 = 65.
    bool entity()
    {
        ++pos; // '&'
        for (const std::string_view named : {"amp;", "lt;", "gt;", "quot;", "apos;"})
            if (startsWith(named))
            {
                pos += named.size();
                return true;
            }
        if (peek() != '#')
            return false;
        ++pos;
        const bool hex = peek() == 'x';
        if (hex)
            ++pos;
        long code = 0;
        int digits = 0;
        for (; !atEnd() && text[pos] != ';'; ++pos, ++digits)
        {
            const char c = text[pos];
            // Seven digits at most keep the sum within a 32-bit long: the largest is 0xFFFFFFF, or
            // 268435455. Leading zeros count towards the seven.
            if (digits >= 7 || !(hex ? isHexDigit(c) : (c >= '0' && c <= '9')))
                return false;
            code = code * (hex ? 16 : 10) + (hex ? hexValue(c) : c - '0');
        }
        if (atEnd() || digits == 0 || !isUsableCodePoint(code))
            return false;
        ++pos; // ';'
        return true;
    }

    bool attributeValue()
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        ++pos;
        while (!atEnd() && text[pos] != quote)
        {
            if (text[pos] == '<')
                return false;
            if (text[pos] == '&')
            {
                if (!entity())
                    return false;
            }
            else
            {
                ++pos;
            }
        }
        if (atEnd())
            return false;
        ++pos;
        return true;
    }

    // An open tag with its attributes; an element with content is pushed onto the stack.
    bool element()
    {
        if (peek() != '<')
            return false;
        ++pos;
        const auto tag = name();
        if (tag.empty())
            return false;
        attributes.clear();
        for (;;)
        {
            skipSpace();
            if (startsWith("/>"))
            {
                pos += 2;
                return hasDistinctAttributes();
            }
            if (peek() == '>')
            {
                ++pos;
                // Counts the elements already open, so with 16 on the stack another element that
                // has content is refused before it is pushed.
                if (static_cast<int>(open.size()) >= maxXmlDepth)
                    return false;
                open.push_back(tag);
                return hasDistinctAttributes();
            }
            const auto attribute = name();
            // "base64:" names become binary values under another name in a value tree.
            if (attribute.empty() || attribute.starts_with("base64:"))
                return false;
            attributes.push_back(attribute);
            skipSpace();
            if (peek() != '=')
                return false;
            ++pos;
            skipSpace();
            if (!attributeValue())
                return false;
        }
    }

    // A repeated attribute would give a tree two properties of one name, which the framework
    // reads and writes back differently.
    bool hasDistinctAttributes()
    {
        // Sorting puts equal names side by side for adjacent_find. The order is free to change
        // because nothing reads the list afterwards.
        std::sort(attributes.begin(), attributes.end());
        return std::adjacent_find(attributes.begin(), attributes.end()) == attributes.end();
    }

    // One step inside the innermost open element: a close tag or a child.
    bool content()
    {
        if (!skipMisc() || atEnd())
            return false;
        if (startsWith("</"))
        {
            pos += 2;
            if (name() != open.back())
                return false;
            skipSpace();
            if (peek() != '>')
                return false;
            ++pos;
            open.pop_back();
            return true;
        }
        // Comments were skipped above, so this is CDATA or a declaration. Plain text falls through
        // to element(), which insists on "<".
        if (startsWith("<!"))
            return false;
        return element();
    }

    std::string_view text;
    std::size_t pos = 0;
    std::vector<std::string_view> open;
    std::vector<std::string_view> attributes;
};

} // namespace

// Decodes each sequence by its lead byte, then checks the code point against the smallest one that
// needs that length. E2 82 AC becomes 0x2, 0x82 and then 0x20AC, which is above 0x800 and passes;
// C0 80 becomes 0, below 0x80, and is refused as overlong. Empty input is valid.
bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size())
    {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80u)
        {
            ++i;
            continue;
        }
        int extra = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if ((lead & 0xE0u) == 0xC0u)
        {
            extra = 1;
            code = lead & 0x1Fu;
            minimum = 0x80;
        }
        else if ((lead & 0xF0u) == 0xE0u)
        {
            extra = 2;
            code = lead & 0x0Fu;
            minimum = 0x800;
        }
        else if ((lead & 0xF8u) == 0xF0u)
        {
            extra = 3;
            code = lead & 0x07u;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }
        // A sequence cut off by the end fails here: a three-byte lead with two bytes left gives 2
        // <= 2. Without this the loop would read past the view.
        if (bytes.size() - i <= static_cast<std::size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto c = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if (!isContinuation(c))
                return false;
            code = (code << 6) | (c & 0x3Fu);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

bool hasPlainXmlShape(std::string_view text)
{
    return ShapeScanner(text).scan();
}

std::unique_ptr<juce::XmlElement> parseGuardedXml(std::string_view bytes)
{
    // The cut comes before the size check, so padding after the zero byte doesn't count towards
    // the limit.
    if (const auto zero = bytes.find('\0'); zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // Size is tested before the two scans, which bounds their work and keeps the int cast below in
    // range.
    if (bytes.empty() || bytes.size() > maxXmlBytes || !isValidUtf8(bytes) ||
        !hasPlainXmlShape(bytes))
        return nullptr;
    return juce::parseXML(juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size())));
}

std::unique_ptr<juce::XmlElement> parseGuardedXmlFile(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > static_cast<juce::int64>(maxXmlBytes))
        return nullptr;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return nullptr;
    juce::MemoryBlock bytes;
    // Reads one byte past the limit, so a file that grew after the size check is still refused.
    in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(maxXmlBytes + 1));
    if (bytes.getSize() > maxXmlBytes)
        return nullptr;
    return parseGuardedXml({static_cast<const char*>(bytes.getData()), bytes.getSize()});
}

} // namespace sorrelin
