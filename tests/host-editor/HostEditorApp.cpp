// Loads the built plug-in from its bundle, opens its editor in a real window under X and works
// it with real pointer and keyboard input while an audio thread plays the instance: what a user
// of a host does, checked through what the host sees (the output buffers and its parameters).
//
//   sorrelin_host_editor_test --format vst3|lv2
//
// Prints one line per check in GoogleTest's style; exits 1 when any check fails.

#include "host-editor/EditorDriver.h"
#include "host/HostedPlugin.h"
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <iostream>

namespace sorrelin::test
{
namespace
{

// Where the editor puts things: its fixed size, the first pad, and the first two knobs of the
// O-daiko page (the page selected when the editor opens).
constexpr int editorWidth = 1100;
constexpr int editorHeight = 782;
const juce::Point<int> firstPadCentre{120, 92};
// The Kachi pad (first of the second row, 72 high from y 138), near its top and bottom edges.
const juce::Point<int> kachiPadTop{148, 140};
const juce::Point<int> kachiPadBottom{148, 208};
const juce::Point<int> shimePadCentre{949, 92};
const juce::Point<int> tuneKnobCentre{68, 420};
const juce::Point<int> tuneValueBox{68, 469};
const juce::Point<int> skinKnobCentre{152, 420};
const juce::Point<int> levelValueBox{426, 604};
const juce::Point<int> compareButton{251, 28};

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName(128) == name)
            return param;
    return nullptr;
}

