/*
 * Builds the plug-in window around a KitProcessor: pads, control pages, waveform, meters and
 * export controls, children of one content component that is laid out at 100 % and scaled by a
 * transform. User actions go to the processor and its parameters. Changes come back by polling:
 * timerCallback() runs about 30 times a second and compares versions, counters and a parameter
 * hash with the last values seen. Size has its own loop, from resized() to the processor and the
 * settings file and back through followProjectScale().
 */
#include "editor/KitEditor.h"

#include "editor/ControlPage.h"
#include "editor/EditorScale.h"
#include "editor/NoteNames.h"
#include "editor/NotesPopup.h"
#include "editor/Pad.h"
#include "editor/Palette.h"
#include "editor/ToggleListPopup.h"
#include "editor/WaveView.h"
#include "export/DragTile.h"
#include "export/ExportFiles.h"
#include "processor/KitProcessor.h"

#include <algorithm>
#include <utility>

namespace sorrelin
{
namespace
{

bool isOn(const std::atomic<float>* value)
{
    // A null pointer stands for a pad without such a parameter and reads as off.
    return value != nullptr && value->load() > 0.5f;
}

// What the pad's two notes lines say; FL Studio numbers its octaves two higher than we do.
const juce::String& padTooltipFooter()
{
    static const juce::String footer(
        ". A click near the top plays loud, near the bottom soft. Under the name: the note that "
        "plays it and, after FL, the same note as FL Studio names it (C3, note 60, is FL C5)");
    return footer;
}

juce::String padTooltip(const std::vector<int>& notes)
{
    return "Click to play and edit. " +
           (notes.empty() ? juce::String("No MIDI notes play it (see Notes...)")
                          : "MIDI notes: " + noteListText(notes, 24)) +
           padTooltipFooter();
}

} // namespace

// The order matters. selectSound() needs the pads, pages and drag tile; content must have its
// bounds before layOutContent() and makeResizable(), because exactScale() divides by its width;
// and the timer starts last, when everything its callback touches exists.
KitEditor::KitEditor(KitProcessor& p)
    : juce::AudioProcessorEditor(p)
    , processor(p)
    , parameterMenus(*this, p.midiLearn)
    , presetBar(p.presetLibrary, p.editHistory)
    , sessionButtons(p.editHistory, p.abCompare)
    , exportActions(
          p, [this](const juce::String& text, bool failed) { showExportStatus(text, failed); },
          this)
{
    const auto& kit = *processor.descriptor;
    setLookAndFeel(&lookAndFeel);
    addAndMakeVisible(content);
    content.addAndMakeVisible(presetBar);
    sessionButtons.addTo(content);
    // Keys pressed anywhere in the window that no control takes come here (undo and redo).
    setWantsKeyboardFocus(true);
    juce::Desktop::getInstance().addFocusChangeListener(this);

    outputsButton.setTooltip("Send " + kit.soundNoun +
                             "s (and the reverb) to their own outputs, for separate DAW mixer "
                             "tracks");
    outputsButton.onClick = [this] { showOutputsPopup(); };
    content.addAndMakeVisible(outputsButton);

    notesButton.setTooltip("Which notes play which sound: Keys mode (one sound in tune across the "
                           "keyboard) and note learn");
    notesButton.onClick = [this] { showNotesPopup(); };
    content.addAndMakeVisible(notesButton);

    addPads();
    waveView = std::make_unique<WaveView>();
    content.addAndMakeVisible(*waveView);
    addPages();
    meterPanel = std::make_unique<LevelMeterPanel>(kit.pads, processor.levelMeters().clipCount());
    content.addAndMakeVisible(*meterPanel);
    meterReading.sounds.resize(kit.pads.size());
    processor.startMeteringSounds();
    addExportSection();

    selectSound(0);
    content.setBounds(editorBounds(padCount(), kit.padColumns));
    layOutContent();
    makeResizable();
    startTimer(33);
}

// From 75 % to 200 % of the 100 % size, in its proportions, by the corner or by the host; the
// project's own size first, else the user's last.
void KitEditor::makeResizable()
{
    // A project without a size of its own gives 0 or less here. If the file has none either, the 0
    // it returns goes on to setScale(), which opens at 100 %.
    const float saved = processor.getEditorScale();
    const float opening = saved > 0.0f ? saved : readRememberedScale(settingsFile());
    // The content's 100 % size, so a width of 1100 gives limits of 825 and 2200.
    const auto base = content.getLocalBounds().toFloat();
    setResizable(true, true);
    setResizeLimits(juce::roundToInt(base.getWidth() * minEditorScale),
                    juce::roundToInt(base.getHeight() * minEditorScale),
                    juce::roundToInt(base.getWidth() * maxEditorScale),
                    juce::roundToInt(base.getHeight() * maxEditorScale));
    // exactScale() reads the width alone, so the height must keep pace or the content would be cut
    // off or leave a strip below.
    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio(static_cast<double>(content.getWidth()) /
                                        static_cast<double>(content.getHeight()));
    setScale(opening);
    // Opening at a size is not choosing one.
    ticksUntilScaleKept = 0;
}

juce::File KitEditor::settingsFile() const
{
    return editorSettingsFile(processor.presetLibrary.productFolder());
}

void KitEditor::setScale(float scale)
{
    const auto base = content.getLocalBounds().toFloat();
    // 8 sounds in 4 columns make the content 1100 by 782; at 1.5 the window becomes 1650 by 1173.
    const float s = scale > 0.0f ? clampedEditorScale(scale) : 1.0f;
    setSize(juce::roundToInt(base.getWidth() * s), juce::roundToInt(base.getHeight() * s));
}

// Widths of 1402 and 1403 over 1100 both snap to 1.275, so a pixel of rounding by the desktop does
// not read as a new size.
float KitEditor::getScale() const
{
    return snappedEditorScale(exactScale());
}

float KitEditor::exactScale() const
{
    return static_cast<float>(getWidth()) / static_cast<float>(content.getWidth());
}

// Calls into the editor are cut off first, since the focus listener and the timer would otherwise
// reach members that are being taken down.
KitEditor::~KitEditor()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    stopTimer();
    processor.stopMeteringSounds();
    // A resize that has not settled yet is written now, because no further tick will do it.
    if (ticksUntilScaleKept > 0)
        rememberScale(settingsFile(), getScale());
    // Windows that answer later (menus, dialogs, the file chooser, call-out boxes) are closed
    // now, so no answer reaches this editor, its bar or, after it, the processor.
    presetBar.closeOpenWindows();
    parameterMenus.closeMenu();
    exportActions.closeChooser();
    openPopups.closeAll();
    // lookAndFeel is a member and dies before the Component base, which must not be left pointing
    // at it.
    setLookAndFeel(nullptr);
}

