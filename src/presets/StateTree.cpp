/*
 * Prepares a parameter tree read from XML so that it can replace the live one. An element first
 * becomes a tree of the expected type, dropUnusableValues then turns its values into plain numbers
 * or discards them, and addMissingParameters fills the gaps. The filling has to come after the
 * dropping, because a child removed under keepCurrent counts as missing and is then given the
 * parameter's current value. Nothing is remembered between calls; the functions work on the tree
 * they are handed.
 */
#include "presets/StateTree.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace sorrelin
{
namespace
{

const juce::Identifier valueId{"value"};
const juce::Identifier idId{"id"};
const juce::Identifier paramType{"PARAM"};

// The magnitude is capped after each digit at 2147483648, one above the int maximum, so the 64-bit
// product cannot overflow and the int minimum stays reachable. "3000000000" stops at the cap and
// the final clamp gives 2147483647; "-12abc" gives -12, and text without a leading digit gives 0.
int saturatedIntFromText(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t magnitude = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = std::min(limit, magnitude * 10 + (c - '0'));
    const auto signedValue = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<std::int64_t>(signedValue, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

int saturatedIntFromDouble(double d)
{
    // Clamping lets NaN through, and converting NaN to int is undefined, so this test has to come
    // first.
    if (!std::isfinite(d))
        return 0;
    return static_cast<int>(std::clamp(d, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

} // namespace

int saturatedInt(const juce::var& value)
{
    if (value.isString())
        return saturatedIntFromText(value.toString());
    if (value.isInt() || value.isBool())
        return static_cast<int>(value);
    if (value.isInt64())
        return static_cast<int>(std::clamp<juce::int64>(static_cast<juce::int64>(value),
                                                        std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
    if (value.isDouble())
        return saturatedIntFromDouble(static_cast<double>(value));
    return 0;
}

std::optional<double> usableParameterValue(const juce::var& value)
{
    double number = 0.0;
    if (value.isString())
    {
        // from_chars accepts neither leading blanks nor a plus sign, so both are skipped
        // beforehand. "abc" then gives 0, "1e999" is out of range and gives nothing, and "nan"
        // parses but fails the finite test below.
        const auto text = value.toString().trimStart().toStdString();
        const auto* first = text.data() + (text.starts_with('+') ? 1 : 0);
        const auto [end, error] = std::from_chars(first, text.data() + text.size(), number);
        if (error == std::errc::invalid_argument)
            return 0.0;
        if (error != std::errc())
            return std::nullopt;
    }
    else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        number = static_cast<double>(value);
    }
    else
    {
        return std::nullopt;
    }
    if (!std::isfinite(number) ||
        std::abs(number) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return number;
}

juce::ValueTree treeWithType(const juce::XmlElement& xml, const juce::Identifier& type)
{
    if (!xml.getTagName().equalsIgnoreCase(type.toString()))
        return {};
    juce::ValueTree tree(type);
    tree.copyPropertiesAndChildrenFrom(juce::ValueTree::fromXml(xml), nullptr);
    return tree;
}

void dropUnusableValues(juce::ValueTree& tree, UnusableValue rule)
{
    // Counting down keeps the indexes still to be visited valid when a child is removed.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        // The handle shares its node with the tree, so setting a property on it changes the tree
        // itself.
        auto child = tree.getChild(i);
        if (!child.hasProperty(valueId))
            continue;
        if (const auto number = usableParameterValue(child.getProperty(valueId)))
            child.setProperty(valueId, *number, nullptr);
        else if (rule == UnusableValue::keepCurrent)
            tree.removeChild(i, nullptr);
        else
            child.removeProperty(valueId, nullptr);
    }
}

void removeChildrenOfType(juce::ValueTree& tree, const juce::Identifier& type)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild(i).hasType(type))
            tree.removeChild(i, nullptr);
}

void addMissingParameters(juce::ValueTree& tree, const juce::AudioProcessor& processor)
{
    // Ids are collected from children of every type, so a parameter already named by a child that
    // is not a PARAM gets no second one.
    std::set<juce::String> named;
    for (const auto& child : tree)
        if (child.hasProperty(idId))
            named.insert(child.getProperty(idId).toString());
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr || named.count(ranged->paramID) != 0)
            continue;
        juce::ValueTree child(paramType);
        child.setProperty(idId, ranged->paramID, nullptr);
        // getValue is normalised to 0..1 while the tree holds real units: 0.25 on a linear 0 to
        // 200 range is stored as 50.
        child.setProperty(valueId, ranged->convertFrom0to1(ranged->getValue()), nullptr);
        tree.appendChild(child, nullptr);
    }
}

} // namespace sorrelin
