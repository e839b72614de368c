/*
 * Swaps or copies whole settings between what plays and one kept aside. Both public operations
 * only build an undoable step and hand it to the edit history, whose first perform makes the
 * change, so a redo runs the same code. The steps refer back to the compare object, which must
 * outlive their use.
 */
#include "presets/AbCompare.h"

namespace sorrelin
{

/** Swapping is its own inverse, so undoing a switch switches back. */
class AbCompare::SwitchStep final : public juce::UndoableAction
{
public:
    explicit SwitchStep(AbCompare& owner)
        : compare(owner)
    {
    }

    bool perform() override { return swap(); }
    bool undo() override { return swap(); }

private:
    bool swap()
    {
        compare.swapWithAside();
        return true;
    }

    AbCompare& compare;
};

class AbCompare::CopyStep final : public juce::UndoableAction
{
public:
    CopyStep(AbCompare& owner, std::optional<SoundSetting> from, SoundSetting to)
        : compare(owner)
        , before(std::move(from))
        , after(std::move(to))
    {
    }

    bool perform() override
    {
        compare.aside = after;
        return true;
    }

    bool undo() override
    {
        compare.aside = before;
        return true;
    }

private:
    AbCompare& compare;
    const std::optional<SoundSetting> before;
    const SoundSetting after;
};

AbCompare::AbCompare(EditHistory& editHistory)
    : history(editHistory)
{
}

void AbCompare::switchSides()
{
    history.perform(std::make_unique<SwitchStep>(*this));
}

void AbCompare::copyToOther()
{
    auto playing = captureSetting(history.getProcessor(), history.getLibrary());
    // An empty aside equals no setting, so the first copy is recorded.
    if (aside == playing)
        return;
    history.perform(std::make_unique<CopyStep>(*this, aside, std::move(playing)));
}

void AbCompare::swapWithAside()
{
    auto& processor = history.getProcessor();
    auto& library = history.getLibrary();
    auto playing = captureSetting(processor, library);
    // Copied before aside is overwritten. On the first swap nothing is aside, so the playing
    // setting is applied to itself and only the side shown changes.
    const auto target = aside.value_or(playing);
    aside = std::move(playing);
    history.applyUnrecorded([&] { applySetting(processor, library, target); });
    showingB = !showingB;
}

} // namespace sorrelin