// pads, lastTriggerCounts and ownOutValues grow together and are all indexed by sound, so each
// pass must add one entry to each.
void KitEditor::addPads()
{
    const auto& kit = *processor.descriptor;
    for (const auto& info : kit.pads)
    {
        const int i = static_cast<int>(pads.size());
        pads.push_back(std::make_unique<Pad>(
            i, info, kit.soundNoun, processor.parameters,
            [this](int sound, float velocity)
            {
                processor.requestPress(sound, velocity);
                selectSound(sound);
            },
            [this](int sound) { processor.requestRelease(sound); }));
        content.addAndMakeVisible(*pads.back());
        // The counters' current values, so that opening the editor flashes nothing.
        lastTriggerCounts.push_back(processor.triggerCount(i));
        // The pointer to the parameter's value is kept, so a tick reads it without a lookup by id.
        ownOutValues.push_back(info.ownOutParamId != nullptr
                                   ? processor.parameters.getRawParameterValue(info.ownOutParamId)
                                   : nullptr);
    }
    reverbOwnOutValue = processor.parameters.getRawParameterValue("reverbOwnOut");
}

// The sound pages share one rectangle and selectSound() shows one at a time; the reverb page stays
// in view throughout.
void KitEditor::addPages()
{
    for (const auto& page : processor.descriptor->pages)
    {
        controlPages.push_back(std::make_unique<ControlPage>(processor.parameters, page.page,
                                                             page.accentColour, &parameterMenus));
        content.addAndMakeVisible(*controlPages.back());
    }
    reverbPage = std::make_unique<ControlPage>(processor.parameters, buildReverbPage(),
                                               Palette::reverbAccent, &parameterMenus);
    content.addAndMakeVisible(*reverbPage);

    sameTakesSwitch.setClickingTogglesState(true);
    sameTakesSwitch.setTooltip("Same takes on every playback: a passage played or bounced again "
                               "from the same place sounds exactly the same. Off = every "
                               "playback varies");
    // Set without notification, so showing the processor's state does not write it back.
    sameTakesSwitch.setToggleState(processor.sameTakes(), juce::dontSendNotification);
    sameTakesSwitch.onClick = [this] { processor.setSameTakes(sameTakesSwitch.getToggleState()); };
    content.addAndMakeVisible(sameTakesSwitch);
}

