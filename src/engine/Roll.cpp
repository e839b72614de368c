/*
 * Derives a roll's stroke spacing and swell from the beats it has run, and moves its clocks on
 * with the rendered samples.
 */
#include "engine/Roll.h"

#include <algorithm>
#include <cmath>

namespace sorrelin
{

double rollInterval(const RollState& roll, double bpm, double sampleRate)
{
    double beatsPerStroke = 0.5;
    switch (roll.mode)
    {
    case RollState::eighths:
        beatsPerStroke = 0.5;
        break;
    case RollState::sixteenths:
        beatsPerStroke = 0.25;
        break;
    case RollState::thirtySeconds:
        beatsPerStroke = 0.125;
        break;
    case RollState::build:
        // After 4 beats this is 0.5 * 0.25^0.5 = 0.25 beats, or 6000 samples at 120 bpm and 48000
        // Hz.
        beatsPerStroke = 0.5 * std::pow(0.25, std::min(roll.beatsElapsed / 8.0, 1.0));
        break;
    default:
        break;
    }
    return samplesPerBeat(bpm, sampleRate) * beatsPerStroke;
}

float strokeGain(const RollState& roll)
{
    const double swellBeats = roll.mode == RollState::build ? 8.0 : 4.0;
    // Two beats into a sixteenths roll the gain is 0.45 + 0.55 * 0.5 = 0.725.
    return static_cast<float>(0.45 + 0.55 * std::min(roll.beatsElapsed / swellBeats, 1.0));
}

void advanceRoll(RollState& roll, int numSamples, double bpm, double sampleRate)
{
    roll.samplesToNext -= numSamples;
    roll.beatsElapsed += numSamples / samplesPerBeat(bpm, sampleRate);
}

} // namespace sorrelin
