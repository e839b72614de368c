/*
 * Builds the notes window's controls, wires them to the processor and keeps them in step with it
 * by polling. A user's change goes straight to the processor's methods; the popup remembers only
 * the note-map version and learn target it last saw. The timer compares those two with the
 * processor's and calls refresh, which copies state back without notifications, so showing a value
 * never writes it. Rows are found by sound number, so each pad's index must equal its place in the
 * descriptor's list. After detach the processor pointer is null, and the callbacks test it before
 * use.
 */
#include "editor/NotesPopup.h"

#include "editor/NoteNames.h"
#include "editor/Palette.h"
#include "editor/SessionButtons.h"
#include "processor/KitProcessor.h"

namespace sorrelin
{
namespace
{

// About 15 looks a second; a tick that finds nothing new ends after two comparisons.
constexpr int refreshIntervalMs = 66;
constexpr int rowHeight = 28;
// JUCE reserves combo box id 0 for "nothing selected", so ids start at 1. Taking 2 from an id
// gives the sound: "Off" becomes -1 and id 2 becomes sound 0.
constexpr int keysOffId = 1; // the Keys sound box's "Off"; sound i has id i + 2

void styleHeading(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(juce::Font(12.0f, juce::Font::bold));
    label.setColour(juce::Label::textColourId, juce::Colour(Palette::text));
}

void styleBody(juce::Label& label, const juce::String& text,
               juce::Justification justification = juce::Justification::centredLeft)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(juce::Font(11.0f, juce::Font::plain));
    label.setJustificationType(justification);
}

// Item ids are the note plus one, because note 0 cannot use the reserved id 0: note 60 reads "C3
// (FL C5)" and has id 61. Readers of these boxes subtract the one again.
void addNoteItems(juce::ComboBox& box)
{
    for (int note = 0; note < 128; ++note)
        box.addItem(noteName(note) + "  (FL " + flNoteName(note) + ")", note + 1);
}

} // namespace

juce::String noSettingsFolderText()
{
    return "Couldn't save the default layout: there is no settings folder for this user";
}

// The rows must exist before setSize, which calls resized at once to place them, and before
// refresh, which fills them.
KitEditor::NotesPopup::NotesPopup(KitProcessor& owner)
    : processor(&owner)
{
    setLookAndFeel(&lookAndFeel);
    buildKeysControls();
    buildRows();
    buildBottomButtons();
    for (auto* label : {&keysTitle, &keysHelp, &fromLabel, &toLabel, &rootLabel, &notesTitle,
                        &notesHelp, &statusLabel})
        addAndMakeVisible(*label);

    const auto soundCount = static_cast<int>(owner.descriptor->pads.size());
    // The fixed parts in resized take 224 pixels with the margins, so 266 leaves 42 spare below
    // the status line. Eight sounds give 8 * 28 + 266 = 490. A new strip in resized has to fit in
    // that or raise the number.
    setSize(580, rowHeight * soundCount + 266);
    refresh();
    startTimer(refreshIntervalMs);
}

// The owner may have detached the popup already; a second detach finds a null processor and only
// stops a stopped timer. The look and feel is a member, so the component lets go of it before it
// is destroyed.
KitEditor::NotesPopup::~NotesPopup()
{
    detach();
    setLookAndFeel(nullptr);
}

bool KitEditor::NotesPopup::keyPressed(const juce::KeyPress& key)
{
    // Once detached this returns false, so the key counts as unused and JUCE can offer it to a
    // parent.
    return processor != nullptr && handleHistoryKey(key, processor->editHistory);
}

void KitEditor::NotesPopup::buildKeysControls()
{
    styleHeading(keysTitle, "KEYS: play one sound in tune across the keyboard");
    styleBody(keysHelp,
              "Inside this range the chosen sound plays in tune (the root note is its own "
              "pitch), instead of what those notes normally play.",
              juce::Justification::topLeft);

    keysSoundBox.addItem("Off", keysOffId);
    for (const auto& pad : processor->descriptor->pads)
        keysSoundBox.addItem(pad.name, pad.index + 2);
    // Runs for the user's choices; refresh sets the box with dontSendNotification and so does not
    // come back here.
    keysSoundBox.onChange = [this]
    {
        if (processor != nullptr)
            processor->setKeysSound(keysSoundBox.getSelectedId() - 2);
    };

    using Setter = void (KitProcessor::*)(int);
    // Each box is paired with the setter it drives, so one loop wires all three the same way.
    const std::pair<juce::ComboBox*, Setter> noteBoxes[] = {
        {&keysFromBox, &KitProcessor::setKeysFrom},
        {&keysToBox, &KitProcessor::setKeysTo},
        {&keysRootBox, &KitProcessor::setKeysRoot},
    };
    for (const auto& [box, set] : noteBoxes)
    {
        addNoteItems(*box);
        // Both pointers are copied into the lambda, as noteBoxes is gone when this method returns
        // but the callback lives as long as the box.
        box->onChange = [this, box = box, set = set]
        {
            if (processor != nullptr)
                (processor->*set)(box->getSelectedId() - 1);
        };
    }
    for (auto* box : {&keysSoundBox, &keysFromBox, &keysToBox, &keysRootBox})
        addAndMakeVisible(*box);

    styleBody(fromLabel, "From");
    styleBody(toLabel, "to");
    styleBody(rootLabel, "Root");
}

