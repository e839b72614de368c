#pragma once

#include "presets/EditHistory.h"

#include <optional>

namespace sorrelin
{

/** Two complete settings to compare: the one playing and the one put aside. Switching swaps
    them (the aside one starts as a copy of what plays), copying puts a copy of the playing one
    aside. Both are steps of the edit history; neither is saved with the project. */
class AbCompare
{
public:
    explicit AbCompare(EditHistory& history);

    /** False while side A plays. */
    bool isShowingB() const { return showingB; }
    void switchSides();
    void copyToOther();

private:
    class SwitchStep;
    class CopyStep;

    void swapWithAside();

    EditHistory& history;
    std::optional<SoundSetting> aside;
    bool showingB = false;
};

} // namespace sorrelin
