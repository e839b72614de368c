#pragma once

#include "editor/DrumLookAndFeel.h"
#include "editor/EditorLayout.h"
#include "editor/LevelMeterPanel.h"
#include "editor/OpenPopups.h"
#include "editor/ParameterMenus.h"
#include "editor/SessionButtons.h"
#include "export/ExportActions.h"
#include "presets/PresetBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace sorrelin
{

class KitProcessor;
class ControlPage;

/** The plug-in's window: pads, the selected sound's waveform and page, the reverb and master
    page, the preset bar and the export section, kept in step with the processor by a 33 ms
    timer. It never writes parameters itself: controls write through their attachments and pad
    clicks become audition requests. */
class KitEditor : public juce::AudioProcessorEditor,
                  private juce::Timer,
                  private juce::FocusChangeListener
{
public:
    class Pad;
    class WaveView;
    class DragTile;
    class NotesPopup;

    explicit KitEditor(KitProcessor& processor);
    ~KitEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** The window's size as a share of its 100 % size (0.75 to 2). */
    float getScale() const;
    void setScale(float scale);
    /** Left and right select the previous and next pad, up and down the pad above or below;
        Space plays the selected pad while it is held; Ctrl+S (Cmd+S) opens Save. */
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;

    void selectSound(int index);

    // What tests and benchmarks look at and drive; a host never needs these.
    int getSelectedSound() const { return selectedSound; }
    Pad& pad(int index) const { return *pads[static_cast<std::size_t>(index)]; }
    int padCount() const { return static_cast<int>(pads.size()); }
    ControlPage& controlPage(int index) const
    {
        return *controlPages[static_cast<std::size_t>(index)];
    }
    ControlPage& getReverbPage() const { return *reverbPage; }
    WaveView& getWaveView() const { return *waveView; }
    LevelMeterPanel& getMeterPanel() const { return *meterPanel; }
    DragTile& getDragTile() const { return *dragTile; }
    PresetBar& getPresetBar() { return presetBar; }
    ParameterMenus& getParameterMenus() { return parameterMenus; }
    SessionButtons& getSessionButtons() { return sessionButtons; }
    ExportActions& getExportActions() { return exportActions; }
    juce::TextButton& getOutputsButton() { return outputsButton; }
    juce::TextButton& getNotesButton() { return notesButton; }
    juce::TextButton& getExportButton() { return exportButton; }
    juce::TextButton& getExportKitButton() { return exportKitButton; }
    juce::TextButton& getSameTakesSwitch() { return sameTakesSwitch; }
    juce::Label& getExportsLabel() { return exportsLabel; }
    OpenPopups& getOpenPopups() { return openPopups; }
    void showOutputsPopup();
    void showNotesPopup();
    /** One refresh, as the 33 ms timer runs it. */
    void tick() { timerCallback(); }

private:
    /** The window's whole content at its 100 % size, drawn at the window's scale. */
    class Content : public juce::Component
    {
    public:
        explicit Content(KitEditor& editor)
            : owner(editor)
        {
            setOpaque(true);
        }
        void paint(juce::Graphics& g) override;

    private:
        KitEditor& owner;
    };

    void timerCallback() override;
    void globalFocusChanged(juce::Component* focused) override;
    void paintContent(juce::Graphics& g) const;
    void layOutContent();
    void makeResizable();
    float exactScale() const;
    void followProjectScale();
    juce::File settingsFile() const;
    void addPads();
    void addPages();
    void addExportSection();
    void showExportStatus(const juce::String& text, bool failed);
    void refreshMidiTooltips();
    void refreshPadOutputs();
    void refreshPadFlashes();
    void refreshNotes();
    void refreshWaveform();
    void refreshMeters();
    void selectPadBy(int step);
    double parameterHash() const;

    KitProcessor& processor;
    DrumLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow{this, 600};
    // Before the pages, whose controls open its menus.
    ParameterMenus parameterMenus;
    Content content{*this};
    PresetBar presetBar;
    SessionButtons sessionButtons;
    juce::TextButton outputsButton{"Outputs..."};
    juce::TextButton notesButton{"Notes..."};
    std::vector<std::unique_ptr<Pad>> pads;
    std::unique_ptr<WaveView> waveView;
    std::vector<std::unique_ptr<ControlPage>> controlPages;
    std::unique_ptr<ControlPage> reverbPage;
    juce::TextButton sameTakesSwitch{"Same takes"};
    std::unique_ptr<LevelMeterPanel> meterPanel;
    juce::TextButton exportButton{"Export..."};
    juce::TextButton exportKitButton{"Export Kit..."};
    std::unique_ptr<DragTile> dragTile;
    juce::Label exportsLabel;
    // Owns the export file chooser, and drops its answer once the editor is gone.
    ExportActions exportActions;

    EditorLayout layout; // as of the last resize
    int selectedSound = 0;
    int auditionedSound = -1; // played by a held Space key
    // Ticks until a new size is kept for the user: a corner drag resizes many times a second.
    static constexpr int scaleSettleTicks = 15;
    int ticksUntilScaleKept = 0;
    float shownScale = 0.0f; // none until the first resize
    std::vector<std::uint32_t> lastTriggerCounts;
    double lastParamHash = -1.0;
    int lastNotesVersion = -1;
    int lastMidiMapVersion = -1;
    int lastLearnSound = -2;
    int lastRenderedSound = -1;
    double lastRenderedTempo = 0.0; // offline renders play at the host's last tempo
    MeterReading meterReading;      // filled each tick, so reading allocates nothing

    // Live values read every tick, looked up once; null where the parameter does not exist.
    std::vector<std::atomic<float>*> ownOutValues;
    std::atomic<float>* reverbOwnOutValue = nullptr;

    // Last, so that the popups it still has open are detached and closed before anything
    // above goes.
    OpenPopups openPopups;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KitEditor)
};

} // namespace sorrelin