void KitEditor::NotesPopup::buildRows()
{
    styleHeading(notesTitle, "NOTES FOR EACH SOUND");
    styleBody(notesHelp,
              "Learn, then play notes on your keyboard or pads: each one is added to that sound "
              "(and taken off any other). Notes are saved with your project, not with presets.",
              juce::Justification::topLeft);

    for (const auto& pad : processor->descriptor->pads)
    {
        // Each row lives on the heap, so growing the vector moves only pointers; JUCE components
        // cannot be moved, and the parent keeps pointers to them.
        auto& row = *rows.emplace_back(std::make_unique<NoteRow>());
        row.nameLabel.setText(pad.name, juce::dontSendNotification);
        row.nameLabel.setFont(juce::Font(12.0f, juce::Font::bold));
        row.nameLabel.setColour(juce::Label::textColourId, juce::Colour(pad.colour));
        row.notesLabel.setFont(juce::Font(11.5f, juce::Font::plain));
        row.notesLabel.setColour(juce::Label::textColourId, juce::Colour(Palette::text));

        // The button flips its own state before onClick runs, so learnClicked reads the state the
        // user just asked for.
        row.learnButton.setClickingTogglesState(true);
        row.learnButton.setColour(juce::TextButton::buttonOnColourId,
                                  juce::Colour(Palette::warning));
        const int sound = pad.index;
        row.learnButton.onClick = [this, sound] { learnClicked(sound); };
        // The version bump makes the pads and every open popup show the change.
        row.clearButton.onClick = [this, sound]
        {
            if (processor != nullptr)
                processor->clearSoundNotes(sound);
        };

        for (auto* part : std::initializer_list<juce::Component*>{
                 &row.nameLabel, &row.notesLabel, &row.learnButton, &row.clearButton})
            addAndMakeVisible(part);
    }
}

void KitEditor::NotesPopup::buildBottomButtons()
{
    resetButton.setTooltip("Back to the plugin's own note layout, with Keys off");
    resetButton.onClick = [this]
    {
        if (processor == nullptr)
            return;
        // Learning ends before the reset, so a note played afterwards is not learned into the
        // restored layout.
        processor->setLearnTarget(-1);
        processor->resetNotes();
    };
    saveDefaultButton.setTooltip(
        "New copies of the plugin start with these notes and Keys settings");
    saveDefaultButton.onClick = [this] { saveDefault(); };
    addAndMakeVisible(resetButton);
    addAndMakeVisible(saveDefaultButton);
    styleBody(statusLabel, {});
}

// Safe to call twice. The learn target is cleared while the pointer is still valid, whichever
// sound was learning; the pointer goes last.
void KitEditor::NotesPopup::detach()
{
    stopTimer();
    if (processor != nullptr)
        processor->setLearnTarget(-1);
    processor = nullptr;
}

// One learn target is shared by all rows. With sound 1 learning, a click on sound 3's button sends
// 3, and refresh then turns row 1 off; a second click on 3 sends -1, which means no sound.
void KitEditor::NotesPopup::learnClicked(int sound)
{
    if (processor == nullptr)
        return;
    const bool on = rows[static_cast<std::size_t>(sound)]->learnButton.getToggleState();
    processor->setLearnTarget(on ? sound : -1);
    // At once, so the Learn button that was on goes off with this click.
    refresh();
}

void KitEditor::NotesPopup::saveDefault()
{
    if (processor == nullptr)
        return;
    const auto file = processor->defaultNotesFile();
    juce::String status;
    // An empty File means there is no place to save to. It is tested before any attempt to save,
    // so the user reads that reason and not a failure message with a blank path.
    if (file == juce::File())
        status = noSettingsFolderText();
    else if (processor->saveNotesAsDefault())
        status = "Saved: new copies will start with this layout";
    else
        status = "Couldn't save " + file.getFullPathName();
    statusLabel.setText(status, juce::dontSendNotification);
}

