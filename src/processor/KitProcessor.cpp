/*
 * Turns MIDI notes, pad presses and parameter values into audio through an engine, block by block.
 * processBlock hands over parameters and tempo, clears the buffer, applies mutes and pad requests,
 * then walks the MIDI events; a note that finds a sound first renders the audio up to its own
 * position, so blockPosition marks how far the block is done. Output gain, clipping and metering
 * follow once the whole block is rendered. Requests and settings from other threads arrive through
 * atomics: the press and release masks, the note map and the raw parameter values.
 */
#include "processor/KitProcessor.h"

#include "editor/KitEditor.h"
#include "kit/ParameterIds.h"
#include "processor/OutputStage.h"

namespace sorrelin
{
namespace
{

constexpr int reverbIndex = numSounds;
constexpr int maxSegment = 256;
constexpr int minMeterScratch = 64;
constexpr int unpreparedMeterScratch = 512;

int numDescribedSounds(const KitDescriptor& d)
{
    return static_cast<int>(d.pads.size());
}

/** The distinct channels the engine may have written this block. */
struct RoutedChannels
{
    explicit RoutedChannels(const EngineOutputs& routing)
    {
        // Sounds without an own output share the main pair, so the same pointer turns up many
        // times. Keeping each one once matters because applyOutputStage applies the gain in place,
        // and a repeated channel would get it twice.
        auto note = [this](float* p)
        {
            if (p != nullptr && !contains(p))
                channels[count++] = p;
        };
        for (auto* p : routing.left)
            note(p);
        for (auto* p : routing.right)
            note(p);
        note(routing.reverbLeft);
        note(routing.reverbRight);
    }

    bool contains(const float* p) const
    {
        return std::find(channels.begin(), channels.begin() + count, p) != channels.begin() + count;
    }

    std::array<float*, 2 * soundSlots + 2> channels{};
    std::ptrdiff_t count = 0;
};

} // namespace

// The bus order is a contract with ownOutputChannel, which takes index + 1 as the bus number: Main
// first, then the pads in table order, then Reverb. Moving a bus here sends sounds to the wrong
// output.
KitProcessor::BusesProperties KitProcessor::makeBuses(const KitDescriptor& d)
{
    auto buses = BusesProperties().withOutput("Main", juce::AudioChannelSet::stereo(), true);
    for (const auto& pad : d.pads)
        buses = buses.withOutput(pad.name, juce::AudioChannelSet::stereo(), true);
    return buses.withOutput("Reverb", juce::AudioChannelSet::stereo(), true);
}

KitProcessor::KitProcessor(EngineFactory engineFactory)
    : juce::AudioProcessor(makeBuses(getKitDescriptor()))
    , descriptor(&getKitDescriptor())
    , parameters(*this, nullptr, juce::Identifier(descriptor->productName.removeCharacters(" ")),
                 descriptor->parameterLayout())
    , presetLibrary(*this, parameters, descriptor->productName, descriptor->presetExtension)
    , editHistory(*this, presetLibrary,
                  {[this] { return notesToTree(); },
                   [this](const juce::ValueTree& tree) { notesFromTree(tree); },
                   [this] { return notesVersion.load(); }})
{
    const auto seed = takes.seed();
    engine = engineFactory ? engineFactory(seed) : descriptor->engineFactory(seed);

    // The pointers must be bound before any block runs, since the audio code reads mutes, own
    // outputs and output level through them without a lookup by name.
    bindParameterValues();
    meterScratch.assign(static_cast<std::size_t>(2 * numSounds * unpreparedMeterScratch), 0.0f);
    meterScratchLength = unpreparedMeterScratch;
    // The engine binds its parameter sources on its first call; do that here, off the audio
    // thread, so even a host that skips prepareToPlay never makes processBlock allocate.
    engine->setParameters(parameters);
    outputGain.reset(48000.0, 0.05);

    presetLibrary.writeFactoryPresets(descriptor->factoryPresets, descriptor->factoryVersion);
    resetNotes();
    loadDefaultNotes();
    // Told last, when the reset and the default notes are both in place, so the history sees the
    // finished map.
    editHistory.noteMapReplaced();

    // Under the other wrappers the announcer stays null, which is why each use of it checks first.
    if (wrapperType == wrapperType_LV2)
        valueAnnouncer = std::make_unique<ValueAnnouncer>(*this);
}

KitProcessor::~KitProcessor() = default;

void KitProcessor::bindParameterValues()
{
    for (const auto& pad : descriptor->pads)
    {
        const auto i = static_cast<std::size_t>(pad.index);
        muteValues[i] = parameters.getRawParameterValue(pad.muteParamId);
        ownOutValues[i] = parameters.getRawParameterValue(pad.ownOutParamId);
    }
    ownOutValues[reverbIndex] = parameters.getRawParameterValue(internId("reverbOwnOut"));
    outputValue = parameters.getRawParameterValue(internId("output"));
}

const juce::String KitProcessor::getName() const
{
    return descriptor->productName;
}

void KitProcessor::setCurrentProgram(int index)
{
    if (programs.load(index))
        announceValuesToHost();
}

double KitProcessor::getTailLengthSeconds() const
{
    return descriptor->tailSeconds;
}

juce::AudioProcessorEditor* KitProcessor::createEditor()
{
    return new KitEditor(*this);
}

// Accepts a stereo main output with no input buses. Each further output may be stereo or disabled;
// a sound whose own bus is disabled falls back to the main pair in buildRouting.
bool KitProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    if (layout.outputBuses.isEmpty() || layout.outputBuses[0] != juce::AudioChannelSet::stereo())
        return false;
    for (int i = 1; i < layout.outputBuses.size(); ++i)
    {
        const auto& bus = layout.outputBuses.getReference(i);
        if (!bus.isDisabled() && bus != juce::AudioChannelSet::stereo())
            return false;
    }
    return layout.inputBuses.isEmpty();
}

void KitProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine->prepare(sampleRate);
    meters.prepare(sampleRate);
    // The host's whole block in one render, as without meters, so metering changes no sample;
    // and no longer, so the pairs lie close together in the cache.
    meterScratchLength = std::max(minMeterScratch, maximumExpectedSamplesPerBlock);
    meterScratch.assign(static_cast<std::size_t>(2 * numSounds * meterScratchLength), 0.0f);
    outputGain.reset(sampleRate, 0.05);
    // Sets the current value as well as the target, so playback starts at the right level instead
    // of gliding there over the 50 ms ramp.
    outputGain.setCurrentAndTargetValue(outputGainForDecibels(outputValue->load()));
    takes.forgetTransport();
    // The LV2 wrapper prepares the processor once, as the host instantiates it and after the
    // wrapper's own parameter listener is in place; the values reach the host from its first block.
    announceValuesToHost();
}

void KitProcessor::announceValuesToHost()
{
    if (valueAnnouncer != nullptr)
        valueAnnouncer->announce();
}

// Leaves a pad press for the next block to pick up in startPadPresses. Each sound has one bit and
// one velocity, so two presses before that block merge into one hit with the later velocity. The
// range check also keeps the bit shift valid.
void KitProcessor::requestPress(int sound, float velocity)
{
    if (sound < 0 || sound >= numDescribedSounds(*descriptor))
        return;
    // A NaN would slip through the clamp, because it fails every comparison, so non-finite
    // velocities are replaced first.
    const float v =
        std::isfinite(velocity) ? juce::jlimit(0.0f, 1.0f, velocity) : defaultPressVelocity;
    pressVelocities[static_cast<std::size_t>(sound)].store(v, std::memory_order_relaxed);
    // The velocity is stored before the bit is set. This release pairs with the acquire in
    // startPadPresses, so whoever sees the bit also sees its velocity.
    pressMask.fetch_or(1u << sound, std::memory_order_release);
}

void KitProcessor::requestRelease(int sound)
{
    if (sound >= 0 && sound < numDescribedSounds(*descriptor))
        releaseMask.fetch_or(1u << sound);
}

std::uint32_t KitProcessor::triggerCount(int sound) const
{
    if (sound < 0 || sound >= soundSlots)
        return 0;
    return triggerCounts[static_cast<std::size_t>(sound)].load();
}

