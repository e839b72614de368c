#include "editor/ComponentsFixture.h"
#include "editor/ControlPage.h"
#include "editor/EditorFrameFixture.h"
#include "editor/EditorLayout.h"
#include "editor/EditorScale.h"
#include "editor/LevelMeterPanel.h"
#include "editor/NotesPopup.h"
#include "editor/Pad.h"
#include "editor/Palette.h"
#include "editor/WaveView.h"
#include "export/DragTile.h"
#include "export/ExportTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace sorrelin
{
namespace
{

using test::EditorRig;
using Rect = juce::Rectangle<int>;

void runLoop(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// The window's layout with the kit's eight sounds in four columns, and with a ninth sound,
// which takes a third row of pads and moves everything under the pads down by 82.
struct LayoutCase
{
    int sounds;
    Rect window;
    std::vector<Rect> pads; // the first pad of each row and the last pad
    Rect waveView, controlPage, reverbPage, exportButton, exportKitButton, dragTile, exportsLabel;
    int dividerY;
};

const LayoutCase layoutCases[] = {
    {8,
     {0, 0, 1100, 782},
     {{20, 56, 257, 72}, {20, 138, 257, 72}, {821, 138, 257, 72}},
     {20, 222, 1060, 112},
     {20, 346, 1060, 272},
     {20, 634, 500, 136},
     {560, 660, 170, 30},
     {560, 698, 170, 30},
     {746, 656, 220, 76},
     {556, 738, 524, 20},
     626},
    {9,
     {0, 0, 1100, 864},
     {{20, 56, 257, 72}, {20, 138, 257, 72}, {20, 220, 257, 72}},
     {20, 304, 1060, 112},
     {20, 428, 1060, 272},
     {20, 716, 500, 136},
     {560, 742, 170, 30},
     {560, 780, 170, 30},
     {746, 738, 220, 76},
     {556, 820, 524, 20},
     708},
};

TEST(EditorLayout, PlacesEveryComponentForEightAndNineSounds)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE(c.sounds);
        EXPECT_EQ(editorBounds(c.sounds, 4), c.window);
        const auto l = layoutEditor(1100, c.sounds, 4);
        EXPECT_EQ(l.presetBar, Rect(320, 14, 460, 28));
        EXPECT_EQ(l.outputsButton, Rect(792, 14, 84, 28));
        EXPECT_EQ(l.notesButton, Rect(882, 14, 76, 28));
        ASSERT_EQ(static_cast<int>(l.pads.size()), c.sounds);
        EXPECT_EQ(l.pads[0], c.pads[0]);
        EXPECT_EQ(l.pads[4], c.pads[1]);
        EXPECT_EQ(l.pads.back(), c.pads[2]);
        EXPECT_EQ(l.waveView, c.waveView);
        EXPECT_EQ(l.controlPage, c.controlPage);
        EXPECT_EQ(l.reverbPage, c.reverbPage);
        EXPECT_EQ(l.exportButton, c.exportButton);
        EXPECT_EQ(l.exportKitButton, c.exportKitButton);
        EXPECT_EQ(l.dragTile, c.dragTile);
        EXPECT_EQ(l.exportsLabel, c.exportsLabel);
        EXPECT_EQ(l.dividerY, c.dividerY);
    }
    // Pads in four columns 257 wide and 10 apart; fewer than one column counts as one.
    const auto l = layoutEditor(1100, 8, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(l.pads[static_cast<std::size_t>(i)].getX(), 20 + 267 * i);
    EXPECT_EQ(editorBounds(3, 0), Rect(0, 0, 1100, 3 * 82 + 618));
}

TEST(EditorFrame, OpensAtItsSizeWithEveryComponentInPlace)
{
    EditorRig rig;
    auto& e = *rig.editor;
    const auto& c = layoutCases[0];
    EXPECT_EQ(e.getLocalBounds(), c.window);
    EXPECT_TRUE(e.isResizable());
    EXPECT_EQ(e.getScale(), 1.0f);
    EXPECT_EQ(e.getPresetBar().getBounds(), Rect(320, 14, 460, 28));
    EXPECT_EQ(e.getOutputsButton().getBounds(), Rect(792, 14, 84, 28));
    EXPECT_EQ(e.getNotesButton().getBounds(), Rect(882, 14, 76, 28));
    ASSERT_EQ(e.padCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e.pad(i).getBounds(), Rect(20 + 267 * (i % 4), 56 + 82 * (i / 4), 257, 72)) << i;
    EXPECT_EQ(e.getWaveView().getBounds(), c.waveView);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e.controlPage(i).getBounds(), c.controlPage) << i;
    EXPECT_EQ(e.getReverbPage().getBounds(), c.reverbPage);
    EXPECT_EQ(e.getExportButton().getBounds(), c.exportButton);
    EXPECT_EQ(e.getExportKitButton().getBounds(), c.exportKitButton);
    EXPECT_EQ(e.getDragTile().getBounds(), c.dragTile);
    EXPECT_EQ(e.getExportsLabel().getBounds(), c.exportsLabel);

    EXPECT_EQ(e.getOutputsButton().getButtonText(), "Outputs...");
    EXPECT_EQ(e.getNotesButton().getButtonText(), "Notes...");
    EXPECT_EQ(e.getExportKitButton().getButtonText(), "Export Kit...");
    EXPECT_TRUE(e.getExportsLabel().getText().startsWith("Exports: /"));
    EXPECT_TRUE(e.getExportsLabel().getText().endsWith("/Pelloran/Vellmark Sorrelin/Exports"));
    EXPECT_EQ(e.getExportsLabel().findColour(juce::Label::textColourId),
              juce::Colour(Palette::textDim));
}

TEST(EditorFrame, SelectionShowsTheSoundsPageExportTextAndDragTile)
{
    EditorRig rig;
    auto& e = *rig.editor;
    const auto& pads = rig.processor.descriptor->pads;
    struct Case
    {
        int sound;
        juce::String exportText;
    };
    // O-daiko first, as the editor opens; its hyphen stays in the button's text.
    for (const auto& c : {Case{0, "Export O-daiko..."}, Case{3, "Export Shime..."},
                          Case{7, "Export Swell..."}, Case{0, "Export O-daiko..."}})
    {
        SCOPED_TRACE(c.sound);
        if (c.sound != e.getSelectedSound())
            e.selectSound(c.sound);
        EXPECT_EQ(e.getSelectedSound(), c.sound);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(e.pad(i).isSelected(), i == c.sound) << i;
            EXPECT_EQ(e.controlPage(i).isVisible(), i == c.sound) << i;
        }
        EXPECT_TRUE(e.getReverbPage().isVisible());
        EXPECT_EQ(e.getExportButton().getButtonText(), c.exportText);
        const auto& info = pads[static_cast<std::size_t>(c.sound)];
        EXPECT_EQ(e.getDragTile().getLabel(), info.name);
        EXPECT_EQ(e.getDragTile().getAccent(), juce::Colour(info.colour));
    }
}