/** Counts the change gestures the host is told about for one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override
    {
        (starting ? begun : ended).fetch_add(1);
    }
    std::atomic<int> begun{0}, ended{0};
};

class Report
{
public:
    void check(const juce::String& name, bool passed, const juce::String& detail = {})
    {
        std::cout << "[ RUN      ] " << name << "\n";
        if (!passed)
            std::cout << "  " << detail << "\n";
        std::cout << (passed ? "[       OK ] " : "[  FAILED  ] ") << name << std::endl;
        ++(passed ? passedCount : failedCount);
    }

    int finish() const
    {
        std::cout << "[==========] " << passedCount << " passed, " << failedCount << " failed"
                  << std::endl;
        return failedCount == 0 ? 0 : 1;
    }

    int failures() const { return failedCount; }

private:
    int passedCount = 0, failedCount = 0;
};

juce::String describe(juce::Rectangle<int> r)
{
    return juce::String(r.getWidth()) + " x " + juce::String(r.getHeight());
}

void checkSize(Report& report, const EditorWindow& window, const juce::String& format)
{
    const auto bounds = window.editorBounds();
    report.check(format + ".EditorOpensAtItsFixedSize",
                 bounds.getWidth() == editorWidth && bounds.getHeight() == editorHeight,
                 "editor is " + describe(bounds));
}

// That the host hears the instrument at all: when only the pad press stays silent, the fault is
// the pad's.
void checkMidiPlays(Report& report, AudioThread& audio, const juce::String& format)
{
    audio.resetPeak();
    audio.playNote(36);
    const bool sounded = runMessageLoopUntil([&] { return audio.peakSinceReset() > 0.01f; }, 2000);
    report.check(format + ".AMidiNotePlays", sounded,
                 "peak " + juce::String(audio.peakSinceReset()));
}

void checkPadPressPlays(Report& report, EditorWindow& window, AudioThread& audio,
                        const juce::String& format)
{
    const auto name = format + ".PressingAPadPlaysItsSound";
    audio.resetPeak();
    keepRunning(300);
    const float silence = audio.peakSinceReset();
    const bool pressed = window.pressAt(firstPadCentre);
    const bool sounded = runMessageLoopUntil([&] { return audio.peakSinceReset() > 0.01f; }, 2000);
    const bool released = window.release();
    report.check(name, silence < 1.0e-4f && pressed && sounded && released,
                 "before the press peak " + juce::String(silence) + ", after it " +
                     juce::String(audio.peakSinceReset()) + (pressed ? "" : "; press failed"));
}

// Until the last hit and its reverb have died away (at most 10 s).
void waitForSilence(AudioThread& audio)
{
    for (int i = 0; i < 50; ++i)
    {
        audio.resetPeak();
        keepRunning(200);
        if (audio.peakSinceReset() < 1.0e-3f)
            return;
    }
}

// Clicked near its bottom a pad plays soft, near its top loud: the soft hit first, so its tail
// cannot lift the loud one's peak.
void checkPadVelocity(Report& report, EditorWindow& window, AudioThread& audio,
                      const juce::String& format)
{
    auto peakOfClickAt = [&](juce::Point<int> position)
    {
        waitForSilence(audio);
        audio.resetPeak();
        const bool clicked = window.clickAt(position);
        keepRunning(300);
        return clicked ? audio.peakSinceReset() : -1.0f;
    };
    const float soft = peakOfClickAt(kachiPadBottom);
    const float loud = peakOfClickAt(kachiPadTop);
    report.check(format + ".APadsTopPlaysLouderThanItsBottom", soft > 0.0f && loud > 2.0f * soft,
                 "peak at the bottom " + juce::String(soft) + ", at the top " + juce::String(loud));
}

// At 1.5 times the size a click where the Shime pad now stands plays it; the size survives
// closing and reopening the window, and a round trip of the project's state.
void checkScaledWindow(Report& report, juce::AudioPluginInstance& instance, AudioThread& audio,
                       const juce::String& format)
{
    const juce::Rectangle<int> scaled(0, 0, 1650, 1173);
    auto sizeOf = [](const EditorWindow& w) { return w.editorBounds().withZeroOrigin(); };
    juce::MemoryBlock state;
    {
        EditorWindow window(instance);
        window.resizeEditor(scaled.getWidth(), scaled.getHeight());
        report.check(format + ".TheWindowScalesTo150Percent", sizeOf(window) == scaled,
                     "editor is " + describe(sizeOf(window)));
        waitForSilence(audio);
        audio.resetPeak();
        const bool clicked = window.clickAt(shimePadCentre * 3 / 2);
        runMessageLoopUntil([&] { return audio.peakSinceReset() > 0.01f; }, 2000);
        report.check(format + ".AtThatSizeAClickOnTheShimePadPlaysIt",
                     clicked && audio.peakSinceReset() > 0.01f,
                     "peak " + juce::String(audio.peakSinceReset()));
        keepRunning(800); // the new size is kept for the user once it settles
    }
    {
        EditorWindow window(instance);
        report.check(format + ".TheSizeSurvivesReopeningTheWindow", sizeOf(window) == scaled,
                     "reopened at " + describe(sizeOf(window)));
        instance.getStateInformation(state);
        window.resizeEditor(editorWidth, editorHeight);
        keepRunning(800);
    }
    instance.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EditorWindow window(instance);
    report.check(format + ".TheSizeSurvivesAStateRoundTrip", sizeOf(window) == scaled,
                 "opened at " + describe(sizeOf(window)) + " after the restore");
}

void checkKnobDrag(Report& report, EditorWindow& window, juce::AudioPluginInstance& instance,
                   const juce::String& format)
{
    const auto name = format + ".DraggingAKnobChangesTheHostsParameter";
    auto* skin = findParameter(instance, "O-daiko Skin");
    if (skin == nullptr)
        return report.check(name, false, "no parameter O-daiko Skin");
    GestureCounter gestures;
    skin->addListener(&gestures);
    const float before = skin->getValue();
    const bool dragged = window.dragBy(skinKnobCentre, {0, -60});
    // JUCE 7.0.5's LV2 wrapper does not pass change gestures on (LV2 has no way to yet).
    const bool expectGestures = format == "vst3";
    auto gesturesSeen = [&]
    { return !expectGestures || (gestures.begun.load() >= 1 && gestures.ended.load() >= 1); };
    // The host hears of the value and of the gesture's end a little later than the release.
    runMessageLoopUntil([&] { return skin->getValue() > before + 0.05f && gesturesSeen(); }, 2000);
    const float after = skin->getValue();
    skin->removeListener(&gestures);
    report.check(name, dragged && after > before + 0.05f && gesturesSeen(),
                 "value " + juce::String(before) + " -> " + juce::String(after) + ", gestures " +
                     juce::String(gestures.begun.load()) + "/" +
                     juce::String(gestures.ended.load()));
}

void checkTyping(Report& report, EditorWindow& window, juce::AudioPluginInstance& instance,
                 const juce::String& format)
{
    auto* tune = findParameter(instance, "O-daiko Tune");
    if (tune == nullptr)
        return report.check(format + ".TypingIntoAValueBoxSetsTheParameter", false,
                            "no parameter O-daiko Tune");
    struct Case
    {
        juce::String typed;
        float hertz;
    };
    // The host's text for the value: "72 Hz" through VST3, the bare number through LV2.
    auto shownHertz = [&] { return tune->getCurrentValueAsText().getFloatValue(); };
    for (const auto& c : {Case{"72", 72.0f}, Case{"90 Hz", 90.0f}})
    {
        const auto name = format + ".TypingIntoAValueBoxSetsTheParameter/" + c.typed;
        const bool typed = window.clickAt(tuneValueBox) && window.pressKey("ctrl+a") &&
                           window.type(c.typed) && window.pressKey("Return");
        runMessageLoopUntil([&] { return std::abs(shownHertz() - c.hertz) < 0.01f; }, 1000);
        report.check(name, typed && std::abs(shownHertz() - c.hertz) < 0.01f,
                     "host sees " + tune->getCurrentValueAsText() +
                         (typed ? "" : "; input failed"));
    }
}

/** Types into a value box as a user does: click, select all, type, Return. */
bool typeInto(EditorWindow& window, juce::Point<int> box, const juce::String& text)
{
    return window.clickAt(box) && window.pressKey("ctrl+a") && window.type(text) &&
           window.pressKey("Return");
}

