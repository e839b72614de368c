#pragma once

#include <juce_core/juce_core.h>

namespace sorrelin
{

/** How large the window is drawn, as a share of its 100 % size: the user drags its corner or the
    host sizes it, from 75 % to 200 %. */
inline constexpr float minEditorScale = 0.75f;
inline constexpr float maxEditorScale = 2.0f;

/** A scale within the limits; 1 for anything that is not a number. */
float clampedEditorScale(float scale);

/** A window's scale to the nearest half percent, as it is kept: a desktop that rounds the
    window's size by a pixel must not move the size kept for it. */
float snappedEditorScale(float scale);

/** Where the last size the user chose is kept, in the product's folder: "Editor.xml". */
juce::File editorSettingsFile(const juce::File& productFolder);

/** The scale the file keeps, or 0 when there is none (no file, or one that cannot be read). */
float readRememberedScale(const juce::File& settingsFile);

/** Keeps the scale for the next window that opens; false when the file could not be written. */
bool rememberScale(const juce::File& settingsFile, float scale);

} // namespace sorrelin