void KitEditor::addExportSection()
{
    const auto& kit = *processor.descriptor;
    exportButton.setTooltip("Save the selected " + kit.soundNoun +
                            " as a WAV file (24-bit, 44.1 kHz, Living off)");
    // The lambda reads selectedSound when it runs, so the export follows the current selection.
    exportButton.onClick = [this] { exportActions.exportSelectedSound(selectedSound); };
    content.addAndMakeVisible(exportButton);
    exportKitButton.setTooltip("Save every " + kit.soundNoun +
                               " as a WAV file into a folder you choose");
    exportKitButton.onClick = [this] { exportActions.exportKit(); };
    content.addAndMakeVisible(exportKitButton);

    dragTile =
        std::make_unique<DragTile>([this] { return exportActions.writeDragFile(selectedSound); },
                                   [this](const juce::File& file, bool started)
                                   { exportActions.dragFinished(file, started); });
    dragTile->setTooltip("Drag the selected " + kit.soundNoun +
                         " out of here and drop it on your DAW (it's saved to Documents/Pelloran/" +
                         kit.productName + "/Exports)");
    content.addAndMakeVisible(*dragTile);

    exportsLabel.setFont(juce::Font(11.0f, juce::Font::plain));
    exportsLabel.setJustificationType(juce::Justification::centredLeft);
    // Where the folder is, without making it: opening a project writes nothing.
    showExportStatus("Exports: " + exportsFolderLocation().getFullPathName(), false);
    content.addAndMakeVisible(exportsLabel);
}

void KitEditor::showExportStatus(const juce::String& text, bool failed)
{
    exportsLabel.setText(text, juce::dontSendNotification);
    exportsLabel.setColour(juce::Label::textColourId,
                           juce::Colour(failed ? Palette::warning : Palette::textDim));
}

void KitEditor::showOutputsPopup()
{
    openPopups.launch(makeOutputsPopup(processor.parameters, *processor.descriptor), outputsButton,
                      getScreenBounds());
}

void KitEditor::showNotesPopup()
{
    openPopups.launch(std::make_unique<NotesPopup>(processor), notesButton, getScreenBounds());
}

void KitEditor::paint(juce::Graphics& g)
{
    // Only where rounding leaves a sliver beside the scaled content.
    g.fillAll(juce::Colour(Palette::background));
}

void KitEditor::Content::paint(juce::Graphics& g)
{
    // Painting from the child puts background and titles under the same transform as the controls.
    owner.paintContent(g);
}