/** Waits for the host's text of the parameter to read as the number, and says whether it did. */
bool hostReads(juce::AudioProcessorParameter& parameter, float expected)
{
    auto near = [&]
    { return std::abs(parameter.getCurrentValueAsText().getFloatValue() - expected) < 0.01f; };
    runMessageLoopUntil(near, 1000);
    return near();
}

// Text that is no value keeps the sound; a typed value, Ctrl+Z and Ctrl+Shift+Z are steps the
// host sees; a knob drag is one step.
void checkTypingAndUndo(Report& report, EditorWindow& window, juce::AudioPluginInstance& instance,
                        const juce::String& format)
{
    auto* level = findParameter(instance, "O-daiko Level");
    auto* skin = findParameter(instance, "O-daiko Skin");
    if (level == nullptr || skin == nullptr)
        return report.check(format + ".UndoAndRedo", false, "no O-daiko Level or Skin");
    struct Step
    {
        const char* what;
        std::function<bool()> act;
        float expectedLevel;
    };
    const Step steps[] = {
        {"TextThatIsNoValueKeepsTheLevel", [&] { return typeInto(window, levelValueBox, "abc"); },
         -2.0f},
        {"TypedLevel", [&] { return typeInto(window, levelValueBox, "-6"); }, -6.0f},
        {"CtrlZUndoesIt", [&] { return window.pressKey("ctrl+z"); }, -2.0f},
        {"CtrlShiftZRedoesIt", [&] { return window.pressKey("ctrl+shift+z"); }, -6.0f},
        {"CtrlYRedoesToo", [&] { return window.pressKey("ctrl+z") && window.pressKey("ctrl+y"); },
         -6.0f},
    };
    for (const auto& step : steps)
    {
        const bool acted = step.act();
        report.check(format + "." + step.what, acted && hostReads(*level, step.expectedLevel),
                     "host sees " + level->getCurrentValueAsText() +
                         (acted ? "" : "; input failed"));
    }

    const float before = skin->getValue();
    const bool dragged = window.dragBy(skinKnobCentre, {0, -40});
    runMessageLoopUntil([&] { return skin->getValue() > before + 0.02f; }, 1000);
    const float after = skin->getValue();
    const bool undone = window.pressKey("ctrl+z");
    runMessageLoopUntil([&] { return std::abs(skin->getValue() - before) < 1.0e-4f; }, 1000);
    report.check(format + ".AKnobDragIsOneStep",
                 dragged && undone && after > before + 0.02f &&
                     std::abs(skin->getValue() - before) < 1.0e-4f && hostReads(*level, -6.0f),
                 "skin " + juce::String(before) + " -> " + juce::String(after) + " -> undo " +
                     juce::String(skin->getValue()) + ", level " + level->getCurrentValueAsText());
}

float peakOfANote(AudioThread& audio)
{
    keepRunning(1500); // what played before dies away
    audio.resetPeak();
    audio.playNote(36);
    keepRunning(700);
    return audio.peakSinceReset();
}

// A/B: side B at -24 dB, side A as it was; the switch changes what the host hears.
void checkCompare(Report& report, EditorWindow& window, AudioThread& audio,
                  juce::AudioPluginInstance& instance, const juce::String& format)
{
    auto* level = findParameter(instance, "O-daiko Level");
    if (level == nullptr)
        return;
    const bool toB = window.clickAt(compareButton);
    const bool typed = typeInto(window, levelValueBox, "-24");
    const bool quietOnB = hostReads(*level, -24.0f);
    const float peakB = peakOfANote(audio);
    const bool toA = window.clickAt(compareButton);
    const bool backOnA = hostReads(*level, -6.0f);
    const float peakA = peakOfANote(audio);
    report.check(format + ".ABSwitchesWhatTheHostHears",
                 toB && typed && toA && quietOnB && backOnA && peakA > 4.0f * peakB && peakB > 0.0f,
                 "peak on B " + juce::String(peakB) + ", on A " + juce::String(peakA) +
                     ", level now " + level->getCurrentValueAsText());
}