TEST(EditorFrame, PressingAPadAuditionsAndSelectsIt)
{
    EditorRig rig;
    auto& e = *rig.editor;
    const auto before = rig.processor.triggerCount(5);
    auto& pad = e.pad(5);
    const auto centre = pad.getLocalBounds().getCentre().toFloat();
    const juce::MouseEvent down(juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                                juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, &pad, &pad,
                                juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(),
                                1, false);
    pad.mouseDown(down);
    EXPECT_EQ(e.getSelectedSound(), 5);
    rig.playBlock();
    EXPECT_NE(rig.processor.triggerCount(5), before);
    pad.mouseUp(down);
    rig.playBlock();
}

TEST(EditorFrame, TriggersFlashPadsThatFadeOverTenTicks)
{
    EditorRig rig;
    rig.closeEditor();
    // Hits before the editor opens must not flash it.
    rig.hit(1);
    rig.hit(2);
    rig.openEditor();
    auto& e = *rig.editor;
    e.tick();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e.pad(i).getFlash(), 0.0f) << i;

    rig.hit(2);
    e.tick();
    EXPECT_EQ(e.pad(2).getFlash(), 1.0f);
    EXPECT_EQ(e.pad(1).getFlash(), 0.0f);

    // A hit every tick holds the flash at full.
    for (int i = 0; i < 3; ++i)
    {
        rig.hit(2);
        e.tick();
        EXPECT_EQ(e.pad(2).getFlash(), 1.0f);
    }
    for (int t = 1; t <= 10; ++t)
    {
        e.tick();
        if (t < 10)
        {
            EXPECT_NEAR(e.pad(2).getFlash(), 1.0f - 0.1f * static_cast<float>(t), 1.0e-5f) << t;
        }
    }
    EXPECT_EQ(e.pad(2).getFlash(), 0.0f);
}

// The editor in a real window on the desktop, so repaints really happen and can be counted.
struct OnScreenEditor
{
    explicit OnScreenEditor(KitEditor& editorToShow, juce::Point<int> position = {60, 60})
        : editor(editorToShow)
    {
        editor.setTopLeftPosition(position);
        editor.addToDesktop(0);
        editor.setVisible(true);
        test::runMessageLoopUntil([&] { return editor.isShowing(); });
        runLoop(200);
    }
    ~OnScreenEditor() { editor.removeFromDesktop(); }

    KitEditor& editor;
};