void KitEditor::paintContent(juce::Graphics& g) const
{
    const int width = content.getWidth();
    g.fillAll(juce::Colour(Palette::background));

    g.setColour(juce::Colour(Palette::text));
    g.setFont(juce::Font(22.0f, juce::Font::bold));
    g.drawText(processor.descriptor->productName, juce::Rectangle<float>(20, 12, 300, 30),
               juce::Justification::centredLeft, true);

    g.setColour(juce::Colour(Palette::textDim));
    g.setFont(juce::Font(11.0f, juce::Font::plain));
    g.drawText("Pelloran", juce::Rectangle<float>(static_cast<float>(width - 220), 4, 200, 16),
               juce::Justification::centredRight, true);

    // Skipped at a width of 40 or less, where the line would have no length.
    if (width - 20 > 20)
    {
        g.setColour(juce::Colour(Palette::divider));
        g.fillRect(20, layout.dividerY, width - 40, 1);
    }

    g.setColour(juce::Colour(Palette::text));
    g.setFont(juce::Font(11.5f, juce::Font::bold));
    g.drawText("EXPORT", layout.exportHeading, juce::Justification::centredLeft, true);
}

// Everything is laid out once at 100 % and drawn at the window's scale.
void KitEditor::resized()
{
    // The exact scale makes the content fill the window's width; the snapped one below is for
    // comparing and keeping.
    content.setTransform(juce::AffineTransform::scale(exactScale()));
    const float scale = getScale();
    // The size the window opens at is the user's already; a new one is kept once it settles.
    if (shownScale > 0.0f && std::abs(scale - shownScale) > 1.0e-4f)
        ticksUntilScaleKept = scaleSettleTicks;
    shownScale = scale;
    // Passed on at once, so that the next followProjectScale() finds the two scales equal and does
    // not pull the window back to the old size.
    processor.setEditorScale(scale);
    // The waveform gets a column per pixel of the window at its new size.
    lastParamHash = -1.0;
}

// Runs once, in 100 % coordinates; later resizes change the transform alone. Hidden pages are
// placed too, so switching sounds needs no new layout. layoutEditor() gets padCount() and returns
// one rectangle per pad, which keeps the indexing below in range.
void KitEditor::layOutContent()
{
    layout = layoutEditor(content.getWidth(), padCount(), processor.descriptor->padColumns);
    presetBar.setBounds(layout.presetBar);
    sessionButtons.setBounds(layout.historyButtons, layout.compareButtons);
    outputsButton.setBounds(layout.outputsButton);
    notesButton.setBounds(layout.notesButton);
    for (std::size_t i = 0; i < pads.size(); ++i)
        pads[i]->setBounds(layout.pads[i]);
    waveView->setBounds(layout.waveView);
    for (auto& page : controlPages)
        page->setBounds(layout.controlPage);
    // The MASTER panel ends at x 454 of this page, and the switch placed next starts at 456, just
    // beside it.
    reverbPage->setBounds(layout.reverbPage);
    // Beside the master section's knobs.
    sameTakesSwitch.setBounds(layout.reverbPage.getX() + 456, layout.reverbPage.getY() + 60, 76,
                              26);
    meterPanel->setBounds(layout.meterPanel);
    exportButton.setBounds(layout.exportButton);
    exportKitButton.setBounds(layout.exportKitButton);
    dragTile->setBounds(layout.dragTile);
    exportsLabel.setBounds(layout.exportsLabel);
}

bool KitEditor::keyPressed(const juce::KeyPress& key)
{
    // Undo and redo refresh both bars at once rather than at the next tick.
    if (handleHistoryKey(key, processor.editHistory))
    {
        presetBar.refresh();
        sessionButtons.refresh();
        return true;
    }
    // At least 1, or up and down would step by 0.
    const int columns = std::max(1, processor.descriptor->padColumns);
    if (key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey)
        selectPadBy(key == juce::KeyPress::leftKey ? -1 : 1);
    else if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
        selectPadBy(key == juce::KeyPress::upKey ? -columns : columns);
    else if (key == juce::KeyPress::spaceKey)
    {
        // The key repeats while held; the pad plays once, as a held click does.
        if (auditionedSound < 0)
        {
            // Remembered apart from selectedSound, because the arrow keys can move the selection
            // while space is held and the release must go to the pad that was pressed.
            auditionedSound = selectedSound;
            processor.requestPress(auditionedSound);
        }
    }
    else if (key == juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0))
        presetBar.showSaveDialog();
    else
        return false;
    return true;
}