// Gives the first channel of a sound's own bus, or -1 when that bus is missing, disabled or beyond
// the buffer. The channels of all earlier buses are added up, so a disabled one takes no room:
// with stereo buses throughout, index 2 is bus 3 and starts at channel 6, which needs a buffer of
// at least 8 channels.
int KitProcessor::ownOutputChannel(int index, int totalChannels) const
{
    const int bus = index + 1;
    if (index < 0 || bus >= getBusCount(false))
        return -1;
    if (getChannelCountOfBus(false, bus) == 0)
        return -1;
    int first = 0;
    for (int b = 0; b < bus; ++b)
        first += getChannelCountOfBus(false, b);
    return first + 1 < totalChannels ? first : -1;
}

NoteTarget KitProcessor::lookupNote(int note) const
{
    if (note < 0 || note > 127)
        return {};
    return unpackNoteEntry(noteMap[static_cast<std::size_t>(note)].load());
}

// Lets the keys range win over the note map: inside it, a note plays the chosen pad transposed by
// its distance from the root, so note 64 with root 60 gives +4 semitones. The two ends may be
// stored in either order. Without a valid keys pad, or outside the range, the map decides.
NoteTarget KitProcessor::resolveNote(int note) const
{
    const int pad = keysPad.load();
    if (pad >= 0 && pad < numDescribedSounds(*descriptor))
    {
        const int low = keysLow.load();
        const int high = keysHigh.load();
        if (note >= std::min(low, high) && note <= std::max(low, high))
            return {pad, 0, note - keysRoot.load()};
    }
    return lookupNote(note);
}

// Clears the whole map before storing the kit's defaults, so notes absent from the table end up as
// 0, the same entry a default with a negative pad gets. A keys pad of -1 switches the keys range
// off in resolveNote. The version goes up last, when the new map is complete.
void KitProcessor::resetNotes()
{
    for (auto& entry : noteMap)
        entry.store(0);
    for (const auto& d : descriptor->defaultNotes)
        if (d.note >= 0 && d.note <= 127)
            noteMap[static_cast<std::size_t>(d.note)].store(
                d.pad < 0 ? 0u : packNoteEntry({d.pad, d.variant, d.semitones}));
    keysPad.store(-1);
    keysLow.store(60);
    keysHigh.store(84);
    keysRoot.store(60);
    ++notesVersion;
}

// The block's tempo, remembered when the host reported one so that offline renders use it too.
double KitProcessor::readHostTempo()
{
    // A tempo of 20 or less counts as not reported: the block then runs at defaultTempo, while
    // receivedTempo keeps the last usable value for lastHostTempo.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 20.0)
            {
                receivedTempo.store(static_cast<float>(*bpm), std::memory_order_relaxed);
                return *bpm;
            }
    return defaultTempo;
}

void KitProcessor::restartTakesWhereTheHostStarts(int numSamples)
{
    auto* head = getPlayHead();
    const auto position =
        head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>{};
    if (const auto seed = takes.restartForBlock(position, isNonRealtime(), numSamples))
        engine->restartRandom(*seed);
}

void KitProcessor::setSameTakes(bool on)
{
    takes.setSameTakes(on);
    // The setting is no parameter, so the host is told separately that the state to be saved has
    // changed.
    updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
}

double KitProcessor::lastHostTempo() const
{
    return static_cast<double>(receivedTempo.load(std::memory_order_relaxed));
}

// Chokes a sound only on the block where its mute goes from off to on; wasMuted holds the previous
// block's state for that. The muted flags set here also serve handleNote for the rest of the
// block, so this must run before the events.
void KitProcessor::chokeNewlyMutedSounds()
{
    for (int i = 0; i < numDescribedSounds(*descriptor); ++i)
    {
        const auto s = static_cast<std::size_t>(i);
        muted[s] = muteValues[s]->load() > 0.5f;
        if (muted[s] && !wasMuted[s])
            engine->choke(i);
        wasMuted[s] = muted[s];
    }
}