TEST(EditorFrame, AFlashRepaintsThatPadOnlyAndAnIdleTickNothing)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // Away from where other tests open windows, whose closing would expose (and repaint) it,
    // and with the pointer off it, so no hover or tooltip repaints anything.
    OnScreenEditor shown(e, {780, 380});
    test::xdotool({"mousemove", "0", "0"});
    e.tick(); // the first tick fills in texts and the waveform

    // Not the editor itself: a parent with an effect paints all its children into the effect's
    // image. A repaint of the whole editor shows as paints of every child.
    test::PaintCounter counter;
    for (int i = 0; i < e.padCount(); ++i)
        counter.watch(e.pad(i), "pad" + juce::String(i));
    counter.watch(e.getWaveView(), "waveView");
    counter.watch(e.controlPage(0), "page");
    counter.watch(e.getReverbPage(), "reverbPage");
    counter.watch(e.getPresetBar(), "presetBar");
    counter.watch(e.getDragTile(), "dragTile");
    counter.watch(e.getOutputsButton(), "outputs");
    counter.watch(e.getNotesButton(), "notes");
    counter.watch(e.getMeterPanel(), "meters");
    // Until the window has settled: nothing left to paint from its opening.
    ASSERT_TRUE(test::runMessageLoopUntil(
        [&]
        {
            counter.reset();
            runLoop(150);
            return counter.painted().isEmpty();
        }));

    // What an action repaints, over the next 150 ms (the editor's own timer ticks meanwhile,
    // so a flash's first steps of fading are in it too). Tried up to three times: a window
    // closing elsewhere on the shared X server now and then exposes the whole editor, but never
    // three times running, while a fault of the editor's repaints shows every time.
    auto paintsOf = [&](const std::function<void()>& action, const juce::String& expected)
    {
        juce::String painted;
        for (int attempt = 0; attempt < 3 && painted != expected; ++attempt)
        {
            counter.reset();
            action();
            runLoop(150);
            painted = counter.painted();
        }
        return painted;
    };
    EXPECT_EQ(paintsOf([&] { e.tick(); }, ""), "") << "a tick with nothing changed";
    EXPECT_EQ(paintsOf(
                  [&]
                  {
                      rig.hit(6);
                      e.tick();
                  },
                  "pad6,meters"),
              "pad6,meters")
        << "a flash and its fading, and the levels of the hit";
}

void playSilence(EditorRig& rig, double seconds)
{
    for (int i = 0; i < static_cast<int>(seconds * 48000.0 / rig.buffer.getNumSamples()); ++i)
        rig.playBlock();
}

TEST(EditorFrame, AHitMovesItsSoundsMeterAndTheOutputsAndTheyFallBack)
{
    constexpr int kachi = 4;
    EditorRig rig;
    auto& e = *rig.editor;
    const auto& meters = e.getMeterPanel();
    e.tick();
    rig.hit(kachi);
    e.tick();
    EXPECT_GT(meters.soundLevel(kachi), 0.05f);
    for (int s = 0; s < e.padCount(); ++s)
    {
        if (s != kachi)
        {
            EXPECT_EQ(meters.soundLevel(s), 0.0f) << "sound " << s;
        }
    }
    for (const int side : {0, 1})
    {
        EXPECT_GT(meters.mainLevel(side), 0.05f);
        EXPECT_GE(meters.heldPeak(side), meters.mainLevel(side));
    }
    const float held = meters.heldPeak(0);

    // The levels fall with the sound; the peak mark stays put for its hold, then falls too.
    playSilence(rig, 4.0);
    e.tick();
    EXPECT_LT(meters.soundLevel(kachi), 1.0e-3f);
    EXPECT_LT(meters.mainLevel(0), 1.0e-3f);
    EXPECT_EQ(meters.heldPeak(0), held);
    for (int tick = 0; tick < LevelMeterPanel::holdTicks + 80; ++tick)
        e.tick();
    EXPECT_LT(meters.heldPeak(0), 1.0e-3f);
    EXPECT_FALSE(meters.isClipLit());
}

// The light stays lit through ticks that do not clip, until a real click on it.
TEST(EditorFrame, AClippingBlockLightsTheClipLightUntilItIsClicked)
{
    EditorRig rig;
    auto& e = *rig.editor;
    OnScreenEditor shown(e);
    auto& meters = e.getMeterPanel();
    rig.setParameter("output", 1.0f); // +6 dB
    playSilence(rig, 0.1);
    e.tick();
    EXPECT_FALSE(meters.isClipLit());

    for (const int sound : {0, 1, 2, 3, 5, 6})
        rig.processor.requestPress(sound, 1.0f);
    rig.playBlock();
    playSilence(rig, 1.0);
    e.tick();
    e.tick();
    EXPECT_TRUE(meters.isClipLit());

    const auto light = meters.clipLightBounds() + meters.getScreenPosition();
    ASSERT_TRUE(test::xdotool({"mousemove", juce::String(light.getCentreX()),
                               juce::String(light.getCentreY()), "click", "1"}));
    test::runMessageLoopUntil([&] { return !meters.isClipLit(); });
    EXPECT_FALSE(meters.isClipLit());
    e.tick();
    EXPECT_FALSE(meters.isClipLit());
}

