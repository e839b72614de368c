/*
 * Limits and rounds the editor's scale and keeps it as one attribute of a small XML file, clamped
 * both when written and when read.
 */
#include "editor/EditorScale.h"

#include "presets/GuardedXml.h"
#include "presets/SafeFileWriter.h"

#include <cmath>

namespace sorrelin
{
namespace
{

const juce::Identifier settingsType{"EDITOR"};
const juce::Identifier scaleAttribute{"scale"};

} // namespace

float clampedEditorScale(float scale)
{
    // Infinity also becomes 1 rather than the nearest limit, because the finite test comes first.
    return std::isfinite(scale) ? juce::jlimit(minEditorScale, maxEditorScale, scale) : 1.0f;
}

float snappedEditorScale(float scale)
{
    // 0.7532 becomes 150.64 steps, rounds to 151 and gives 0.755.
    constexpr float steps = 200.0f;
    return clampedEditorScale(std::round(scale * steps) / steps);
}

juce::File editorSettingsFile(const juce::File& productFolder)
{
    return productFolder == juce::File() ? juce::File() : productFolder.getChildFile("Editor.xml");
}

float readRememberedScale(const juce::File& settingsFile)
{
    // 0 cannot be mistaken for a stored scale, since a scale that is read back is at least 0.75.
    if (settingsFile == juce::File() || !settingsFile.existsAsFile())
        return 0.0f;
    const auto xml = parseGuardedXmlFile(settingsFile);
    if (xml == nullptr || !xml->hasTagName(settingsType.toString()) ||
        !xml->hasAttribute(scaleAttribute.toString()))
        return 0.0f;
    return clampedEditorScale(
        static_cast<float>(xml->getDoubleAttribute(scaleAttribute.toString(), 1.0)));
}

bool rememberScale(const juce::File& settingsFile, float scale)
{
    if (settingsFile == juce::File())
        return false;
    juce::XmlElement xml(settingsType.toString());
    xml.setAttribute(scaleAttribute.toString(), static_cast<double>(clampedEditorScale(scale)));
    return writeXmlFileSafely(settingsFile, xml);
}

} // namespace sorrelin