/** Sends the controller until the host's value reads as expected, or a second has gone. */
bool controllerMoves(AudioThread& audio, juce::AudioProcessorParameter& parameter, int controller,
                     int value, float expected)
{
    audio.sendController(controller, value);
    return runMessageLoopUntil([&] { return std::abs(parameter.getValue() - expected) < 1.0e-3f; },
                               1000);
}

// Right-click on a knob, "Learn MIDI CC", then a controller moves the parameter the host sees;
// Forget lets go of it again.
void checkMidiLearn(Report& report, EditorWindow& window, AudioThread& audio,
                    juce::AudioPluginInstance& instance, const juce::String& format)
{
    auto* skin = findParameter(instance, "O-daiko Skin");
    if (skin == nullptr)
        return;
    // The menu's first item is "Learn MIDI CC".
    const bool learning =
        window.rightClickAt(skinKnobCentre) && window.pressKey("Down") && window.pressKey("Return");
    audio.sendController(21, 3); // the controller is learned; its first value moves nothing
    keepRunning(300);
    const bool movesUp = controllerMoves(audio, *skin, 21, 127, 1.0f);
    const bool movesDown = controllerMoves(audio, *skin, 21, 0, 0.0f);
    // "Forget MIDI CC 21" is the second item.
    const bool forgot = window.rightClickAt(skinKnobCentre) && window.pressKey("Down") &&
                        window.pressKey("Down") && window.pressKey("Return");
    const bool stillAfterForget = !controllerMoves(audio, *skin, 21, 127, 1.0f);
    report.check(format + ".ALearnedMidiControllerMovesTheHostsParameter",
                 learning && movesUp && movesDown && forgot && stillAfterForget,
                 "learned " + juce::String(int(learning)) + ", up " + juce::String(int(movesUp)) +
                     ", down " + juce::String(int(movesDown)) + ", forgot " +
                     juce::String(int(forgot && stillAfterForget)) + ", skin " +
                     juce::String(skin->getValue()));
}

void runChecks(Report& report, juce::AudioPluginInstance& instance, const juce::String& format)
{
    instance.enableAllBuses();
    instance.prepareToPlay(48000.0, 512);
    {
        AudioThread audio(instance);
        EditorWindow window(instance);
        report.check(format + ".EditorOpensInAWindow", window.isOpen(), "no editor");
        if (window.isOpen())
        {
            checkSize(report, window, format);
            checkPadPressPlays(report, window, audio, format);
            checkMidiPlays(report, audio, format);
            checkKnobDrag(report, window, instance, format);
            checkTyping(report, window, instance, format);
            checkTypingAndUndo(report, window, instance, format);
            checkCompare(report, window, audio, instance, format);
            checkMidiLearn(report, window, audio, instance, format);
            // Last of the O-daiko page's checks: it selects another pad.
            checkPadVelocity(report, window, audio, format);
        }
        report.check(format + ".AudioRanMeanwhile", audio.blocksPlayed() > 50,
                     juce::String(audio.blocksPlayed()) + " blocks");
    }
    // JUCE 7.0.5's LV2 host has no way to size a plug-in's window from the host's side.
    if (format == "vst3")
    {
        AudioThread audio(instance);
        checkScaledWindow(report, instance, audio, format);
    }
    instance.releaseResources();
}

} // namespace

class HostEditorApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "sorrelin_host_editor_test"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override
    {
        const auto args = juce::StringArray::fromTokens(commandLine, true);
        format = args[args.indexOf("--format") + 1].toLowerCase();
        // The plug-in writes its presets on load: into a temporary home.
        home = makeTemporaryHome("sorrelin-host-editor");
        juce::MessageManager::callAsync([this] { run(); });
    }

    void shutdown() override { home.deleteRecursively(); }
    void systemRequestedQuit() override {}

private:
    void run()
    {
        Report report;
        if (format != "vst3" && format != "lv2")
        {
            report.check("Arguments", false, "usage: --format vst3|lv2");
        }
        else
        {
            auto hosted = format == "vst3" ? loadVst3() : loadLv2();
            report.check(format + ".BundleLoads", hosted.instance != nullptr, hosted.error);
            if (hosted.instance != nullptr)
                runChecks(report, *hosted.instance, format);
        }
        setApplicationReturnValue(report.finish());
        quit();
    }

    juce::String format;
    juce::File home;
};

} // namespace sorrelin::test

START_JUCE_APPLICATION(sorrelin::test::HostEditorApp)
