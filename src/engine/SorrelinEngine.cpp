/*
 * Turns notes into sounding voices and running rolls. A note-on passes a range check, then
 * startHit claims one pool voice per player and shapes it from the sound's current values, and
 * startRoll sets the clock for the strokes that follow. setParameters and setTempo change what
 * these two read, so both belong before the notes they should affect. Hits draw from one shared
 * random generator, so the number and order of draws decide what a seed reproduces.
 */
#include "engine/SorrelinEngine.h"

#include "engine/DrumModel.h"
#include "engine/ImpactModel.h"
#include "engine/SwellModel.h"
#include "kit/SoundCatalogue.h"

#include <cmath>

namespace sorrelin
{
namespace
{

bool isPlayedByDrummers(SoundModel model)
{
    return model == SoundModel::Drum || model == SoundModel::Kachi;
}

float levelGain(float decibels)
{
    // -20 dB gives 0.1; at -100 dB and below the gain is exactly zero, not merely tiny.
    return decibels > -100.0f ? std::pow(10.0f, decibels / 20.0f) : 0.0f;
}

/** Players fan out +0.25, -0.25, +0.5, -0.5, +0.75 around the sound's pan. */
float playerPanOffset(int player)
{
    // Integer division pairs the players: 1 and 2 both give 1, so 0.25, while 5 gives 3, so 0.75.
    const float offset = std::min(0.25f * static_cast<float>((player + 1) / 2), 0.8f);
    return player % 2 == 1 ? offset : -offset;
}

} // namespace

SorrelinEngine::SorrelinEngine(std::int64_t seed)
    : random(seed)
{
    const auto& catalogue = getSoundCatalogue();
    for (int s = 0; s < numSounds; ++s)
    {
        const auto i = static_cast<std::size_t>(s);
        values[i] = defaultSoundValues(s);
        models[i] = catalogue[i].model;
        canRoll[i] = catalogue[i].findControl(ControlId::Roll) != nullptr;
    }
    reset();
}

void SorrelinEngine::prepare(double newSampleRate)
{
    sampleRate = static_cast<float>(newSampleRate);
    reverbStage.prepare(sampleRate);
    reset();
}

// Clearing the active flags is enough for the voices, since allocateVoice overwrites the whole
// voice before reuse. Sound values, tempo and the random generator's position survive.
void SorrelinEngine::reset()
{
    for (auto& v : voices)
        v.active = false;
    poolIdle = true;
    for (auto& r : rolls)
        r.active = false;
    for (auto& c : chain)
        c.reset();
    reverbStage.reset();
}

void SorrelinEngine::setParameters(juce::AudioProcessorValueTreeState& tree)
{
    if (!sources.isBound())
        sources.bind(tree);
    sources.read(values, globals);
}

void SorrelinEngine::setTempo(double bpm)
{
    // The lower bound also keeps a zero tempo out of the division in samplesPerBeat.
    tempo = std::clamp(bpm, 20.0, 400.0);
}

void SorrelinEngine::noteOn(int sound, int variant, float velocity, bool living, float semitones)
{
    if (sound < 0 || sound >= numSounds)
        return;
    startHit(sound, velocity, living, semitones, 1.0f, true);
    startRoll(sound, variant, velocity, semitones);
}

void SorrelinEngine::choke(int sound)
{
    // The roll stops first, or its next stroke would sound after the choke. The voices stay active
    // while they fade.
    stopRoll(sound);
    const float fastFade = std::exp(-6.9f / (0.01f * sampleRate)); // 60 dB in 10 ms
    for (auto& v : voices)
        if (v.active && v.sound == sound)
            v.releaseFactor = fastFade;
}

void SorrelinEngine::stopRoll(int sound)
{
    if (sound >= 0 && sound < numSounds)
        rolls[static_cast<std::size_t>(sound)].active = false;
}

bool SorrelinEngine::isSounding() const
{
    if (!poolIdle)
        for (const auto& v : voices)
            if (v.active)
                return true;
    for (const auto& r : rolls)
        if (r.active)
            return true;
    return reverbStage.lastPeak() > 0.00002f;
}

int SorrelinEngine::activeVoices() const
{
    int count = 0;
    for (const auto& v : voices)
        count += v.active ? 1 : 0;
    return count;
}

// An enabled offset draws even when the living amount is 0, so a non-living note moves the
// generator on just the same; a disabled one draws nothing. startHit must set currentLivingAmount
// first.
float SorrelinEngine::livingOffset(bool enabled)
{
    if (!enabled)
        return 0.0f;
    return static_cast<float>(2.0 * random.next() - 1.0) * currentLivingAmount;
}

Voice& SorrelinEngine::allocateVoice()
{
    Voice* chosen = nullptr;
    for (auto& v : voices)
    {
        if (!v.active)
        {
            chosen = &v;
            break;
        }
    }
    if (chosen == nullptr)
    {
        // Every voice sounds: the oldest one stops, without a fade.
        chosen = &voices.front();
        // The strict comparison leaves equal ages to the voice earliest in the pool.
        for (auto& v : voices)
            if (v.age > chosen->age)
                chosen = &v;
    }
    *chosen = Voice{};
    chosen->active = true;
    poolIdle = false;
    return *chosen;
}

void SorrelinEngine::setUpVoice(Voice& voice, const HitSetup& hit)
{
    // The caller must have set voice.model, as allocateVoice returns a voice with default fields.
    switch (static_cast<SoundModel>(voice.model))
    {
    case SoundModel::Drum:
        voice.state = drumVoice(hit);
        break;
    case SoundModel::Kachi:
        voice.state = kachiVoice(hit);
        break;
    case SoundModel::Impact:
        voice.state = impactVoice(hit, random);
        break;
    case SoundModel::Swell:
        voice.state = swellVoice(hit);
        break;
    }
}

// Expects a sound number already in range. Only a hit with restartCrushFade set sets the Crush
// Fade clock back to zero.
void SorrelinEngine::startHit(int sound, float velocity, bool living, float semitones,
                              float strokeGain, bool restartCrushFade)
{
    const auto s = static_cast<std::size_t>(sound);
    const auto& v = values[s];
    if (restartCrushFade)
        chain[s].samplesSinceHit = 0.0;

    currentLivingAmount = living ? v[ControlId::Living] : 0.0f;
    const float pitchOffset = livingOffset(v.livPitch);
    const float toneOffset = livingOffset(v.livTone);
    const float envelopeOffset = livingOffset(v.livEnv);
    const float timingOffset = livingOffset(v.livTiming);

    // Keeps a negative velocity away from pow, where the fractional exponent would give NaN.
    const float vel = velocity > 0.0f ? std::min(velocity, 1.0f) : 0.0f;
    const float sensitivity = globals.velocitySensitivity;
    // Sensitivity 0 gives full gain at any velocity. At 0.5, a velocity of 0.25 gives 0.125 * 0.5
    // + 0.5 = 0.5625.
    const float velocityGain = std::pow(vel, 1.5f) * sensitivity + (1.0f - sensitivity);
    const float brightness = 0.5f + 0.5f * vel;
    const float envelope = std::pow(2.0f, 0.5f * envelopeOffset);

    const auto model = models[s];
    int players = 1;
    float spreadMs = 0.0f;
    if (isPlayedByDrummers(model))
    {
        players = std::clamp(roundHalfEven(v[ControlId::Players]), 1, 6);
        spreadMs = (1.0f + 0.5f * timingOffset) * v[ControlId::Spread];
    }

    const float pitch = 0.7f * pitchOffset + semitones;
    const float modelGain = model == SoundModel::Impact ? 0.55f : 0.5f;
    // Dividing by the root of the player count keeps the summed power of unrelated players level:
    // four players each get half the gain.
    const float hitGain = levelGain(v[ControlId::Level]) * modelGain * velocityGain *
                          (1.0f / std::sqrt(static_cast<float>(players)));

    for (int player = 0; player < players; ++player)
    {
        auto& voice = allocateVoice();
        voice.sound = sound;
        voice.model = static_cast<int>(model);

        float detune = 0.0f;
        float panOffset = 0.0f;
        float playerGain = 1.0f;
        if (player > 0)
        {
            // Separate statements fix the order of the three draws. With a 20 ms spread at 48 kHz,
            // u1 = 0.5 delays the player by 480 samples, and the detune stays within 0.23 either
            // way.
            const double u1 = random.next();
            const double u2 = random.next();
            const double u3 = random.next();
            voice.delay = static_cast<int>(u1 * static_cast<double>(spreadMs) * 0.001 *
                                           static_cast<double>(sampleRate));
            detune = static_cast<float>(2.0 * u2 - 1.0) * (0.15f + 0.004f * spreadMs);
            playerGain = 0.7f + 0.3f * static_cast<float>(u3);
            panOffset = playerPanOffset(player);
        }

        const float pan = std::clamp(v[ControlId::Pan] + panOffset, -1.0f, 1.0f);
        // A balance, not a constant-power pan: the centre leaves both sides at 1, and pan 0.5
        // halves the left alone.
        voice.gainLeft = 1.0f - std::max(pan, 0.0f);
        voice.gainRight = 1.0f + std::min(pan, 0.0f);

        setUpVoice(voice, {v, pitch + detune, toneOffset, envelope, brightness, sampleRate, tempo});
        voice.gain = hitGain * playerGain * strokeGain;
    }

    if (v[ControlId::Space] > 0.0f)
        reverbStage.holdGate(globals.reverbGateMs);
}

void SorrelinEngine::startRoll(int sound, int variant, float velocity, float semitones)
{
    const auto s = static_cast<std::size_t>(sound);
    auto& roll = rolls[s];
    if (!canRoll[s])
    {
        roll.active = false;
        return;
    }
    // A note played with the control at off also ends a roll this sound already had running.
    roll.mode = std::clamp(roundHalfEven(values[s][ControlId::Roll]), 0, 4);
    roll.active = roll.mode > RollState::off;
    if (!roll.active)
        return;
    roll.beatsElapsed = 0.0;
    roll.velocity = velocity;
    roll.semitones = semitones;
    roll.variant = variant;
    // Comes after the mode and beatsElapsed are set, because rollInterval works from them. The
    // note-on itself was the first stroke, so the clock starts one full interval ahead.
    roll.samplesToNext = rollInterval(roll, tempo, static_cast<double>(sampleRate));
}

std::unique_ptr<KitEngine> createSorrelinEngine(std::int64_t seed)
{
    return std::make_unique<SorrelinEngine>(seed);
}

} // namespace sorrelin
