#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace sorrelin
{

/** An integer read from a tree property the way the framework would, but without its overflow:
    texts are read as leading digits and saturate at the int range, non-finite numbers give 0. */
int saturatedInt(const juce::var& value);

/** A parameter value as a number, or nothing when it is "nan", "inf" or beyond the float range.
    Texts are read without the framework's number parser, which overflows on long exponents;
    text holding no number reads as 0, as the framework reads it. */
std::optional<double> usableParameterValue(const juce::var& value);

/** The tree of an element whose tag equals `type` ignoring case, given exactly `type`, so a
    restored tree never renames the processor's own. Invalid when the tag differs. */
juce::ValueTree treeWithType(const juce::XmlElement& xml, const juce::Identifier& type);

/** What becomes of a parameter child whose value is "nan", "inf" or out of float range. */
enum class UnusableValue
{
    useDefault,  // the value is dropped, so the parameter takes its default
    keepCurrent, // the child is dropped; with addMissingParameters the value stays as it is
};

/** Applies the rule above to every child carrying a "value", and stores every usable value as
    a number, so the parameter tree never parses the text itself. The parameter tree connects
    any child with a matching "id" to its parameter, whatever the child's type. */
void dropUnusableValues(juce::ValueTree& tree, UnusableValue rule);

void removeChildrenOfType(juce::ValueTree& tree, const juce::Identifier& type);

/** Gives every parameter of the processor that no child of the tree names a PARAM child holding
    its current value. The parameter tree would otherwise reset such a parameter to its default
    when the tree replaces its state; a replace is meant to leave it as it is. */
void addMissingParameters(juce::ValueTree& tree, const juce::AudioProcessor& processor);

} // namespace sorrelin