bool KitEditor::keyStateChanged(bool)
{
    // exchange() clears auditionedSound as it hands over the old value, so one press is released
    // once. Returning false leaves the key change to other components too.
    if (auditionedSound >= 0 && !juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::spaceKey))
        processor.requestRelease(std::exchange(auditionedSound, -1));
    return false;
}

void KitEditor::selectPadBy(int step)
{
    // Steps do not wrap. Counting from 0, with 8 pads in 4 columns, down from pad 5 asks for 9 and
    // does nothing, while right from pad 3 goes on to pad 4 in the next row.
    const int target = selectedSound + step;
    if (target >= 0 && target < padCount())
        selectSound(target);
}

void KitEditor::globalFocusChanged(juce::Component* focused)
{
    // A value box that has finished editing leaves no component focused, and the window's keys
    // (undo, redo) would go nowhere: while the window has the keyboard, the editor takes them.
    if (focused != nullptr || !isShowing())
        return;
    // A window without the keyboard is left alone, so the focus is not taken from the host or
    // another window.
    if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
        grabKeyboardFocus();
}

void KitEditor::selectSound(int index)
{
    const auto& kit = *processor.descriptor;
    // Out of range leaves the selection as it was, which also covers a kit with no pads.
    if (index < 0 || index >= padCount())
        return;
    selectedSound = index;
    for (auto& p : pads)
        p->setSelected(p.get() == pads[static_cast<std::size_t>(index)].get());
    const auto& info = kit.pads[static_cast<std::size_t>(index)];
    // Pages are matched by the pad's info.index, not by its place in the list.
    for (std::size_t p = 0; p < controlPages.size(); ++p)
        controlPages[p]->setVisible(static_cast<int>(p) == info.index);
    dragTile->setSound(info.name, juce::Colour(info.colour));
    exportButton.setButtonText("Export " + info.name + "...");
    repaint();
}

void KitEditor::timerCallback()
{
    // Comes before the two bars refresh, so that they show the history with these edits noticed.
    // followProjectScale() in turn precedes refreshWaveform(), because a new size resets the
    // parameter hash and the picture is then redrawn in the same tick.
    processor.editHistory.noticeNoteEdits();
    followProjectScale();
    presetBar.refresh();
    sessionButtons.refresh();
    // A project the host restores brings its own switch.
    sameTakesSwitch.setToggleState(processor.sameTakes(), juce::dontSendNotification);
    refreshMidiTooltips();
    refreshPadOutputs();
    refreshPadFlashes();
    refreshNotes();
    refreshWaveform();
    refreshMeters();
}

// A restored project may bring another size; the user's own is kept once a resize has settled.
void KitEditor::followProjectScale()
{
    // Clamped before comparing, so a project asking for 3.0 counts as met in a window already at
    // 2.0. The tolerance of 0.002 lies below the 0.005 step of getScale().
    if (const float wanted = processor.getEditorScale();
        wanted > 0.0f && std::abs(clampedEditorScale(wanted) - getScale()) > 0.002f)
        setScale(wanted);
    // A further change in resized() starts the count again, so the file is written once the size
    // has held still for that many ticks, not throughout a drag.
    if (ticksUntilScaleKept > 0 && --ticksUntilScaleKept == 0)
        rememberScale(settingsFile(), getScale());
}

void KitEditor::refreshMeters()
{
    const auto& meters = processor.levelMeters();
    for (std::size_t s = 0; s < meterReading.sounds.size(); ++s)
        meterReading.sounds[s] = meters.soundLevel(static_cast<int>(s));
    meterReading.main = {meters.mainLevel(0), meters.mainLevel(1)};
    meterReading.clipCount = meters.clipCount();
    meterPanel->show(meterReading);
}

void KitEditor::refreshMidiTooltips()
{
    if (const int version = parameterMenus.mapVersion(); version != lastMidiMapVersion)
    {
        lastMidiMapVersion = version;
        for (auto& page : controlPages)
            page->refreshTooltips();
        reverbPage->refreshTooltips();
    }
}