TEST(EditorScale, SizesFrom75To200PercentInTheWindowsProportions)
{
    EditorRig rig;
    auto& e = *rig.editor;
    struct Case
    {
        float asked, scale;
        int width, height;
    };
    const Case cases[]{{1.5f, 1.5f, 1650, 1173}, {2.0f, 2.0f, 2200, 1564}, {3.0f, 2.0f, 2200, 1564},
                       {0.75f, 0.75f, 825, 586}, {0.5f, 0.75f, 825, 586},  {1.0f, 1.0f, 1100, 782}};
    for (const auto& c : cases)
    {
        e.setScale(c.asked);
        EXPECT_EQ(e.getLocalBounds(), Rect(0, 0, c.width, c.height)) << c.asked;
        EXPECT_NEAR(e.getScale(), c.scale, 1.0e-6f) << c.asked;
        EXPECT_NEAR(rig.processor.getEditorScale(), c.scale, 1.0e-6f) << c.asked;
        // Laid out at 100 % and drawn larger: a pad's place on screen grows with the window.
        EXPECT_EQ(e.pad(3).getBounds(), Rect(821, 56, 257, 72));
        const auto onScreen = e.getLocalArea(&e.pad(3), e.pad(3).getLocalBounds());
        EXPECT_NEAR(onScreen.getX(), 821 * c.scale, 1.0) << c.asked;
        EXPECT_NEAR(onScreen.getWidth(), 257 * c.scale, 2.0) << c.asked;
    }
    // The host and the corner resize through the same limits and proportions.
    auto* limits = e.getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 825);
    EXPECT_EQ(limits->getMaximumWidth(), 2200);
    EXPECT_NEAR(limits->getFixedAspectRatio(), 1100.0 / 782.0, 1.0e-9);
    EXPECT_TRUE(e.isResizable());
}

// A new size is kept for the user once it has settled, and the next window opens at it; a
// project's own size comes first.
TEST(EditorScale, TheLastSizeOpensTheNextWindowAndTheProjectsSizeComesFirst)
{
    EditorRig rig;
    const auto settings = editorSettingsFile(rig.processor.presetLibrary.productFolder());
    rig.editor->setScale(1.5f);
    EXPECT_FALSE(settings.existsAsFile()) << "kept only once the resizing stops";
    for (int tick = 0; tick < 20; ++tick)
        rig.editor->tick();
    EXPECT_EQ(readRememberedScale(settings), 1.5f);

    KitProcessor fresh;
    EXPECT_EQ(fresh.getEditorScale(), 0.0f);
    {
        KitEditor second(fresh);
        EXPECT_EQ(second.getLocalBounds(), Rect(0, 0, 1650, 1173));
    }

    fresh.setEditorScale(0.75f);
    juce::MemoryBlock state;
    fresh.getStateInformation(state);
    KitProcessor restored;
    restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    KitEditor third(restored);
    EXPECT_EQ(third.getLocalBounds(), Rect(0, 0, 825, 586)) << "the project's size";
    EXPECT_EQ(readRememberedScale(settings), 1.5f) << "opening at a size is not choosing one";

    // A project restored while its window is open takes the window to its size.
    rig.processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    rig.editor->tick();
    EXPECT_EQ(rig.editor->getLocalBounds(), Rect(0, 0, 825, 586));
    settings.deleteFile();
}

// A host's content scale (VST3 on Linux passes the desktop's) multiplies the user's size: the
// window on screen is both, and the size kept for the user and the project is the user's alone.
TEST(EditorScale, TheHostsContentScaleComesOnTopOfTheUsersSize)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.setScale(1.5f);
    e.setScaleFactor(1.25f);
    EXPECT_EQ(e.getLocalBounds(), Rect(0, 0, 1650, 1173));
    EXPECT_NEAR(e.getScreenBounds().getWidth(), 1650 * 1.25, 2.0);
    const auto pad = e.pad(3).getScreenBounds();
    EXPECT_NEAR(pad.getX() - e.getScreenX(), 821 * 1.5 * 1.25, 2.0);
    EXPECT_NEAR(pad.getWidth(), 257 * 1.5 * 1.25, 3.0);
    EXPECT_FLOAT_EQ(e.getScale(), 1.5f);
    EXPECT_FLOAT_EQ(rig.processor.getEditorScale(), 1.5f);
}

