/*
 * Runs the command-line renderer from arguments to exit code. runRenderer parses the options,
 * answers help and version itself and otherwise hands over to one RenderSession, which loads the
 * song if there is one, picks the seed, builds the processor, loads the preset and then renders by
 * mode. Single hits go through renderSoundOffline with the processor's parameters, while a MIDI
 * song plays through the processor itself. Paths of finished files go to the output stream;
 * progress, the seed and errors go to the error stream, so scripts can read the paths alone.
 */
#include "RenderSession.h"

#include "MidiRender.h"
#include "RenderOptions.h"
#include "export/ExportFiles.h"
#include "export/OfflineRender.h"
#include "export/WavFile.h"
#include "kit/SoundCatalogue.h"
#include "presets/FolderChild.h"
#include "processor/KitProcessor.h"

#include <memory>

namespace sorrelin::render
{
namespace
{

// Upper limit for a single hit; a MIDI render takes its tail length from the processor instead.
constexpr double exportSeconds = 12.0;

// Matches name or id without regard to case and returns the first match, or -1. The index comes
// from the sound catalogue but is later used for the kit's pads in soundName, so both must list
// the sounds in the same order.
int findSound(const juce::String& nameOrId)
{
    const auto& sounds = getSoundCatalogue();
    for (int s = 0; s < static_cast<int>(sounds.size()); ++s)
    {
        const auto& sound = sounds[static_cast<std::size_t>(s)];
        if (sound.name.equalsIgnoreCase(nameOrId) || sound.id.equalsIgnoreCase(nameOrId))
            return s;
    }
    return -1;
}

juce::String soundNames()
{
    juce::StringArray names;
    for (const auto& sound : getSoundCatalogue())
        names.add(sound.name);
    return names.joinIntoString(", ");
}

// Pads the number to the width of the count, with at least two digits, so that names sort in
// order: number 5 of 12 ends in " 05.wav" and number 5 of 1000 in " 0005.wav".
juce::String numberedFileName(const juce::String& exportName, int number, int count)
{
    const int digits = juce::jmax(2, juce::String(count).length());
    return juce::File::createLegalFileName(juce::File(exportName).getFileNameWithoutExtension() +
                                           " " + juce::String(number).paddedLeft('0', digits) +
                                           ".wav");
}

// Relative paths start at the working directory; getChildFile returns an absolute path as it is.
juce::File pathFromCommandLine(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// The kit's WAVs as one-shot regions, each on the sound's factory note; the samples lie beside
// the .sfz file under their export names.
juce::String sfzInstrument(const juce::String& presetName, double sampleRate)
{
    const auto& kit = getKitDescriptor();
    juce::String text;
    text << "// " << kit.productName << ", preset " << presetName.quoted() << ", rendered at "
         << static_cast<int>(sampleRate) << " Hz. Each sound plays on its factory note.\n\n"
         << "<group>\nloop_mode=one_shot\n";
    // Sample names come from exportFileName with the same preset and pad names as in renderKit. If
    // the two differed, the regions would point at files that don't exist.
    for (const auto& pad : kit.pads)
        text << "\n<region>\nkey=" << pad.defaultNote
             << "\nsample=" << exportFileName(presetName, pad.name) << "\n";
    return text;
}

Outcome couldNotWrite(const juce::File& file)
{
    return Outcome::writeFailed("couldn't write " + file.getFullPathName());
}

// Holds the state of one render job. The options and both streams are kept by reference and must
// outlive the session. run has to come first, since the render methods rely on the processor, seed
// and preset name it sets up.
class RenderSession
{
public:
    RenderSession(const RenderOptions& o, EngineFactory factory, std::ostream& outStream,
                  std::ostream& errStream)
        : options(o)
        , engineFactory(std::move(factory))
        , out(outStream)
        , err(errStream)
    {
    }

    Outcome run()
    {
        // The song is read before the processor is built, so a bad MIDI file fails early. In the
        // other modes it stays empty and unused.
        MidiSong song;
        if (options.mode == RenderMode::Midi)
            if (auto loaded = loadMidiSong(pathFromCommandLine(options.midiPath), song);
                loaded.failed())
                return loaded;

        // Without --seed, a MIDI render or a set of variations takes its seed from the clock and
        // differs from run to run. Other renders use the fixed offlineRenderSeed.
        const bool livingRender = options.mode == RenderMode::Midi || options.variations > 0;
        seed = options.seed.value_or(livingRender ? juce::Time::currentTimeMillis()
                                                  : offlineRenderSeed);
        reportSeed = livingRender && !options.seed.has_value();
        // The engine factory ignores the seed the processor passes in and uses the one chosen
        // here, which is what makes --seed count. Factory and seed are captured by value, so the
        // function doesn't depend on this session.
        processor =
            std::make_unique<KitProcessor>([factory = engineFactory, fixedSeed = seed](std::int64_t)
                                           { return factory(fixedSeed); });

        // Needs the processor, which owns the preset library, and has to precede the render, which
        // uses the preset's parameters and name.
        if (auto preset = usePreset(); preset.failed())
            return preset;

        const auto outcome = renderMode(song);
        // A seed taken from the clock is known nowhere else, so it is printed for repeating the
        // render. A seed the user gave isn't echoed.
        if (!outcome.failed() && reportSeed)
            err << "Seed " << seed << " (give --seed " << seed << " to repeat this render)\n";
        return outcome;
    }

private:
    Outcome renderMode(const MidiSong& song)
    {
        switch (options.mode)
        {
        case RenderMode::Sound:
            return renderSoundMode();
        case RenderMode::Kit:
            return renderKit();
        case RenderMode::Sfz:
            return renderSfz();
        case RenderMode::Midi:
            return renderMidi(song);
        }
        return Outcome::success();
    }

    Outcome usePreset()
    {
        if (options.preset.isEmpty())
            return Outcome::success();
        const auto presets = processor->presetLibrary.listPresets();
        // The exact spelling is tried first, so presets whose names differ only in case can still
        // be told apart.
        auto index = presets.indexOf(options.preset);
        if (index < 0)
            index = presets.indexOf(options.preset, true);
        if (index < 0)
            return Outcome::badInput("unknown preset " + options.preset.quoted() +
                                     (presets.isEmpty()
                                          ? juce::String(" (there are no presets)")
                                          : " (presets: " + presets.joinIntoString(", ") + ")"));
        if (!processor->presetLibrary.loadPreset(presets[index]))
            return Outcome::badInput("couldn't load the preset " + presets[index].quoted());
        // Uses the library's spelling rather than the user's, because the name goes into file
        // names. Without a preset it stays "Init".
        presetName = presets[index];
        return Outcome::success();
    }

    Outcome renderSoundMode()
    {
        const int sound = findSound(options.sound);
        if (sound < 0)
            return Outcome::badInput("unknown sound " + options.sound.quoted() +
                                     " (sounds: " + soundNames() + ")");
        if (options.variations > 0)
            return renderVariations(sound);

        juce::File target;
        if (auto chosen = singleTarget(exportFileName(presetName, soundName(sound)), target);
            chosen.failed())
            return chosen;
        return writeHit(sound, target, seed, false);
    }

    // Stops at the first file that can't be written, leaving the earlier ones in place. Each
    // variation adds its index to the seed: starting at 100, three variations use 100, 101 and
    // 102, so the one reported seed is enough to repeat the series.
    Outcome renderVariations(int sound)
    {
        juce::File folder;
        if (auto chosen = targetFolder(folder); chosen.failed())
            return chosen;
        const auto exportName = exportFileName(presetName, soundName(sound));
        for (int i = 0; i < options.variations; ++i)
        {
            err << "Variation " << (i + 1) << " of " << options.variations << "\n";
            const auto file =
                fileInsideFolder(folder, numberedFileName(exportName, i + 1, options.variations));
            if (auto written = writeHit(sound, file, seed + i, true); written.failed())
                return written;
        }
        return Outcome::success();
    }

    // Carries on after a failed sound, so one bad file doesn't cost the others, and reports the
    // total at the end: with one failure among eight, "only 7 of 8". kitFolder is a member because
    // renderSfz puts its file in the same folder.
    Outcome renderKit()
    {
        if (auto chosen = targetFolder(kitFolder); chosen.failed())
            return chosen;
        int written = 0;
        for (int s = 0; s < numSounds; ++s)
        {
            err << "Rendering " << soundName(s) << " (" << (s + 1) << " of " << numSounds << ")\n";
            const auto file = fileInsideFolder(kitFolder, exportFileName(presetName, soundName(s)));
            if (!writeHit(s, file, seed, false).failed())
                ++written;
        }
        if (written < numSounds)
            return Outcome::writeFailed("only " + juce::String(written) + " of " +
                                        juce::String(numSounds) + " WAVs could be written to " +
                                        kitFolder.getFullPathName());
        return Outcome::success();
    }

    Outcome renderSfz()
    {
        // Any missing WAV ends the job here, so no .sfz file is written that refers to it.
        if (auto kit = renderKit(); kit.failed())
            return kit;
        // Drops the folder part of the preset name: "Factory/Epic Ensemble" gives "Epic Ensemble".
        // A name without a slash, such as "Init", is kept whole.
        const auto shortName = presetName.fromLastOccurrenceOf("/", false, false);
        const auto file =
            fileInsideFolder(kitFolder, juce::File::createLegalFileName(shortName + ".sfz"));
        // Fixes the line ending to a plain newline on every platform.
        if (!file.replaceWithText(sfzInstrument(presetName, options.sampleRate), false, false,
                                  "\n"))
            return couldNotWrite(file);
        out << file.getFullPathName() << "\n";
        return Outcome::success();
    }

    Outcome renderMidi(const MidiSong& song)
    {
        const auto songName = pathFromCommandLine(options.midiPath).getFileNameWithoutExtension();
        std::vector<juce::File> targets;
        if (options.stems)
        {
            juce::File folder;
            if (auto chosen = stemsFolder(folder); chosen.failed())
                return chosen;
            // Targets are added in bus order, because renderMidiSong writes bus b to targets[b].
            for (int b = 0; b < processor->getBusCount(false); ++b)
                targets.push_back(fileInsideFolder(
                    folder,
                    juce::File::createLegalFileName(
                        songName + " - " + processor->getBus(false, b)->getName() + ".wav")));
        }
        else
        {
            // Adds an empty file first, which singleTarget then fills in through the reference.
            targets.emplace_back();
            if (auto chosen = singleTarget(songName + ".wav", targets.back()); chosen.failed())
                return chosen;
        }

        MidiRenderSettings settings;
        settings.sampleRate = options.sampleRate;
        settings.stems = options.stems;
        settings.tailSeconds = processor->getTailLengthSeconds();

        int reported = 0;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        std::int64_t length = 0;
        const auto rendered = renderMidiSong(
            *processor, song, settings, targets,
            [&](double done)
            {
                // Progress arrives after each block, but a line is printed only when a new tenth
                // is reached: 0.29 gives 2 and 0.31 gives 3, which prints 30%. A short song can
                // skip steps, going from 0.05 straight to 0.25 and printing just 20%.
                const int tenth = static_cast<int>(done * 10.0);
                if (tenth > reported)
                    err << "Rendering " << songName << ": " << (tenth * 10) << "%\n";
                reported = juce::jmax(reported, tenth);
            },
            &length);
        if (rendered.failed())
            return rendered;
        // length is set by renderMidiSong and covers the song plus the tail that was kept, so the
        // speed refers to audio that is in the files.
        reportSpeed(static_cast<double>(length) / options.sampleRate,
                    (juce::Time::getMillisecondCounterHiRes() - started) * 0.001);
        // Printed only after the whole render has succeeded, so a failed one lists no stems.
        for (const auto& target : targets)
            out << target.getFullPathName() << "\n";
        return Outcome::success();
    }

    void reportSpeed(double audioSeconds, double wallSeconds)
    {
        // The lower limit on the wall time keeps a render too short to measure from dividing by
        // zero. Ten seconds of audio in 0.5 s prints 20.0x.
        err << "Rendered " << juce::String(audioSeconds, 2) << " s of audio in "
            << juce::String(wallSeconds, 2) << " s ("
            << juce::String(audioSeconds / juce::jmax(wallSeconds, 1.0e-6), 1) << "x real time)\n";
    }

    // Renders one sound with the parameters the preset left in the processor. The path is printed
    // after the file has been written, so a failed hit doesn't appear in the output.
    Outcome writeHit(int sound, const juce::File& file, std::int64_t hitSeed, bool living)
    {
        OfflineRenderSettings settings;
        settings.sampleRate = options.sampleRate;
        settings.maxSeconds = exportSeconds;
        settings.seed = hitSeed;
        settings.living = living;
        settings.tempo = options.tempo.value_or(defaultTempo);
        const auto buffer =
            renderSoundOffline(engineFactory, processor->parameters, sound, settings);
        if (!writeWavFile(buffer, file, options.sampleRate))
            return couldNotWrite(file);
        out << file.getFullPathName() << "\n";
        return Outcome::success();
    }

    // --out names the file, or a folder (existing, or written with a trailing slash) that
    // receives the default name; without it the file goes to the Exports folder.
    Outcome singleTarget(const juce::String& defaultName, juce::File& target) const
    {
        // The trailing slash is looked for in the text as typed, since a File doesn't keep it. If
        // no folder "takes" exists, "--out takes/" puts the default name inside a new folder,
        // while "--out takes" names the file itself.
        if (options.outPath.isEmpty())
            target = fileInsideFolder(exportsFolder(), defaultName);
        else if (const auto path = pathFromCommandLine(options.outPath);
                 path.isDirectory() || options.outPath.endsWithChar('/'))
            target = fileInsideFolder(path, defaultName);
        else
            target = path;
        // Creates the folder the file goes into; this also succeeds when it already exists.
        if (!target.getParentDirectory().createDirectory().wasOk())
            return couldNotWrite(target);
        return Outcome::success();
    }

    Outcome targetFolder(juce::File& folder) const
    {
        return createFolder(options.outPath.isEmpty() ? exportsFolder()
                                                      : pathFromCommandLine(options.outPath),
                            folder);
    }

    // Stems are several files, so "--out song.wav" names their folder "song" beside it rather
    // than making a folder that looks like a WAV file.
    Outcome stemsFolder(juce::File& folder) const
    {
        // An empty outPath resolves to the working directory, so the option itself is tested too.
        // A path that is nothing but ".wav" has no name left for a folder and is passed on to
        // targetFolder.
        if (const auto path = pathFromCommandLine(options.outPath);
            options.outPath.isNotEmpty() && path.hasFileExtension("wav") &&
            path.getFileNameWithoutExtension().isNotEmpty())
            return createFolder(path.getSiblingFile(path.getFileNameWithoutExtension()), folder);
        return targetFolder(folder);
    }

    static Outcome createFolder(const juce::File& path, juce::File& folder)
    {
        folder = path;
        // Tested before creating anything, so a file in the way gets a clearer message than a
        // failed creation.
        if (folder.existsAsFile())
            return Outcome::writeFailed(folder.getFullPathName() + " is a file, not a folder");
        if (!folder.createDirectory().wasOk())
            return Outcome::writeFailed("couldn't create the folder " + folder.getFullPathName());
        return Outcome::success();
    }

    // The index isn't checked here; it must come from findSound after its -1 has been ruled out,
    // or from a loop over numSounds.
    const juce::String& soundName(int sound) const
    {
        return getKitDescriptor().pads[static_cast<std::size_t>(sound)].name;
    }

    const RenderOptions& options;
    EngineFactory engineFactory;
    std::ostream& out;
    std::ostream& err;
    // Overwritten in run before any render reads it.
    std::int64_t seed = offlineRenderSeed;
    bool reportSeed = false;
    std::unique_ptr<KitProcessor> processor;
    juce::String presetName{"Init"};
    juce::File kitFolder;
};

} // namespace

int runRenderer(const juce::StringArray& arguments, std::ostream& out, std::ostream& err,
                const EngineFactory& engineFactory)
{
    const auto parsed = parseRenderOptions(arguments);
    if (parsed.outcome.failed())
    {
        err << programName << ": " << parsed.outcome.message << "\n";
        return parsed.outcome.exitCode;
    }
    // Help is tested before version, so giving both prints the help text.
    if (parsed.options.showHelp)
    {
        out << usageText(programName);
        return exitSuccess;
    }
    if (parsed.options.showVersion)
    {
        out << programName << " " << JucePlugin_VersionString << " ("
            << getKitDescriptor().productName << ")\n";
        return exitSuccess;
    }

    // An empty engineFactory falls back to the kit's own. The session keeps a reference to
    // parsed.options, so parsed has to stay alive until run returns.
    RenderSession session(
        parsed.options, engineFactory ? engineFactory : getKitDescriptor().engineFactory, out, err);
    const auto outcome = session.run();
    if (outcome.failed())
        err << programName << ": " << outcome.message << "\n";
    return outcome.exitCode;
}

} // namespace sorrelin::render
