#pragma once

#include "engine/Voice.h"

#include <algorithm>

namespace sorrelin
{

/** Moves the phase of a boom on by its sample at voice time t: its pitch falls from
    glideStart to glideEnd cycles per sample over glideSamples, along (1 - t / glideSamples)^2,
    then holds. */
inline void advanceBoomPhase(Voice& v, int t)
{
    const float c = 1.0f - std::min(static_cast<float>(t) / v.glideSamples, 1.0f);
    v.phase[0] += (v.glideStart - v.glideEnd) * c * c + v.glideEnd;
    if (v.phase[0] >= 1.0)
        v.phase[0] -= 1.0;
}

/** advanceBoomPhase for at most `limit` samples from voice time t0, while the pitch still
    falls, keeping the phase after each in `phases`; returns how many. */
inline int fallingBoomPhases(Voice& v, int t0, int limit, double* phases)
{
    int gliding = 0;
    for (; gliding < limit && static_cast<float>(t0 + gliding) < v.glideSamples; ++gliding)
    {
        advanceBoomPhase(v, t0 + gliding);
        phases[gliding] = v.phase[0];
    }
    return gliding;
}

/** The boom's phasor (slot 0) once its pitch holds, stepped in registers. */
class BoomPhasor
{
public:
    explicit BoomPhasor(const Voice& v)
        : s(v.phasorSin[0])
        , c(v.phasorCos[0])
        , rotationSin(v.rotationSin[0])
        , rotationCos(v.rotationCos[0])
    {
    }

    /** Rotates on by one sample; sine() and cosine() are then this sample's. */
    void step()
    {
        const double rotated = s * rotationCos + c * rotationSin;
        c = c * rotationCos - s * rotationSin;
        s = rotated;
    }

    double sine() const { return s; }
    double cosine() const { return c; }

    void storeInto(Voice& v) const
    {
        v.phasorSin[0] = s;
        v.phasorCos[0] = c;
    }

private:
    double s;
    double c;
    double rotationSin;
    double rotationCos;
};

} // namespace sorrelin