// The header's session buttons: undo and redo follow the history, A/B shows the side that plays
// and its copy button names the way it copies.
TEST(SessionButtons, UndoRedoAndAbFollowWhatTheyDo)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& buttons = e.getSessionButtons();
    auto* level = rig.processor.parameters.getParameter("odaikoLevel");
    e.tick();
    EXPECT_FALSE(buttons.undoButton().isEnabled());
    level->beginChangeGesture();
    level->setValueNotifyingHost(level->convertTo0to1(-12.0f));
    level->endChangeGesture();
    e.tick();
    ASSERT_TRUE(buttons.undoButton().isEnabled());
    EXPECT_EQ(e.getPresetBar().nameButton().getButtonText(), "Init *");

    buttons.undoButton().triggerClick();
    test::runMessageLoopUntil([&] { return !buttons.undoButton().isEnabled(); }, 1000);
    EXPECT_NEAR(level->convertFrom0to1(level->getValue()), -2.0f, 1e-3f);
    EXPECT_TRUE(buttons.redoButton().isEnabled());
    e.tick();
    EXPECT_EQ(e.getPresetBar().nameButton().getButtonText(), "Init");
    buttons.redoButton().triggerClick();
    test::runMessageLoopUntil([&] { return !buttons.redoButton().isEnabled(); }, 1000);
    EXPECT_NEAR(level->convertFrom0to1(level->getValue()), -12.0f, 1e-3f);

    EXPECT_EQ(buttons.compareButton().getButtonText(), "A");
    EXPECT_EQ(buttons.copyButton().getButtonText(), "A>B");
    buttons.compareButton().triggerClick();
    test::runMessageLoopUntil([&] { return buttons.compareButton().getButtonText() == "B"; }, 1000);
    EXPECT_EQ(buttons.compareButton().getButtonText(), "B");
    EXPECT_EQ(buttons.copyButton().getButtonText(), "B>A");
    EXPECT_TRUE(buttons.compareButton().getToggleState());
}

// Popups are drawn at the window's scale, the host's content scale included.
TEST(EditorScale, PopupsOpenAtTheWindowsScale)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.setScale(1.5f);
    e.setScaleFactor(1.25f);
    e.showNotesPopup();
    ASSERT_TRUE(test::runMessageLoopUntil([] { return test::callOutBoxesOnScreen() == 1; }));
    std::function<juce::Component*(juce::Component&)> findNotes =
        [&](juce::Component& parent) -> juce::Component*
    {
        if (dynamic_cast<KitEditor::NotesPopup*>(&parent) != nullptr)
            return &parent;
        for (auto* child : parent.getChildren())
            if (auto* found = findNotes(*child))
                return found;
        return nullptr;
    };
    juce::Component* notes = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents() && notes == nullptr; ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*>(desktop.getComponent(i)))
            notes = findNotes(*box);
    ASSERT_NE(notes, nullptr);
    EXPECT_NEAR(notes->getScreenBounds().getWidth(), 580 * 1.5 * 1.25, 3.0);
    e.getOpenPopups().closeAll();
}

TEST(EditorScale, SnapshotsAt75And150And200Percent)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.selectSound(3);
    for (const float scale : {0.75f, 1.5f, 2.0f})
    {
        e.setScale(scale);
        OnScreenEditor shown(e);
        rig.hit(3);
        e.tick();
        const auto image = test::snapshotWithPopups(e);
        EXPECT_EQ(image.getWidth(), e.getWidth());
        test::saveArtefact(image, "editor-scale-" + juce::String(juce::roundToInt(scale * 100.0f)) +
                                      ".png");
    }
}

juce::Slider& knobOf(ControlPage& page, const juce::String& label)
{
    for (int i = 0; i < page.getNumItems(); ++i)
        if (auto item = page.getItem(i); item.definition.label == label && item.slider != nullptr)
            return *item.slider;
    throw std::runtime_error("no knob " + label.toStdString());
}

juce::String screenX(juce::Point<int> p)
{
    return juce::String(p.x);
}

juce::String screenY(juce::Point<int> p)
{
    return juce::String(p.y);
}

// A real drag of 100 pixels up, with and without Shift, from the same value; and real wheel
// steps.
TEST(EditorFrame, ShiftDragTurnsAKnobATenthAsFarAndTheWheelSteps)
{
    EditorRig rig;
    auto& e = *rig.editor;
    OnScreenEditor shown(e);
    auto& skin = knobOf(e.controlPage(0), "Skin");
    auto* parameter = rig.processor.parameters.getParameter("odaikoSkin");
    const auto centre = skin.getScreenBounds().getCentre();

    auto dragUp = [&](bool shift)
    {
        parameter->setValueNotifyingHost(parameter->convertTo0to1(30.0f));
        test::runMessageLoopUntil([&] { return skin.getValue() == 30.0; });
        juce::StringArray steps{"mousemove", screenX(centre), screenY(centre)};
        if (shift)
            steps.addArray({"keydown", "shift"});
        steps.addArray({"mousedown", "1"});
        for (int i = 1; i <= 10; ++i)
            steps.addArray({"mousemove", screenX(centre), screenY(centre - juce::Point{0, 10 * i}),
                            "sleep", "0.02"});
        steps.addArray({"mouseup", "1"});
        if (shift)
            steps.addArray({"keyup", "shift"});
        EXPECT_TRUE(test::xdotool(steps));
        runLoop(100);
        return parameter->convertFrom0to1(parameter->getValue()) - 30.0f;
    };
    const float plain = dragUp(false);
    const float fine = dragUp(true);
    EXPECT_NEAR(plain, 40.0f, 2.0f) << "250 pixels turn the knob through its range";
    EXPECT_NEAR(fine, plain / 10.0f, 1.0f);
    EXPECT_GT(fine, 0.0f);

    parameter->setValueNotifyingHost(parameter->convertTo0to1(30.0f));
    test::runMessageLoopUntil([&] { return skin.getValue() == 30.0; });
    ASSERT_TRUE(test::xdotool({"mousemove", screenX(centre), screenY(centre), "click", "--repeat",
                               "3", "--delay", "80", "4"}));
    test::runMessageLoopUntil([&] { return skin.getValue() >= 33.0; }, 1000);
    EXPECT_EQ(parameter->convertFrom0to1(parameter->getValue()), 33.0f)
        << "three wheel steps up, a hundredth of the range each";
}

