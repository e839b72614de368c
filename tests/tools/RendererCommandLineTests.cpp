/*
 * Starts the built renderer as a separate process and checks what a caller sees: exit status,
 * error text and the files left behind. The fixture fills one scratch folder with good and bad
 * inputs and keeps a second for results, so a refused run can be checked by finding the second
 * still empty. Most tests go through one helper that starts the program, collects its error text
 * and waits for it. The last test starts several programs side by side instead, because it is
 * about what they do to each other.
 */
#include "RendererTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin::test
{
namespace
{

struct ProcessRun
{
    // Stays at -1 when the program can't be started, which matches no status the tests expect.
    int exitCode = -1;
    juce::String err;
};

// Runs the built renderer as a user would; only its error stream is kept.
ProcessRun runTool(const juce::StringArray& arguments)
{
    juce::StringArray command{SORRELIN_RENDER_TOOL};
    command.addArray(arguments);
    juce::ChildProcess process;
    ProcessRun run;
    if (!process.start(command, juce::ChildProcess::wantStdErr))
        return run;
    // The output is read to its end before waiting. The other way round, a program that filled the
    // pipe would block on writing while this one waited for it to finish.
    run.err = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    run.exitCode = static_cast<int>(process.getExitCode());
    return run;
}

// Searches subfolders and lists folders too, so even an empty folder left behind counts as output.
// Sorting makes the result independent of the order in which the file system returns entries.
juce::StringArray everythingIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, true))
        names.add(f.getRelativePathFrom(folder));
    names.sort(false);
    return names;
}

class RendererCommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        inputs = scratchFolder("inputs");
        outputs = scratchFolder("outputs");
        writeSong(inputs.getChildFile("good.mid"), 1, {{0.0, 36, 10}}, {{0.0, 120.0}});
        // The first four bytes match the chunk name that opens a Standard MIDI File, so a check of
        // those letters alone would let this through.
        inputs.getChildFile("notes.txt").replaceWithText("MThd? not really");
        // A folder with a MIDI file's extension: the path exists, but there is no file to read.
        inputs.getChildFile("a folder.mid").createDirectory();
        // Using a file as a parent folder makes a write fail for every user, root included, which
        // permissions would not.
        inputs.getChildFile("blocker").replaceWithText("a file where a folder should be");

        juce::MidiFile independent;
        juce::MidiMessageSequence track;
        track.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(100)), 0);
        independent.addTrack(track);
        independent.addTrack(track);
        // The stream is buffered and writes out the rest when it is destroyed at the end of SetUp,
        // so the file is complete before a test body starts.
        juce::FileOutputStream stream(inputs.getChildFile("format2.mid"));
        independent.writeTo(stream, 2);
    }

    juce::String input(const char* name) const
    {
        return inputs.getChildFile(name).getFullPathName();
    }
    juce::String output(const char* name) const
    {
        return outputs.getChildFile(name).getFullPathName();
    }

    juce::File inputs;
    juce::File outputs;
};

TEST_F(RendererCommandLine, BadInputGivesOneLineAndItsExitStatusAndNoFile)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* message;
        int exitCode;
    };
    // Status 2 goes with arguments or input the renderer refuses, status 1 with output it can't
    // write. The last three rows are the ones that expect 1; their arguments are valid and only
    // the destination is unusable.
    const Case cases[] = {
        {{}, "nothing to render", 2},
        {{"--kit", "--bogus"}, "unknown option \"--bogus\"", 2},
        {{"--kit", "stray"}, "unexpected argument \"stray\"", 2},
        {{"--sound"}, "--sound needs a value", 2},
        {{"--sound", "Gong", "--out", output("x.wav")}, "unknown sound \"Gong\"", 2},
        {{"--kit", "--preset", "No Such Preset", "--out", output("kit")},
         "unknown preset \"No Such Preset\"",
         2},
        {{"--midi", input("missing.mid"), "--out", output("x.wav")}, "can't find the MIDI file", 2},
        {{"--midi", input("notes.txt"), "--out", output("x.wav")},
         "is not a Standard MIDI File",
         2},
        {{"--midi", input("a folder.mid"), "--out", output("x.wav")}, "is a folder", 2},
        {{"--midi", input("format2.mid"), "--out", output("x.wav")}, "format 2", 2},
        {{"--kit", "--sample-rate", "22050", "--out", output("kit")},
         "unsupported sample rate \"22050\"",
         2},
        {{"--kit", "--seed", "soon"}, "--seed needs a whole number", 2},
        {{"--sound", "Kachi", "--variations", "0"}, "--variations needs a count", 2},
        {{"--kit", "--stems"}, "--stems only goes with --midi", 2},
        {{"--sound", "Swell", "--tempo", "fast"}, "--tempo needs beats per minute", 2},
        {{"--kit", "--tempo=401", "--out", output("kit")}, "--tempo needs beats per minute", 2},
        {{"--midi", input("good.mid"), "--tempo", "90", "--out", output("x.wav")},
         "--tempo only goes with",
         2},
        {{"--kit", "--midi", input("good.mid")}, "choose one of", 2},
        {{"--sound", "Kachi", "--out", input("blocker") + "/x.wav"}, "couldn't write", 1},
        {{"--kit", "--out", input("blocker")}, "is a file, not a folder", 1},
        {{"--midi", input("good.mid"), "--out", input("blocker") + "/song.wav"},
         "couldn't write",
         1},
    };
    // The checks don't stop the loop, so one run reports every wrong row. The rows share one
    // output folder, so a file left by one row also fails the rows after it.
    for (const auto& c : cases)
    {
        const auto run = runTool(c.arguments);
        const auto context = c.arguments.joinIntoString(" ") + "\n" + run.err;
        EXPECT_EQ(run.exitCode, c.exitCode) << context;
        EXPECT_TRUE(run.err.startsWith("vellmark-sorrelin-render: ")) << context;
        EXPECT_TRUE(run.err.contains(c.message)) << context;
        // Trimming drops the closing line break; a line break still found after that means a
        // second line. Together with the prefix check this pins the error text to exactly one
        // line.
        EXPECT_EQ(run.err.trimEnd().indexOfChar('\n'), -1) << context;
        EXPECT_TRUE(everythingIn(outputs).isEmpty()) << context;
    }
}

