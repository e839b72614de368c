#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace sorrelin
{

/** An integer read from a tree property the way the framework would, but without its overflow:
    texts are read as leading digits and saturate at the int range, non-finite numbers give 0. */
int saturatedInt(const juce::var& value);

/** True when a parameter value converts to a finite single-precision number. */
bool isUsableParameterValue(const juce::var& value);

/** The tree of an element whose tag equals `type` ignoring case, given exactly `type`, so a
    restored tree never renames the processor's own. Invalid when the tag differs. */
juce::ValueTree treeWithType(const juce::XmlElement& xml, const juce::Identifier& type);

/** What becomes of a parameter child whose value is "nan", "inf" or out of float range. */
enum class UnusableValue
{
    useDefault,  // the value is dropped, so the parameter takes its default
    keepCurrent, // the child is dropped, so the parameter keeps the value it has
};

/** Applies the rule above to every child carrying a "value": the parameter tree connects any
    child with a matching "id" to its parameter, whatever the child's type. */
void dropUnusableValues(juce::ValueTree& tree, UnusableValue rule);

void removeChildrenOfType(juce::ValueTree& tree, const juce::Identifier& type);

} // namespace sorrelin