juce::AlertWindow* dialogOnScreen()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i)))
            return window;
    return nullptr;
}

TEST(EditorFrame, KeysSelectPadsAuditionTheSelectedOneAndOpenSave)
{
    EditorRig rig;
    auto& e = *rig.editor;
    OnScreenEditor shown(e);
    e.grabKeyboardFocus();
    test::runMessageLoopUntil([&] { return e.hasKeyboardFocus(true); });

    struct Step
    {
        const char* key;
        int selected;
    };
    // Four pads a row: left and right step along, up and down a row, none past the grid's ends.
    const Step steps[]{{"Right", 1}, {"Down", 5}, {"Left", 4}, {"Up", 0},
                       {"Left", 0},  {"Down", 4}, {"Down", 4}, {"Right", 5}};
    for (const auto& s : steps)
    {
        ASSERT_TRUE(test::xdotool({"key", s.key}));
        test::runMessageLoopUntil([&] { return e.getSelectedSound() == s.selected; }, 1000);
        EXPECT_EQ(e.getSelectedSound(), s.selected) << "after " << s.key;
    }

    const auto before = rig.processor.triggerCount(5);
    ASSERT_TRUE(test::xdotool({"keydown", "space", "sleep", "0.3", "keyup", "space"}));
    runLoop(100);
    rig.playBlock();
    EXPECT_EQ(rig.processor.triggerCount(5), before + 1) << "one hit for one held Space";
    EXPECT_EQ(rig.processor.triggerCount(4), 0u);

    ASSERT_EQ(dialogOnScreen(), nullptr);
    ASSERT_TRUE(test::xdotool({"key", "ctrl+s"}));
    test::runMessageLoopUntil([] { return dialogOnScreen() != nullptr; });
    ASSERT_NE(dialogOnScreen(), nullptr);
    EXPECT_EQ(dialogOnScreen()->getName(), "Save Preset");
    e.getPresetBar().closeOpenWindows();
}

TEST(EditorFrame, OutputsAndNotesButtonsLightFromParametersAndKeys)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor;
    e.tick();
    EXPECT_FALSE(e.getOutputsButton().getToggleState());
    EXPECT_FALSE(e.getNotesButton().getToggleState());

    // The reverb alone lights the button, and it goes dark again within a tick.
    rig.setParameter("reverbOwnOut", 1.0f);
    e.tick();
    EXPECT_TRUE(e.getOutputsButton().getToggleState());
    rig.setParameter("reverbOwnOut", 0.0f);
    e.tick();
    EXPECT_FALSE(e.getOutputsButton().getToggleState());

    // A sound on its own output lights it and badges the pad; the pad says when the host has
    // that bus switched off.
    const auto* ownOut = p.descriptor->pads[3].ownOutParamId;
    rig.setParameter(ownOut, 1.0f);
    e.tick();
    EXPECT_TRUE(e.getOutputsButton().getToggleState());
    EXPECT_TRUE(e.pad(3).isOwnOutput());
    EXPECT_TRUE(e.pad(3).isOwnOutputActive());
    EXPECT_FALSE(e.pad(2).isOwnOutput());
    auto layout = p.getBusesLayout();
    layout.outputBuses.getReference(4) = juce::AudioChannelSet::disabled();
    ASSERT_TRUE(p.setBusesLayout(layout));
    e.tick();
    EXPECT_TRUE(e.pad(3).isOwnOutput());
    EXPECT_FALSE(e.pad(3).isOwnOutputActive());
    rig.setParameter(ownOut, 0.0f);
    e.tick();
    EXPECT_FALSE(e.getOutputsButton().getToggleState());

    // Keys mode on any sound lights the Notes button and shows the range on that pad.
    p.setKeysSound(4);
    e.tick();
    EXPECT_TRUE(e.getNotesButton().getToggleState());
    EXPECT_EQ(e.pad(4).getNotesText(), "Keys C3 - C5");
    p.setKeysSound(-1);
    e.tick();
    EXPECT_FALSE(e.getNotesButton().getToggleState());
    EXPECT_NE(e.pad(4).getNotesText(), "Keys C3 - C5");

    // Learning badges the learning pad only; pad tooltips list the notes.
    p.setLearnTarget(2);
    e.tick();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e.pad(i).isLearning(), i == 2) << i;
    p.setLearnTarget(-1);
    p.clearSoundNotes(5);
    e.tick();
    EXPECT_FALSE(e.pad(2).isLearning());
    EXPECT_EQ(e.pad(5).getNotesText(), "No notes");
    EXPECT_EQ(e.pad(5).getTooltip(),
              "Click to play and edit. No MIDI notes play it (see Notes...). A click near the top "
              "plays loud, near the bottom soft. Under the name: the note that plays it and, "
              "after FL, the same note as FL Studio names it (C3, note 60, is FL C5)");
    EXPECT_TRUE(e.pad(0).getTooltip().startsWith("Click to play and edit. MIDI notes: "));
}