TEST_F(RendererCommandLine, UnreadableMidiFileIsBadInput)
{
    // Permissions stop every user's reads but root's; a kernel setting that only takes writes
    // stops root's too.
    const auto good = inputs.getChildFile("good.mid");
    ::chmod(good.getFullPathName().toRawUTF8(), 0);
    auto unreadable = good;
    // Asks the system whether the mode change had any effect for this user, rather than testing
    // for root by name.
    if (::access(good.getFullPathName().toRawUTF8(), R_OK) == 0)
        unreadable = juce::File("/proc/sys/vm/drop_caches");
    // Both preconditions are asserted because a missing file would also give status 2, for a
    // different reason.
    ASSERT_TRUE(unreadable.existsAsFile()) << unreadable.getFullPathName();
    ASSERT_NE(::access(unreadable.getFullPathName().toRawUTF8(), R_OK), 0)
        << unreadable.getFullPathName();

    const auto run = runTool({"--midi", unreadable.getFullPathName(), "--out", output("x.wav")});
    ::chmod(good.getFullPathName().toRawUTF8(), 0644);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("can't read the MIDI file")) << run.err;
    EXPECT_TRUE(everythingIn(outputs).isEmpty());
}

TEST_F(RendererCommandLine, HelpAndVersionSucceed)
{
    EXPECT_EQ(runTool({"--help"}).exitCode, 0);
    EXPECT_EQ(runTool({"--version"}).exitCode, 0);
}

TEST_F(RendererCommandLine, RendersTheKitAndTheDemoGroove)
{
    const auto kit = runTool({"--kit", "--out", output("kit")});
    ASSERT_EQ(kit.exitCode, 0) << kit.err;
    // The search counts every entry, so this also fails if something besides the eight sound files
    // is left in the folder.
    EXPECT_EQ(everythingIn(outputs.getChildFile("kit")).size(), 8);

    const auto groove =
        runTool({"--midi", SORRELIN_DEMO_GROOVE, "--seed", "5", "--out", output("groove.wav")});
    ASSERT_EQ(groove.exitCode, 0) << groove.err;
    const auto wav = readWav(outputs.getChildFile("groove.wav"));
    ASSERT_NE(wav.reader, nullptr);
    EXPECT_EQ(wav.reader->numChannels, 2u);
    EXPECT_EQ(wav.reader->sampleRate, 44100.0);
    // Eight bars of four beats at 112 bpm last 32 * 60 / 112, about 17.1 seconds. The bound of 15
    // seconds, 661500 samples, leaves room for the tempo being only near 112.
    EXPECT_GT(wav.audio.getNumSamples(), 15 * 44100); // eight bars near 112 bpm, and the tail
}

TEST_F(RendererCommandLine, InstancesStartingTogetherEachFindTheFactoryPresets)
{
    // Several programs starting at once on a fresh installation, as a host scanning plug-ins
    // beside another might: each installs the factory presets while the others do, and each
    // must then find the one it was asked for.
    const juce::String configHome = std::getenv("XDG_CONFIG_HOME");
    // A clash between programs depends on timing and may not show in a single round, so the start
    // is repeated, each time with a configuration folder of its own.
    for (int round = 0; round < 12; ++round)
    {
        // The variable has to be set before the programs start, since a child process takes its
        // environment from its parent at that moment.
        const auto fresh = outputs.getChildFile("config " + juce::String(round));
        ::setenv("XDG_CONFIG_HOME", fresh.getFullPathName().toRawUTF8(), 1);
        // A ChildProcess can't be copied or moved, so the vector holds pointers to them.
        std::vector<std::unique_ptr<juce::ChildProcess>> programs;
        for (int i = 0; i < 4; ++i)
        {
            // Each program writes to its own place, which leaves the configuration folder as what
            // they share.
            const auto out =
                outputs.getChildFile("round " + juce::String(round) + "." + juce::String(i));
            programs.push_back(std::make_unique<juce::ChildProcess>());
            ASSERT_TRUE(programs.back()->start(juce::StringArray{SORRELIN_RENDER_TOOL, "--kit",
                                                                 "--preset", "Factory/Gated Hits",
                                                                 "--out", out.getFullPathName()},
                                               juce::ChildProcess::wantStdErr));
        }
        // Waiting begins only after all four have started; waiting inside the loop above would run
        // them one after another and nothing would overlap.
        for (auto& program : programs)
        {
            const auto err = program->readAllProcessOutput();
            program->waitForProcessToFinish(120000);
            // A preset that isn't found ends with status 2, as the bad input cases show, so 0
            // means this program found its own.
            EXPECT_EQ(program->getExitCode(), 0u) << round << ": " << err;
        }
    }
    ::setenv("XDG_CONFIG_HOME", configHome.toRawUTF8(), 1);
}

} // namespace
} // namespace sorrelin::test
