#pragma once

namespace sorrelin
{

/** A held note's tempo-synced roll. */
struct RollState
{
    enum Mode
    {
        off = 0,
        eighths = 1,
        sixteenths = 2,
        thirtySeconds = 3,
        build = 4
    };

    bool active = false;
    int mode = off;
    int variant = 0;
    float velocity = 1.0f;
    float semitones = 0.0f;
    double samplesToNext = 0.0; // may be fractional or negative
    double beatsElapsed = 0.0;  // at the tempo in force while they passed
};

/** Samples per beat at this tempo and rate. */
inline double samplesPerBeat(double bpm, double sampleRate)
{
    return 60.0 / bpm * sampleRate;
}

/** Samples from one stroke to the next; Build glides from 1/8 to 1/32 over 8 beats. */
double rollInterval(const RollState& roll, double bpm, double sampleRate);

/** The roll swells in: 45 % at the note-on to full after 4 beats (8 for Build). */
float strokeGain(const RollState& roll);

/** Moves the roll's clocks on by n rendered samples. */
void advanceRoll(RollState& roll, int numSamples, double bpm, double sampleRate);

} // namespace sorrelin