TEST(EditorFrame, WaveformRendersOnChangesOnly)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.tick();
    auto& view = e.getWaveView();
    EXPECT_EQ(view.data().soundName, "O-daiko");
    EXPECT_EQ(static_cast<int>(view.data().columns.size()), waveColumnCount(view.getWidth()));

    // A marker the next render would replace.
    auto marked = [&]
    {
        WaveData marker;
        marker.soundName = "marker";
        view.setData(marker);
    };
    marked();
    e.selectSound(0); // the same sound again
    e.tick();
    EXPECT_EQ(view.data().soundName, "marker") << "selecting the same sound re-rendered";

    e.resized();
    e.tick();
    EXPECT_EQ(view.data().soundName, "O-daiko") << "a resize must re-render";

    marked();
    rig.setParameter(rig.processor.descriptor->pads[0].muteParamId, 1.0f);
    e.tick();
    EXPECT_EQ(view.data().soundName, "O-daiko") << "a parameter change must re-render";

    e.selectSound(7);
    e.tick();
    EXPECT_EQ(view.data().soundName, "Swell");

    // The song slowing to 90 bpm stretches the Swell's rise: the picture follows.
    const auto shownAt120 = view.data().shownSeconds;
    marked();
    test::TempoPlayHead head;
    head.bpm = 90.0;
    rig.processor.setPlayHead(&head);
    rig.playBlock();
    rig.processor.setPlayHead(nullptr);
    e.tick();
    EXPECT_EQ(view.data().soundName, "Swell") << "a new host tempo must re-render";
    EXPECT_GT(view.data().shownSeconds, shownAt120 + 0.5) << "a slower song, a longer rise";
}

// Where a pad of the window stands in a snapshot taken from the window's top left corner.
juce::Rectangle<int> padArea(KitEditor& e, int sound)
{
    auto& pad = e.pad(sound);
    return e.getLocalArea(&pad, pad.getLocalBounds());
}

// The pads' colour strips, and the selection outline on the selected pad alone.
void expectPadsShown(KitEditor& e, const juce::Image& image, const char* picture)
{
    const auto& pads = getKitDescriptor().pads;
    for (int sound = 0; sound < static_cast<int>(pads.size()); ++sound)
    {
        const auto area = padArea(e, sound);
        const auto colour = pads[static_cast<std::size_t>(sound)].colour;
        EXPECT_TRUE(test::isNear(image.getPixelAt(area.getCentreX(), area.getY() + 9), colour, 8))
            << picture << ", pad " << sound;
        EXPECT_EQ(test::isNear(image.getPixelAt(area.getX() + 1, area.getY() + 40), colour, 8),
                  sound == e.getSelectedSound())
            << picture << ", pad " << sound;
    }
}

// The part of the picture the open popup covers differs from the window without it.
void expectPopupShown(KitEditor& e, const juce::Image& withPopup, const char* picture)
{
    juce::CallOutBox* box = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* b = dynamic_cast<juce::CallOutBox*>(desktop.getComponent(i)))
            box = b->isVisible() ? b : box;
    ASSERT_NE(box, nullptr) << picture;
    const auto windowOnScreen = e.getScreenBounds();
    const auto origin = windowOnScreen.getUnion(box->getScreenBounds()).getPosition();
    const auto plain = test::snapshot(e);
    const auto covered = box->getScreenBounds().getIntersection(windowOnScreen);
    int changed = 0;
    for (int y = covered.getY(); y < covered.getBottom(); ++y)
        for (int x = covered.getX(); x < covered.getRight(); ++x)
            changed +=
                withPopup.getPixelAt(x - origin.x, y - origin.y) !=
                        plain.getPixelAt(x - windowOnScreen.getX(), y - windowOnScreen.getY())
                    ? 1
                    : 0;
    EXPECT_GT(changed, covered.getWidth() * covered.getHeight() / 2) << picture;
}

