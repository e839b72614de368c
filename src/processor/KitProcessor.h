#pragma once

#include "kit/KitDescriptor.h"
#include "presets/AbCompare.h"
#include "presets/EditHistory.h"
#include "presets/PresetLibrary.h"
#include "processor/FactoryPrograms.h"
#include "processor/LevelMeters.h"
#include "processor/MidiLearn.h"
#include "processor/NoteMap.h"
#include "processor/PlaybackTakes.h"
#include "processor/ValueAnnouncer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <limits>

namespace sorrelin
{

/** The plug-in object the host talks to: buses, parameters, note map, routing to the output
    buses and the output stage, around one KitEngine that does all the synthesis. */
class KitProcessor : public juce::AudioProcessor
{
public:
    /** Builds the engine through the descriptor's factory unless another one is given. */
    explicit KitProcessor(EngineFactory engineFactory = {});
    ~KitProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    int getNumPrograms() override { return programs.count(); }
    int getCurrentProgram() override { return programs.current(); }
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override { return programs.name(index); }
    void changeProgramName(int, const juce::String&) override {}

    // Editor-facing; message thread.
    /** Velocity a pad press plays at unless the click says otherwise. */
    static constexpr float defaultPressVelocity = 0.9f;
    /** Starts the sound on the next block at this velocity (0-1). */
    void requestPress(int sound, float velocity = defaultPressVelocity);
    void requestRelease(int sound);
    std::uint32_t triggerCount(int sound) const;
    /** First buffer channel of the own bus of a sound (0-7) or the reverb (8), or -1. */
    int ownOutputChannel(int index, int totalChannels) const;
    /** One hit of a sound at the current settings, by its own fixed-seed engine with Living
        off; the live engine is never touched. */
    juce::AudioBuffer<float> renderSoundOffline(int sound, double sampleRate, bool withReverb,
                                                double maxSeconds);
    /** The last tempo the host reported (120 before any), so offline renders land where the
        song's bar does. */
    double lastHostTempo() const;
    /** Each sound's level is measured only while something shows it; the main output's always. */
    void startMeteringSounds() { soundMeterReaders.fetch_add(1); }
    void stopMeteringSounds() { soundMeterReaders.fetch_sub(1); }
    const LevelMeters& levelMeters() const { return meters; }
    /** The window's scale as this project keeps it (saved with the state), or 0 when the project
        has none yet and the window opens at the user's last size. */
    float getEditorScale() const { return editorScale.load(); }
    void setEditorScale(float scale) { editorScale.store(scale); }

    /** "Same takes on every playback": on, the generator restarts where the host's transport
        starts, jumps or renders offline (PlaybackTakes); off, every playback varies. */
    bool sameTakes() const { return takes.sameTakes(); }
    void setSameTakes(bool on);
    std::int64_t takeSeed() const { return takes.seed(); }

    // Note map core.
    NoteTarget resolveNote(int note) const;
    NoteTarget lookupNote(int note) const;
    void resetNotes();

    // Note map editing and persistence.
    void setNote(int note, const NoteTarget& target);
    void clearSoundNotes(int sound);
    std::vector<int> notesForSound(int sound) const;
    juce::ValueTree notesToTree() const;
    void notesFromTree(const juce::ValueTree& tree);
    juce::File defaultNotesFile() const;
    bool saveNotesAsDefault() const;

    // The notes popup's writes; message thread. Values outside the kit or 0-127 are clamped.
    /** The sound that learns the next played notes, or -1 for none. The editor and the popup
        notice it by its own value, so the note-map version is left alone. */
    void setLearnTarget(int sound);
    /** The Keys sound (-1 = off) and range; each bumps the note-map version. */
    void setKeysSound(int sound);
    void setKeysFrom(int note);
    void setKeysTo(int note);
    void setKeysRoot(int note);