void KitProcessor::startPadPresses()
{
    // The exchange takes all waiting presses and clears them in one step, so a press arriving
    // meanwhile is kept for the next block.
    const auto pressed = pressMask.exchange(0, std::memory_order_acquire);
    for (int i = 0; i < numDescribedSounds(*descriptor); ++i)
    {
        if ((pressed & (1u << i)) == 0)
            continue;
        const auto velocity =
            pressVelocities[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
        engine->noteOn(i, 0, velocity, true, 0.0f);
        ++triggerCounts[static_cast<std::size_t>(i)];
    }
}

void KitProcessor::stopPadReleases()
{
    // Runs after startPadPresses, so a press and release that both arrive between two blocks start
    // the sound and then stop its roll, not the other way round.
    const auto released = releaseMask.exchange(0);
    for (int i = 0; i < numDescribedSounds(*descriptor); ++i)
        if ((released & (1u << i)) != 0)
            engine->stopRoll(i);
}

// Points each sound and the reverb at a channel pair of the buffer: its own bus when that is
// switched on and available, otherwise channels 0 and 1. The buffer must have at least two
// channels, which processBlock checks before calling.
EngineOutputs KitProcessor::buildRouting(juce::AudioBuffer<float>& buffer) const
{
    const int channels = buffer.getNumChannels();
    auto channelPointer = [&](int ch) { return buffer.getWritePointer(ch); };

    EngineOutputs routing;
    auto route = [&](int index, float*& left, float*& right)
    {
        const bool own = ownOutValues[static_cast<std::size_t>(index)]->load() > 0.5f;
        const int ch = own ? ownOutputChannel(index, channels) : -1;
        left = channelPointer(ch >= 0 ? ch : 0);
        right = channelPointer(ch >= 0 ? ch + 1 : 1);
    };
    for (int i = 0; i < numDescribedSounds(*descriptor); ++i)
        route(i, routing.left[static_cast<std::size_t>(i)],
              routing.right[static_cast<std::size_t>(i)]);
    route(reverbIndex, routing.reverbLeft, routing.reverbRight);
    return routing;
}

// Renders the samples from one position up to, but not including, another, and moves blockPosition
// there. The routing holds pointers to the start of the block, so a copy is advanced and the
// caller's stays usable for later segments. An empty range returns at once, as with two events on
// the same sample.
void KitProcessor::renderSegment(const EngineOutputs& routing, int from, int to)
{
    if (to <= from)
        return;
    if (meteringSounds)
    {
        renderMeteredSegment(routing, from, to);
        return;
    }
    auto advanced = routing;
    auto advance = [from](float*& p)
    {
        if (p != nullptr)
            p += from;
    };
    for (auto& p : advanced.left)
        advance(p);
    for (auto& p : advanced.right)
        advance(p);
    advance(advanced.reverbLeft);
    advance(advanced.reverbRight);
    engine->render(advanced, to - from);
    blockPosition = to;
}

// Each sound into its own scratch pair, measured, then added where the routing sends it, in the
// sounds' order after the reverb return, as the engine itself adds them: the same sums.
void KitProcessor::renderMeteredSegment(const EngineOutputs& routing, int from, int to)
{
    const int sounds = numDescribedSounds(*descriptor);
    // A segment longer than the scratch is rendered in pieces: 600 samples with a scratch length
    // of 512 become 512 and 88.
    for (int start = from; start < to; start += meterScratchLength)
    {
        const int n = std::min(meterScratchLength, to - start);
        EngineOutputs scratchRouting;
        for (int s = 0; s < sounds; ++s)
        {
            // Each sound owns two neighbouring runs of meterScratchLength samples. With a length
            // of 512, sound 3 has its left side at 3072 and its right at 3584.
            auto* pair =
                meterScratch.data() + static_cast<std::ptrdiff_t>(2 * s) * meterScratchLength;
            scratchRouting.left[static_cast<std::size_t>(s)] = pair;
            scratchRouting.right[static_cast<std::size_t>(s)] = pair + meterScratchLength;
        }
        scratchRouting.reverbLeft = routing.reverbLeft + start;
        scratchRouting.reverbRight = routing.reverbRight + start;
        engine->render(scratchRouting, n);

        for (int s = 0; s < sounds; ++s)
        {
            const auto i = static_cast<std::size_t>(s);
            float* left = scratchRouting.left[i];
            float* right = scratchRouting.right[i];
            const auto l = juce::FloatVectorOperations::findMinAndMax(left, n);
            const auto r = juce::FloatVectorOperations::findMinAndMax(right, n);
            // Untouched pairs stay clear, so a resting sound costs only this look.
            if (l.getStart() == 0.0f && l.getEnd() == 0.0f && r.getStart() == 0.0f &&
                r.getEnd() == 0.0f)
                continue;
            // The minimum is negated so that negative swings count: extremes of -0.8 and 0.5 give
            // a peak of 0.8. The maximum then carries over all segments of the block.
            const float peak = std::max({-l.getStart(), l.getEnd(), -r.getStart(), r.getEnd()});
            soundPeaks[i] = std::max(soundPeaks[i], peak);
            // Clearing while adding leaves the pair silent for the next piece, which the engine
            // renders into without a separate fill.
            addAndClear(routing.left[i] + start, left, n);
            addAndClear(routing.right[i] + start, right, n);
        }
    }
    blockPosition = to;
}

void KitProcessor::handleNote(int note, int velocity, int position, const EngineOutputs& routing)
{
    const bool isOn = velocity > 0;
    const int learn = learnPad.load();
    // While a pad is learning, a note-on rewrites its map entry before the lookup below, so the
    // same hit already plays the learned pad unless the keys range claims that note.
    if (isOn && learn >= 0 && learn < numDescribedSounds(*descriptor))
    {
        noteMap[static_cast<std::size_t>(note)].store(packNoteEntry({learn, 0, 0}));
        ++notesVersion;
    }

    const auto target = resolveNote(note);
    if (target.sound < 0)
        return;

    // Everything before the event must be rendered with the old state. In a block of 512, a note
    // at sample 100 renders 0 to 100 first, and the new sound begins exactly there.
    renderSegment(routing, blockPosition, position);
    if (!isOn)
    {
        engine->stopRoll(target.sound);
        return;
    }
    // Checked only after the note-off branch, so a muted sound can still have its roll stopped.
    if (muted[static_cast<std::size_t>(target.sound)])
        return;
    engine->noteOn(target.sound, target.variant, static_cast<float>(velocity) / 127.0f, true,
                   static_cast<float>(target.semitones));
    ++triggerCounts[static_cast<std::size_t>(target.sound)];
}

// Reads the raw bytes, so no event (system-exclusive included) is ever copied.
void KitProcessor::handleMidiEvent(const juce::MidiMessageMetadata& event,
                                   const EngineOutputs& routing, int blockLength)
{
    if (event.numBytes < 3 || event.data == nullptr)
        return;
    // Masking off the low four bits drops the MIDI channel, so notes on all 16 channels are
    // treated alike.
    const auto status = event.data[0] & 0xF0;
    const int data1 = event.data[1] & 0x7F;
    const int data2 = event.data[2] & 0x7F;
    // Positions never go back before what is already rendered, nor past the block. The
    // narrow-buffer path passes a length of 0, which puts each event at 0 and renders nothing
    // here.
    const int position = juce::jlimit(blockPosition, blockLength, event.samplePosition);

    // Controllers 120 (all sound off) and 123 (all notes off) are caught before the general
    // controller branch, so they stop rolls and never reach midiLearn.
    if (status == 0xB0 && (data1 == 120 || data1 == 123))
    {
        renderSegment(routing, blockPosition, position);
        for (int i = 0; i < numDescribedSounds(*descriptor); ++i)
            engine->stopRoll(i);
    }
    else if (status == 0x90)
    {
        handleNote(data1, data2, position, routing);
    }
    else if (status == 0x80)
    {
        handleNote(data1, 0, position, routing);
    }
    else if (status == 0xB0)
    {
        midiLearn.handleController(data1, data2);
    }
}

void KitProcessor::applyOutputStage(juce::AudioBuffer<float>& buffer, const EngineOutputs& routing)
{
    const float decibels = outputValue->load();
    if (decibels != lastOutputDecibels)
    {
        lastOutputDecibels = decibels;
        outputGain.setTargetValue(outputGainForDecibels(decibels));
    }
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    auto* const* data = buffer.getArrayOfWritePointers();
    if (!outputGain.isSmoothing())
    {
        // A steady gain goes channel by channel: channels the engine was not routed to are
        // still clear, and one that stays below the clipper's knee costs one vectorised pass.
        const float g = outputGain.getTargetValue();
        const RoutedChannels routed(routing);
        // Reset first, because a main channel that nothing is routed to is not visited below and
        // must read as silent.
        mainPeaks = {};
        for (std::ptrdiff_t c = 0; c < routed.count; ++c)
        {
            auto* channel = routed.channels[static_cast<std::size_t>(c)];
            const float peak = applySteadyOutputGain(channel, numSamples, g);
            if (channel == data[0] || channel == data[1])
                mainPeaks[channel == data[0] ? 0 : 1] = peak;
        }
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        // The gain advances once per sample, outside the channel loop; taking it per channel would
        // speed up the ramp and give the channels different levels.
        const float g = outputGain.getNextValue();
        for (int ch = 0; ch < channels; ++ch)
            data[ch][i] = softClip(data[ch][i] * g);
    }
    mainPeaks = {buffer.getMagnitude(0, 0, numSamples), buffer.getMagnitude(1, 0, numSamples)};
}

void KitProcessor::publishLevels(int numSamples)
{
    meters.startBlock(numSamples);
    meters.setMainPeaks(mainPeaks[0], mainPeaks[1]);
    // When sound metering resumes after a pause, levels left from before are cleared so they do
    // not show as current.
    if (meteringSounds && !meteredLastBlock)
        meters.clearSoundLevels();
    meteredLastBlock = meteringSounds;
    if (!meteringSounds)
        return;
    for (int s = 0; s < numDescribedSounds(*descriptor); ++s)
        meters.setSoundPeak(s, soundPeaks[static_cast<std::size_t>(s)]);
}

void KitProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    if (valueAnnouncer != nullptr)
        valueAnnouncer->noteBlockProcessed();
    engine->setParameters(parameters);
    engine->setTempo(readHostTempo());
    // Comes before pad presses and MIDI, so a restarted random sequence already covers the first
    // hit of this block.
    restartTakesWhereTheHostStarts(buffer.getNumSamples());
    // Sounds are added into the buffer, so whatever the host left in it must go first.
    buffer.clear();

    chokeNewlyMutedSounds();
    startPadPresses();
    stopPadReleases();

    const int blockLength = buffer.getNumSamples();
    blockPosition = 0;
    meteringSounds = false;

    if (buffer.getNumChannels() < 2)
    {
        // A host that offers fewer than two channels still gets its events played; the audio
        // goes to a scratch pair in short segments.
        EngineOutputs routing;
        routing.left.fill(scratch.data());
        routing.right.fill(scratch.data() + maxSegment);
        routing.reverbLeft = scratch.data();
        routing.reverbRight = scratch.data() + maxSegment;
        for (const auto event : midi)
            handleMidiEvent(event, routing, 0);
        for (int pos = 0; pos < blockLength; pos += maxSegment)
        {
            // The scratch pair is reused for each piece and must be cleared, or the pieces would
            // pile up in it.
            scratch.fill(0.0f);
            blockPosition = 0;
            renderSegment(routing, 0, std::min(maxSegment, blockLength - pos));
        }
        buffer.clear();
        return;
    }

    // Read once per block, so all segments of a block take the same path even if a meter reader
    // comes or goes meanwhile.
    meteringSounds = soundMeterReaders.load(std::memory_order_relaxed) > 0;
    soundPeaks = {};
    const auto routing = buildRouting(buffer);
    for (const auto event : midi)
        handleMidiEvent(event, routing, blockLength);
    // Renders what is left after the last event, or the whole block when there were none. Gain and
    // metering have to wait for this, as they work on the complete block.
    renderSegment(routing, blockPosition, blockLength);
    applyOutputStage(buffer, routing);
    publishLevels(blockLength);
}

} // namespace sorrelin