void KitEditor::refreshPadOutputs()
{
    const int channels = processor.getTotalNumOutputChannels();
    bool anyOwnOut = isOn(reverbOwnOutValue);
    for (std::size_t i = 0; i < pads.size(); ++i)
    {
        // The switch and the channel are separate facts: a pad can be set to its own output while
        // the current channel count offers it none, so setOwnOutput() gets both. The button lights
        // for the switches alone, the reverb's included.
        const bool ownOut = isOn(ownOutValues[i]);
        pads[i]->setOwnOutput(ownOut,
                              processor.ownOutputChannel(static_cast<int>(i), channels) >= 0);
        anyOwnOut = anyOwnOut || ownOut;
    }
    outputsButton.setToggleState(anyOwnOut, juce::dontSendNotification);
}

void KitEditor::refreshPadFlashes()
{
    for (std::size_t i = 0; i < pads.size(); ++i)
    {
        auto& p = *pads[i];
        const auto count = processor.triggerCount(static_cast<int>(i));
        // Tested for any difference, so several hits between two ticks make one flash, and a
        // counter that wraps still shows.
        if (count != lastTriggerCounts[i])
        {
            lastTriggerCounts[i] = count;
            p.setFlash(1.0f);
        }
        else if (p.getFlash() > 0.0f)
        {
            // Ten steps of 0.1 in float arithmetic leave a trace above 0: snap it to 0, so a
            // flash is over after ten ticks.
            const float next = p.getFlash() - 0.1f;
            p.setFlash(next > 0.01f ? next : 0.0f);
        }
    }
}

void KitEditor::refreshNotes()
{
    // The version is read before the notes, so an edit that raises it during this pass is picked
    // up at the next tick. The keys values are not compared, so a change to them must come with a
    // new notesVersion to show.
    const int version = processor.notesVersion.load();
    const int learning = processor.learnPad.load();
    if (version == lastNotesVersion && learning == lastLearnSound)
        return;
    lastNotesVersion = version;
    lastLearnSound = learning;
    const int keysSound = processor.keysPad.load();
    for (std::size_t i = 0; i < pads.size(); ++i)
    {
        const int sound = static_cast<int>(i);
        const auto notes = processor.notesForSound(sound);
        auto& p = *pads[i];
        p.setNotesText(padNotesText(notes, processor.descriptor->pads[i].defaultNote,
                                    sound == keysSound, processor.keysLow.load(),
                                    processor.keysHigh.load()));
        p.setLearning(sound == learning);
        p.setTooltip(padTooltip(notes));
    }
    notesButton.setToggleState(keysSound >= 0, juce::dontSendNotification);
}

double KitEditor::parameterHash() const
{
    double hash = 0.0;
    double k = 1.0;
    for (const auto* parameter : processor.getParameters())
    {
        // The weights 1.618, 2.236 and so on make the position count: values of 0.5 and 0.25 sum
        // to 1.368, swapped they give 1.5225. Normalised values run from 0 to 1, so the sum is not
        // negative and the -1 set by resized() forces a redraw.
        hash += static_cast<double>(parameter->getValue()) * (0.618 * k + 1.0);
        k += 1.0;
    }
    return hash;
}

void KitEditor::refreshWaveform()
{
    const double hash = parameterHash();
    // The Swell's rise follows the song's tempo, so a new tempo is a new picture too.
    const double tempo = processor.lastHostTempo();
    // A NaN on either side never compares equal, so it also forces a render.
    if (hash == lastParamHash && selectedSound == lastRenderedSound && tempo == lastRenderedTempo)
        return;
    lastParamHash = hash;
    lastRenderedSound = selectedSound;
    lastRenderedTempo = tempo;
    // At scale 1.5 the 1060 pixel wide view asks for 1590 columns.
    waveView->setData(
        renderWaveData(processor, selectedSound,
                       juce::roundToInt(static_cast<float>(waveView->getWidth()) * getScale()),
                       &waveView->getRenderThread()));
}

} // namespace sorrelin
