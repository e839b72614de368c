#pragma once

#include "engine/NoiseBursts.h"
#include "engine/RandomGenerator.h"
#include "engine/SoundValues.h"
#include "engine/Voice.h"
#include "simd/FastMath.h"

namespace sorrelin
{

/** The skin drums: six stretched partials, a stick-noise burst, a rumble and a pitch drop. */
DrumVoice drumVoice(const HitSetup& hit);

/** The wooden click: two partials and a very short noise burst. */
DrumVoice kachiVoice(const HitSetup& hit);

/** Switches partials to rotating phasors once their frequencies are fixed. */
void startPhasors(Partials& partials);

/** Sets partial j's phasor from its phase, rotating by its increment every sample. */
void setPhasor(Partials& partials, std::size_t j);

/** The sums of an Impact voice's four rotating metal partials over the next n samples; sums
    needs room for n + 3 values. The phasors stay where they are. */
void metalPartialSums(const Partials& metal, float* sums, int n);

/** Moves the metal partials' phasors and gains on by n samples. */
void advanceMetalPartials(Partials& metal, int n);

/** True from voice time t on, when the pitch drop is over and the partials keep their
    frequencies. */
inline bool drumPitchSettledAt(const DrumVoice& d, int t)
{
    return d.dropSemitones <= 0.0f || static_cast<float>(t) >= d.dropSamples;
}

/** True from voice time t on when only the partials sound: the pitch has settled and the
    attack ramp, the stick noise and the rumble are over. */
inline bool drumPartialsOnlyAt(const DrumVoice& d, int t)
{
    return drumPitchSettledAt(d, t) && t >= d.attackSamples && !d.stick.sounds() &&
           (d.rumble.amount <= 0.0f || !d.rumble.sounds());
}

/** Starts the last stage of a drum, where only its partials ring: partial 0's level goes on
    in double precision from where it stands. */
inline void enterPartialsOnly(DrumVoice& d)
{
    d.partialsOnly = true;
    d.tailLevel = static_cast<double>(d.partials.level[0]);
}

/** Renders n samples of a Drum or Kachi voice into its sound's buffers: its delay, then the
    model with its release and pan, until it finishes; the partials, the shaping and the output
    go a block at a time. */
void renderDrumVoice(Voice& voice, float* left, float* right, int n, RandomGenerator& random);

/** Renders up to n samples of a voice that is down to its partials, with its release and
    pan, its partials as rotating phasors rather than a sine per partial and sample. */
void renderDrumPartials(Voice& voice, DrumVoice& drum, float* left, float* right, int n);

} // namespace sorrelin