TEST(EditorFrame, SnapshotsOfTheWholeWindow)
{
    EditorRig rig;
    auto& e = *rig.editor;
    OnScreenEditor shown(e);
    e.tick();
    const auto first = test::snapshotWithPopups(e);
    expectPadsShown(e, first, "default");
    test::saveArtefact(first, "editor-default.png");

    e.selectSound(2);
    rig.hit(2);
    rig.hit(6);
    e.tick();
    const auto flashing = test::snapshotWithPopups(e);
    expectPadsShown(e, flashing, "selected and flashing");
    // A flashing pad's card is brighter than it stood before the hit.
    const auto card = padArea(e, 6).getTopLeft() + juce::Point<int>(6, 40);
    EXPECT_GT(flashing.getPixelAt(card.x, card.y).getBrightness(),
              first.getPixelAt(card.x, card.y).getBrightness() + 0.1f);
    test::saveArtefact(flashing, "editor-selected-flashing.png");

    // The README's picture: the export folder as it reads in a user's own home.
    const auto exportsText = e.getExportsLabel().getText();
    e.getExportsLabel().setText("Exports: ~/Documents/Pelloran/Vellmark Sorrelin/Exports",
                                juce::dontSendNotification);
    rig.hit(0);
    rig.hit(5);
    e.tick();
    test::saveArtefact(test::snapshotWithPopups(e), "editor-readme.png");
    e.getExportsLabel().setText(exportsText, juce::dontSendNotification);

    e.showNotesPopup();
    ASSERT_TRUE(test::runMessageLoopUntil([] { return test::callOutBoxesOnScreen() == 1; }));
    runLoop(200);
    const auto notes = test::snapshotWithPopups(e);
    expectPopupShown(e, notes, "notes popup");
    test::saveArtefact(notes, "editor-notes-popup.png");
    e.getOpenPopups().closeAll();
    ASSERT_TRUE(test::runMessageLoopUntil([] { return test::callOutBoxesOnScreen() == 0; }));

    e.showOutputsPopup();
    ASSERT_TRUE(test::runMessageLoopUntil([] { return test::callOutBoxesOnScreen() == 1; }));
    runLoop(200);
    const auto outputs = test::snapshotWithPopups(e);
    expectPopupShown(e, outputs, "outputs popup");
    test::saveArtefact(outputs, "editor-outputs-popup.png");
    e.getOpenPopups().closeAll();
    ASSERT_TRUE(test::runMessageLoopUntil([] { return test::callOutBoxesOnScreen() == 0; }));
}

// The page's Living "Targets" button.
juce::Button* targetsButton(ControlPage& page)
{
    for (int i = 0; i < page.getNumItems(); ++i)
        if (auto* button = page.getItem(i).targetsButton)
            return button;
    return nullptr;
}

/** Plays the processor from a thread of its own, as a host's audio thread does. */
class AudioThread
{
public:
    explicit AudioThread(KitProcessor& p)
        : processor(p)
        , thread([this] { run(); })
    {
    }
    ~AudioThread()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        for (int block = 0; running; ++block)
        {
            midi.clear();
            if (block % 8 == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 36 + block % 13, (juce::uint8)100), 0);
            buffer.clear();
            processor.processBlock(buffer, midi);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    KitProcessor& processor;
    std::atomic<bool> running{true};
    std::thread thread;
};

int topLevelWindows()
{
    return juce::Desktop::getInstance().getNumComponents();
}

// The host closes the editor while its popups, the preset menu or a dialog and the file
// chooser are open, fifty times over, with audio running; then the processor goes. Built with
// AddressSanitizer this finds any late answer that reaches a destroyed bar, editor or processor.
TEST(EditorFrameLifetime, OpenAndCloseFiftyTimesWithWindowsOpenWhileAudioRuns)
{
    auto processor = std::make_unique<KitProcessor>();
    processor->prepareToPlay(48000.0, 256);
    const int windowsBefore = topLevelWindows();
    {
        AudioThread audio(*processor);
        for (int round = 0; round < 50; ++round)
        {
            SCOPED_TRACE(round);
            auto editor = std::make_unique<KitEditor>(*processor);
            editor->setTopLeftPosition(40, 40);
            editor->addToDesktop(0);
            editor->setVisible(true);
            editor->selectSound(round % 8);
            editor->showOutputsPopup();
            editor->showNotesPopup();
            processor->setLearnTarget(round % 8);
            auto* targets = targetsButton(editor->controlPage(round % 8));
            ASSERT_NE(targets, nullptr);
            targets->triggerClick();
            if (round % 2 == 0)
                editor->getPresetBar().showPresetMenu();
            else
                editor->getPresetBar().showSaveDialog();
            const bool withChooser = round % 10 == 0;
            if (withChooser)
                editor->getExportActions().exportKit();
            runLoop(round % 5 == 0 ? 120 : 40);
            // Everything is really open when the host closes the editor.
            EXPECT_EQ(test::callOutBoxesOnScreen(), 3) << "Outputs, Notes and Targets";
            EXPECT_TRUE(editor->getPresetBar().hasOpenWindow());
            EXPECT_EQ(editor->getExportActions().isChooserOpen(), withChooser);
            editor.reset();
            EXPECT_EQ(processor->learnPad.load(), -1) << "closing the Notes popup ends learning";
            runLoop(20);
        }
        ASSERT_TRUE(
            test::runMessageLoopUntil([&] { return topLevelWindows() == windowsBefore; }, 5000))
            << topLevelWindows() - windowsBefore << " windows left open";
    }
    processor.reset();
    runLoop(100);
}

} // namespace
} // namespace sorrelin