// The Keys settings are not compared here, so a change to them made elsewhere shows only when the
// version or the learn target changes too.
void KitEditor::NotesPopup::timerCallback()
{
    if (processor != nullptr && (processor->notesVersion.load() != lastNotesVersion ||
                                 processor->learnPad.load() != lastLearnSound))
        refresh();
}

void KitEditor::NotesPopup::refresh()
{
    if (processor == nullptr)
        return;
    // The version first: a note learned while the rest is read shows at the next tick.
    lastNotesVersion = processor->notesVersion.load();
    lastLearnSound = processor->learnPad.load();

    const int keysSound = processor->keysPad.load();
    // Sound -1, Keys off, selects id 1, "Off"; sound 4 selects id 6.
    keysSoundBox.setSelectedId(keysSound + 2, juce::dontSendNotification);
    keysFromBox.setSelectedId(processor->keysLow.load() + 1, juce::dontSendNotification);
    keysToBox.setSelectedId(processor->keysHigh.load() + 1, juce::dontSendNotification);
    keysRootBox.setSelectedId(processor->keysRoot.load() + 1, juce::dontSendNotification);
    // With Keys off the range and root stay visible but cannot be changed.
    for (auto* box : {&keysFromBox, &keysToBox, &keysRootBox})
        box->setEnabled(keysSound >= 0);

    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const int sound = static_cast<int>(i);
        // Six names at most, to fit the label: nine notes show six names and then " and 3 more".
        rows[i]->notesLabel.setText(noteListText(processor->notesForSound(sound), 6),
                                    juce::dontSendNotification);
        // The buttons follow the processor's target, not their last click, so learning that ends
        // elsewhere also puts the button out.
        rows[i]->learnButton.setToggleState(sound == lastLearnSound, juce::dontSendNotification);
    }
}

void KitEditor::NotesPopup::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(Palette::panel));
}

// Strips are cut from the top down, so the order of these calls is the order on screen, and a
// changed height shifts all that follows.
void KitEditor::NotesPopup::resized()
{
    auto area = getLocalBounds().reduced(12, 10);
    keysTitle.setBounds(area.removeFromTop(20));
    keysHelp.setBounds(area.removeFromTop(30));
    layOutKeysStrip(area.removeFromTop(28));

    area.removeFromTop(16);
    notesTitle.setBounds(area.removeFromTop(20));
    notesHelp.setBounds(area.removeFromTop(30));
    for (auto& row : rows)
    {
        auto strip = area.removeFromTop(rowHeight).reduced(0, 2);
        row->nameLabel.setBounds(strip.removeFromLeft(110));
        row->clearButton.setBounds(strip.removeFromRight(56));
        strip.removeFromRight(6);
        row->learnButton.setBounds(strip.removeFromRight(64));
        // The notes get what the fixed columns leave: 556 - 110 - 56 - 6 - 64 = 320 pixels, less 4
        // on each side.
        row->notesLabel.setBounds(strip.reduced(4, 0));
    }

    area.removeFromTop(10);
    auto buttons = area.removeFromTop(28);
    resetButton.setBounds(buttons.removeFromLeft(150));
    buttons.removeFromLeft(8);
    saveDefaultButton.setBounds(buttons.removeFromLeft(200));
    statusLabel.setBounds(area.removeFromTop(22));
}

// Cuts the strip from left to right. The fixed widths add up to 462, so at the popup's 556 inner
// pixels the root box gets the last 94.
void KitEditor::NotesPopup::layOutKeysStrip(juce::Rectangle<int> strip)
{
    keysSoundBox.setBounds(strip.removeFromLeft(130));
    strip.removeFromLeft(10);
    fromLabel.setBounds(strip.removeFromLeft(36));
    keysFromBox.setBounds(strip.removeFromLeft(110));
    toLabel.setBounds(strip.removeFromLeft(22));
    keysToBox.setBounds(strip.removeFromLeft(110));
    strip.removeFromLeft(8);
    rootLabel.setBounds(strip.removeFromLeft(36));
    keysRootBox.setBounds(strip);
}

// at() throws std::out_of_range for a sound without a row. A negative number becomes a huge index
// in the cast and throws as well.
juce::Button& KitEditor::NotesPopup::getLearnButton(int sound)
{
    return rows.at(static_cast<std::size_t>(sound))->learnButton;
}

juce::Button& KitEditor::NotesPopup::getClearButton(int sound)
{
    return rows.at(static_cast<std::size_t>(sound))->clearButton;
}

juce::String KitEditor::NotesPopup::getNotesText(int sound) const
{
    return rows.at(static_cast<std::size_t>(sound))->notesLabel.getText();
}

} // namespace sorrelin
