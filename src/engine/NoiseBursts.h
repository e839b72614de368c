#pragma once

#include "engine/RandomGenerator.h"
#include "engine/Voice.h"

namespace sorrelin
{

/** One sample of a voice's band-passed noise burst (the stick, or the Impact's crack), drawing
    white noise only while the burst is still audible. */
inline float noiseBurstSample(Voice& v, RandomGenerator& random)
{
    if (!(v.noiseLevel > silentLevel))
        return 0.0f;
    const auto out = stepSvf(v.filter1, random.white());
    const float y = out.bandPass * v.filter1.k * v.noiseAmount * 2.0f * v.noiseLevel;
    v.noiseLevel *= v.noiseDecay;
    return y;
}

/** One sample of a voice's low-passed rumble, drawing only while it is still audible. */
inline float rumbleSample(Voice& v, RandomGenerator& random)
{
    if (!(v.rumbleLevel > silentLevel))
        return 0.0f;
    const auto out = stepSvf(v.filter2, random.white());
    const float y = v.rumbleAmount * 3.0f * v.rumbleLevel * out.lowPass;
    v.rumbleLevel *= v.rumbleDecay;
    return y;
}

} // namespace sorrelin