    std::atomic<int> learnPad{-1};
    std::atomic<int> notesVersion{0};
    std::atomic<int> keysPad{-1};
    std::atomic<int> keysLow{60};
    std::atomic<int> keysHigh{84};
    std::atomic<int> keysRoot{60};

    const KitDescriptor* const descriptor;
    juce::AudioProcessorValueTreeState parameters;
    PresetLibrary presetLibrary;
    // The window's undo history and A/B, per instance while it lives.
    EditHistory editHistory;
    AbCompare abCompare{editHistory};
    MidiLearn midiLearn{*this, editHistory};

private:
    static BusesProperties makeBuses(const KitDescriptor& descriptor);
    void bindParameterValues();
    void loadDefaultNotes();
    int lastSoundIndex() const;
    /** A sound index or -1, as the Keys sound and the learn target hold them. */
    int clampedSoundOrNone(int sound) const;
    void chokeNewlyMutedSounds();
    void startPadPresses();
    void stopPadReleases();
    EngineOutputs buildRouting(juce::AudioBuffer<float>& buffer) const;
    void renderSegment(const EngineOutputs& routing, int from, int to);
    void renderMeteredSegment(const EngineOutputs& routing, int from, int to);
    void publishLevels(int numSamples);
    void handleMidiEvent(const juce::MidiMessageMetadata& event, const EngineOutputs& routing,
                         int blockLength);
    void handleNote(int note, int velocity, int position, const EngineOutputs& routing);
    void applyOutputStage(juce::AudioBuffer<float>& buffer, const EngineOutputs& routing);
    double readHostTempo();
    void restartTakesWhereTheHostStarts(int numSamples);
    void announceValuesToHost();

    FactoryPrograms programs{presetLibrary, *descriptor};
    std::array<std::atomic<std::uint32_t>, soundSlots> triggerCounts{};
    std::atomic<float> editorScale{0.0f};
    // One 32-bit word, written by the audio thread and read by offline renders.
    std::atomic<float> receivedTempo{static_cast<float>(defaultTempo)};
    static_assert(std::atomic<float>::is_always_lock_free);
    PlaybackTakes takes;
    std::unique_ptr<KitEngine> engine;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain{1.0f};
    float lastOutputDecibels = std::numeric_limits<float>::quiet_NaN(); // none applied yet
    std::atomic<std::uint32_t> pressMask{0};
    // Each press's velocity, stored before its bit is set, so the block that takes the bit
    // sees it.
    std::array<std::atomic<float>, soundSlots> pressVelocities{};
    std::atomic<std::uint32_t> releaseMask{0};
    std::array<bool, soundSlots> muted{};
    std::array<bool, soundSlots> wasMuted{};
    std::array<std::atomic<std::uint32_t>, 128> noteMap{};

    // Live parameter values, bound once at construction so processBlock never looks them up.
    std::array<std::atomic<float>*, soundSlots> muteValues{};
    std::array<std::atomic<float>*, soundSlots + 1> ownOutValues{};
    std::atomic<float>* outputValue = nullptr;
    int blockPosition = 0;

    // While sounds are metered the engine renders each into its own pair here, which is
    // measured and then added where the routing sends it. Sized in prepareToPlay.
    LevelMeters meters;
    std::atomic<int> soundMeterReaders{0};
    bool meteringSounds = false; // this block
    bool meteredLastBlock = false;
    int meterScratchLength = 0;
    std::vector<float> meterScratch;
    std::array<float, soundSlots> soundPeaks{};
    std::array<float, 2> mainPeaks{};

    // Stands in for the outputs when a host hands over fewer than two channels.
    std::array<float, 2 * 256> scratch{};

    // Only for LV2 hosts, which learn a value only when it changes; a VST3 host told every value
    // would mark its project changed. Declared last, so it goes before the parameters it reads.
    std::unique_ptr<ValueAnnouncer> valueAnnouncer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KitProcessor)
};

} // namespace sorrelin
