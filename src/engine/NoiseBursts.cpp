/*
 * Filters one run of white noise into a burst (band pass) and a rumble (low pass), shaped by
 * per-sample levels, with filter state carried in the voice between calls.
 */
#include "engine/NoiseBursts.h"

#include <array>

namespace sorrelin
{

void renderBursts(Voice& v, const float* burstLevels, const float* rumbleLevels, int count,
                  int draws, RandomGenerator& random, float* burst, float* rumble)
{
    // Bounds draws at 512: two per sample for 256 samples.
    std::array<float, 512> noise;
    // draws must cover every positive level in both arrays: burst levels {1, 0} with rumble levels
    // {1, 1} take 3.
    random.fillWhite(noise.data(), draws);
    // Local copies, so that the filter states stay in registers.
    SvfStepper burstFilter(v.filter1);
    SvfStepper rumbleFilter(v.filter2);
    const float burstScale = v.filter1.k * v.noiseAmount * 2.0f;
    const float rumbleScale = v.rumbleAmount * 3.0f;
    std::size_t next = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
    {
        burst[k] = 0.0f;
        // A silent sample takes no noise and leaves its filter where it stood; the burst draws
        // before the rumble.
        if (burstLevels[k] > 0.0f)
            burst[k] = burstFilter.step(noise[next++]).bandPass * burstScale * burstLevels[k];
        rumble[k] = 0.0f;
        if (rumbleLevels[k] > 0.0f)
            rumble[k] = rumbleScale * rumbleLevels[k] * rumbleFilter.step(noise[next++]).lowPass;
    }
    burstFilter.storeInto(v.filter1);
    rumbleFilter.storeInto(v.filter2);
}

} // namespace sorrelin
