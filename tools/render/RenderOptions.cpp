/*
 * Turns the command line into checked RenderOptions, or into an Outcome with a one-line message.
 * parseRenderOptions looks each argument up in one of two tables, one for plain switches and one
 * for options with a value, whose small functions fill the options or call a parse function. What
 * to render is first noted in Flags and settled by chooseMode after the last argument, so the
 * order of the arguments doesn't matter for conflicts. The first bad argument ends the parsing.
 */
#include "RenderOptions.h"

#include <charconv>
#include <functional>
#include <map>

namespace sorrelin::render
{
namespace
{

constexpr int maxVariations = 1000;
constexpr double minTempo = 20.0;
constexpr double maxTempo = 400.0;

// Remembers which kinds of render were asked for. RenderOptions holds a single mode, which
// couldn't show that two were given.
struct Flags
{
    bool kit = false;
    bool sfz = false;
    bool midi = false;
    bool sound = false;
};

// Accepts the number only if it fills the whole text apart from outer spaces. " 42 " gives 42 and
// "-5" gives -5, while "12abc", "+5", an empty text and a value too large for 64 bits give
// nullopt.
std::optional<std::int64_t> parseInteger(const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    std::int64_t value = 0;
    const auto* first = utf8.data();
    const auto* last = first + utf8.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars stops quietly at the first character it can't use, so the end pointer has to be
    // compared as well.
    if (utf8.empty() || error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

// Leaves rate untouched on failure, so the default stays in place.
Outcome parseSampleRate(const juce::String& text, double& rate)
{
    const auto trimmed = text.trim();
    // getDoubleValue ignores what follows a leading number, so "44100Hz" would pass as 44100
    // without this test. containsOnly is true for an empty text, hence the separate check.
    const bool numeric = trimmed.isNotEmpty() && trimmed.containsOnly("0123456789.");
    const double hz = numeric ? trimmed.getDoubleValue() : 0.0;
    // Comparing doubles exactly works here because the rates are whole numbers. Text that isn't
    // numeric became 0, which isn't in the list.
    if (supportedSampleRates().contains(hz))
    {
        rate = hz;
        return Outcome::success();
    }
    // Built from the same list that the check uses, so the message follows when a rate is added.
    juce::StringArray rates;
    for (const auto r : supportedSampleRates())
        rates.add(juce::String(static_cast<int>(r)));
    return Outcome::badInput("unsupported sample rate \"" + text + "\" (use one of " +
                             rates.joinIntoString(", ") + ")");
}

// Takes 20 and 400 themselves as valid and leaves tempo untouched on failure. The limits are
// written out in the message and in usageText, so a change to minTempo or maxTempo has to be made
// there too.
Outcome parseTempo(const juce::String& text, std::optional<double>& tempo)
{
    const auto trimmed = text.trim();
    // Allows one decimal point at most: "120.5.1" would otherwise be read as 120.5. Refused text
    // becomes 0 and fails the range test below, so both errors share one message.
    const bool numeric = trimmed.isNotEmpty() && trimmed.containsOnly("0123456789.") &&
                         trimmed.indexOfChar('.') == trimmed.lastIndexOfChar('.');
    const double bpm = numeric ? trimmed.getDoubleValue() : 0.0;
    if (bpm < minTempo || bpm > maxTempo)
        return Outcome::badInput("--tempo needs beats per minute from 20 to 400, not \"" + text +
                                 "\"");
    tempo = bpm;
    return Outcome::success();
}

Outcome parseSeed(const juce::String& text, std::optional<std::int64_t>& seed)
{
    seed = parseInteger(text);
    if (!seed.has_value())
        return Outcome::badInput("--seed needs a whole number, not \"" + text + "\"");
    return Outcome::success();
}

Outcome parseVariations(const juce::String& text, int& count)
{
    const auto n = parseInteger(text);
    // Zero is refused because variations == 0 in the options means that --variations wasn't given.
    // The upper limit also makes the cast to int below safe.
    if (!n.has_value() || *n < 1 || *n > maxVariations)
        return Outcome::badInput("--variations needs a count from 1 to " +
                                 juce::String(maxVariations) + ", not \"" + text + "\"");
    count = static_cast<int>(*n);
    return Outcome::success();
}

// One thing to render, and the options that only make sense with it.
Outcome chooseMode(const Flags& flags, RenderOptions& options)
{
    // --kit and --sfz count as one choice, because the SFZ render writes the kit's WAVs as well.
    // "--kit --sfz" gives 1 here, and the mode below becomes Sfz since that flag is tested before
    // the kit falls out as the remainder.
    const int chosen =
        (flags.sound ? 1 : 0) + (flags.midi ? 1 : 0) + ((flags.kit || flags.sfz) ? 1 : 0);
    if (chosen == 0)
        return Outcome::badInput("nothing to render: give --sound, --kit, --sfz or --midi "
                                 "(see --help)");
    if (chosen > 1)
        return Outcome::badInput("choose one of --sound, --kit, --sfz or --midi");
    options.mode = flags.sound  ? RenderMode::Sound
                   : flags.midi ? RenderMode::Midi
                   : flags.sfz  ? RenderMode::Sfz
                                : RenderMode::Kit;
    // These checks need the final mode, so they run after it is set.
    if (options.stems && options.mode != RenderMode::Midi)
        return Outcome::badInput("--stems only goes with --midi");
    if (options.variations > 0 && options.mode != RenderMode::Sound)
        return Outcome::badInput("--variations only goes with --sound");
    if (options.tempo.has_value() && options.mode == RenderMode::Midi)
        return Outcome::badInput("--tempo only goes with --sound, --kit or --sfz (a MIDI file "
                                 "brings its own tempo map)");
    return Outcome::success();
}

} // namespace

const juce::Array<double>& supportedSampleRates()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const juce::Array<double> rates{44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    return rates;
}

ParsedOptions parseRenderOptions(const juce::StringArray& arguments)
{
    ParsedOptions parsed;
    auto& options = parsed.options;
    Flags flags;

    // The functions in both tables capture locals by reference and must not be kept beyond this
    // call. A repeated option overwrites its earlier value, so "--seed 1 --seed 2" gives 2.
    const std::map<juce::String, std::function<void()>> switches{
        {"--help", [&] { options.showHelp = true; }},
        {"--version", [&] { options.showVersion = true; }},
        {"--kit", [&] { flags.kit = true; }},
        {"--sfz", [&] { flags.sfz = true; }},
        {"--stems", [&] { options.stems = true; }},
    };
    const std::map<juce::String, std::function<Outcome(const juce::String&)>> valued{
        {"--sound",
         [&](const juce::String& v)
         {
             flags.sound = true;
             options.sound = v;
             return Outcome::success();
         }},
        {"--midi",
         [&](const juce::String& v)
         {
             flags.midi = true;
             options.midiPath = v;
             return Outcome::success();
         }},
        {"--preset",
         [&](const juce::String& v)
         {
             options.preset = v;
             return Outcome::success();
         }},
        {"--out",
         [&](const juce::String& v)
         {
             options.outPath = v;
             return Outcome::success();
         }},
        {"--sample-rate",
         [&](const juce::String& v) { return parseSampleRate(v, options.sampleRate); }},
        {"--tempo", [&](const juce::String& v) { return parseTempo(v, options.tempo); }},
        {"--seed", [&](const juce::String& v) { return parseSeed(v, options.seed); }},
        {"--variations",
         [&](const juce::String& v) { return parseVariations(v, options.variations); }},
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto name = arguments[i];
        std::optional<juce::String> inlineValue;
        if (name.startsWith("--") && name.contains("="))
        {
            // Splits at the first equals sign only, so "--out=a=b.wav" gives the value "a=b.wav".
            inlineValue = name.fromFirstOccurrenceOf("=", false, false);
            name = name.upToFirstOccurrenceOf("=", false, false);
        }

        // A switch written with a value, such as "--kit=yes", isn't taken here. It isn't in the
        // other table either and ends as an unknown option.
        if (const auto flag = switches.find(name); flag != switches.end() && !inlineValue)
        {
            flag->second();
            continue;
        }
        const auto option = valued.find(name);
        if (option == valued.end())
        {
            parsed.outcome = Outcome::badInput(
                (name.startsWith("-") ? "unknown option " : "unexpected argument ") +
                arguments[i].quoted() + " (see --help)");
            return parsed;
        }
        if (!inlineValue && i + 1 >= arguments.size())
        {
            parsed.outcome = Outcome::badInput(name + " needs a value (see --help)");
            return parsed;
        }
        // Takes the next argument whatever it looks like, so "--seed -5" works, and moves i past
        // it so that it isn't read as an option.
        const auto value = inlineValue ? *inlineValue : arguments[++i];
        // Refusing empty values lets the rest of the program read an empty preset or outPath as
        // "not given".
        if (value.isEmpty())
        {
            parsed.outcome = Outcome::badInput(name + " needs a value (see --help)");
            return parsed;
        }
        if (parsed.outcome = option->second(value); parsed.outcome.failed())
            return parsed;
    }

    // Help and version need nothing to render, so "--help" alone is valid. A bad argument beside
    // them has already returned above.
    if (!options.showHelp && !options.showVersion)
        parsed.outcome = chooseMode(flags, options);
    return parsed;
}

juce::String usageText(const juce::String& programName)
{
    // The text is one raw string printed as it stands. Its rates, tempo limits and default values
    // are typed in, so they have to be kept in step with the code by hand.
    return "Usage: " + programName + R"( WHAT [OPTIONS]
Renders the Vellmark Sorrelin kit to 24-bit stereo WAV files, without a host.

What to render (choose one):
  --sound NAME      one hit of one sound (display name such as "O-daiko", or id such as
                    "odaiko"), as the editor's Export... writes it
  --kit             every sound, one WAV each, named as Export Kit... names them
  --sfz             the kit as an SFZ instrument: the eight WAVs and an .sfz file that maps
                    each one to its factory note
  --midi FILE       a Standard MIDI File (format 0 or 1, any channel) played through the
                    complete instrument, following the file's tempo map; the tail rings out
                    to silence or for at most 8 s

Options:
  --preset NAME     settings from a factory or user preset, named as the preset list names it
                    (e.g. "Factory/Epic Ensemble"); without it the built-in defaults
  --out PATH        the WAV file, or the folder for several files (created when missing);
                    default: the Exports folder in Documents/Pelloran/Vellmark Sorrelin
  --sample-rate HZ  44100 (default), 48000, 88200, 96000, 176400 or 192000
  --tempo BPM       with --sound, --kit or --sfz: the song's tempo, from 20 to 400 (default
                    120); the Swell rises over bars of it, so it lands on the song's bar line
  --seed N          seed of the random generator, so renders repeat; default 24301 for
                    sounds and the kit, the current time for --midi and --variations
  --stems           with --midi: one WAV per output bus (Main, each sound, Reverb); a sound
                    leaves Main for its own bus when its Own Out switch is on in the preset.
                    --out names their folder; "--out song.wav" writes them into "song/"
  --variations N    with --sound: N renders with Living on and N different seeds, written
                    as numbered WAVs
  --help            this text
  --version         the version

Exit status: 0 on success, 2 for bad usage or bad input, 1 when a file could not be written.
)";
}

} // namespace sorrelin::render
