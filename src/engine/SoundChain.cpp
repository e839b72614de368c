#include "engine/SoundChain.h"

#include "engine/FastBlocks.h"
#include "engine/Simd.h"

#include <cmath>

namespace sorrelin
{
namespace
{

constexpr float driveThreshold = 0.001f;
constexpr float crushThreshold = 0.001f;
constexpr float distanceThreshold = 0.01f;
constexpr int fadeStride = 16;

float crushCapture(float x, float steps)
{
    return std::round(steps * x) / steps;
}

void applyDrive(float* __restrict left, float* __restrict right, int n, float drive)
{
    const float k = 8.0f * drive + 1.0f;
    const float makeUp = 1.25f / std::sqrt(k);
    fastmath::scaledTanhInPlace(left, n, k, makeUp);
    fastmath::scaledTanhInPlace(right, n, k, makeUp);
}

/** The Crush Fade length in samples, and whether it is still running. */
struct CrushFade
{
    double samples = 0.0;
    bool running = false;
};

CrushFade crushFade(const SoundChainState& state, const SoundValues& values, float sampleRate)
{
    const double samples =
        static_cast<double>(values[ControlId::CrushFade]) * 0.001 * static_cast<double>(sampleRate);
    return {samples, samples >= 1.0 && samples > state.samplesSinceHit};
}

CrushSettings fadedSettings(const SoundChainState& state, const CrushFade& fade, int i, float crush)
{
    const double progress = std::min((i + state.samplesSinceHit) / fade.samples, 1.0);
    return crushSettings(static_cast<float>(progress) * crush);
}

void applyCrush(SoundChainState& state, const CrushFade& fade, float* __restrict left,
                float* __restrict right, int n, float crush)
{
    auto settings = crushSettings(crush);
    for (int i = 0; i < n; ++i)
    {
        if (fade.running && i % fadeStride == 0)
            settings = fadedSettings(state, fade, i, crush);
        if (++state.crushCounter >= settings.hold)
        {
            state.crushCounter = 0;
            state.heldLeft = crushCapture(left[i], settings.steps);
            state.heldRight = crushCapture(right[i], settings.steps);
        }
        left[i] += (state.heldLeft - left[i]) * settings.mix;
        right[i] += (state.heldRight - right[i]) * settings.mix;
    }
}

/** The crush clock over n samples of silence, where every capture holds 0. */
int advanceCrushCounter(int counter, int n, int hold)
{
    if (counter + n < hold)
        return counter + n;
    const int untilCapture = std::max(1, hold - counter);
    return (n - untilCapture) % hold;
}

float distanceCutoff(float distance)
{
    return 20000.0f * std::pow(2.0f, -3.0f * distance);
}

void setDistanceFilters(SoundChainState& state, float distance, float sampleRate)
{
    for (auto& f : state.distanceFilters)
        setSvf(f, distanceCutoff(distance), sampleRate, 0.707f);
}

/** The distance filters of up to all sounds, every channel its own low-pass, stepped side by
    side: four filters to a register and all registers in one pass over the samples, so that
    the filters' feedback delays overlap. Each filter computes the textbook trapezoidal step
   exactly. */
class DistanceBank
{
public:
    void add(SvfCoefficients& filter, float* channel)
    {
        filters[static_cast<std::size_t>(count)] = &filter;
        channels[static_cast<std::size_t>(count)] = channel;
        ++count;
    }

    void run(int n)
    {
        // Unused lanes filter a scratch channel with a scratch filter.
        const int used = count;
        for (std::size_t s = 0; count % 4 != 0 && s < spare.size(); ++s)
        {
            spareFilters[s] = {};
            spare[s].fill(0.0f);
            add(spareFilters[s], spare[s].data());
        }
        for (int done = 0; done < n; done += chunk)
        {
            runChunk(std::min(chunk, n - done));
            for (std::size_t c = 0; c < static_cast<std::size_t>(used); ++c)
                channels[c] += chunk;
        }
    }

private:
    static constexpr std::size_t capacity = 2 * numSounds;
    static constexpr int chunk = 256;

    void runChunk(int n)
    {
        switch (count / 4)
        {
        case 0:
            break;
        case 1:
            runQuads<1>(n);
            break;
        case 2:
            runQuads<2>(n);
            break;
        case 3:
            runQuads<3>(n);
            break;
        default:
            runQuads<4>(n);
            break;
        }
    }

    template <int Quads>
    void runQuads(int n)
    {
        using simd::floats;
        std::array<floats, Quads> a1, a2, a3, ic1, ic2;
        for (std::size_t q = 0; q < static_cast<std::size_t>(Quads); ++q)
        {
            const auto& f0 = *filters[4 * q];
            const auto& f1 = *filters[4 * q + 1];
            const auto& f2 = *filters[4 * q + 2];
            const auto& f3 = *filters[4 * q + 3];
            a1[q] = floats{f0.a1, f1.a1, f2.a1, f3.a1};
            a2[q] = floats{f0.a2, f1.a2, f2.a2, f3.a2};
            a3[q] = floats{f0.a3, f1.a3, f2.a3, f3.a3};
            ic1[q] = floats{f0.ic1eq, f1.ic1eq, f2.ic1eq, f3.ic1eq};
            ic2[q] = floats{f0.ic2eq, f1.ic2eq, f2.ic2eq, f3.ic2eq};
        }
        // The trapezoidal step in four lanes.
        const floats two(2.0f);
        auto step = [&](std::size_t q, floats x)
        {
            const floats d = x - ic2[q];
            const floats bp = a1[q] * ic1[q] + a2[q] * d;
            const floats lp = (ic2[q] + a2[q] * ic1[q]) + a3[q] * d;
            ic1[q] = two * bp - ic1[q];
            ic2[q] = two * lp - ic2[q];
            return lp;
        };

        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            for (std::size_t q = 0; q < static_cast<std::size_t>(Quads); ++q)
            {
                std::array<floats, 4> s;
                for (std::size_t l = 0; l < 4; ++l)
                    s[l] = floats::load_unaligned(channels[4 * q + l] + i);
                simd::transpose(s[0], s[1], s[2], s[3]);
                for (auto& sample : s)
                    sample = step(q, sample);
                simd::transpose(s[0], s[1], s[2], s[3]);
                for (std::size_t l = 0; l < 4; ++l)
                    s[l].store_unaligned(channels[4 * q + l] + i);
            }
        }
        for (; i < n; ++i)
        {
            for (std::size_t q = 0; q < static_cast<std::size_t>(Quads); ++q)
            {
                alignas(16) std::array<float, 4> lanes{};
                for (std::size_t l = 0; l < 4; ++l)
                    lanes[l] = channels[4 * q + l][i];
                step(q, floats::load_aligned(lanes.data())).store_aligned(lanes.data());
                for (std::size_t l = 0; l < 4; ++l)
                    channels[4 * q + l][i] = lanes[l];
            }
        }

        for (std::size_t q = 0; q < static_cast<std::size_t>(Quads); ++q)
        {
            alignas(16) std::array<float, 4> first{};
            alignas(16) std::array<float, 4> second{};
            ic1[q].store_aligned(first.data());
            ic2[q].store_aligned(second.data());
            for (std::size_t l = 0; l < 4; ++l)
            {
                filters[4 * q + l]->ic1eq = first[l];
                filters[4 * q + l]->ic2eq = second[l];
            }
        }
    }

    std::array<SvfCoefficients*, capacity + 4> filters{};
    std::array<float*, capacity + 4> channels{};
    int count = 0;
    std::array<SvfCoefficients, 4> spareFilters{};
    // Filled only for the lanes that use it.
    std::array<std::array<float, chunk>, 4> spare;
};

} // namespace

void SoundChainState::reset()
{
    for (auto& f : distanceFilters)
    {
        f.ic1eq = 0.0f;
        f.ic2eq = 0.0f;
    }
    crushCounter = 1048576;
    heldLeft = 0.0f;
    heldRight = 0.0f;
    samplesSinceHit = 1.0e9;
}

CrushSettings crushSettings(float strength)
{
    return {1 + static_cast<int>(40.0f * strength * strength),
            std::pow(2.0f, 15.0f - 14.0f * std::pow(strength, 0.7f)),
            std::min(3.0f * strength, 1.0f)};
}

void processSoundChain(SoundChainState& state, const SoundValues& values, float* left, float* right,
                       int n, float sampleRate)
{
    ChainJob job{&state, &values, left, right};
    processSoundChains(&job, 1, n, sampleRate);
}

void processSoundChains(ChainJob* jobs, int count, int n, float sampleRate)
{
    ChainJob* distant[numSounds] = {};
    int distantCount = 0;
    for (int j = 0; j < count; ++j)
    {
        auto& job = jobs[j];
        const auto& values = *job.values;
        const float drive = values[ControlId::Drive];
        if (drive > driveThreshold)
            applyDrive(job.left, job.right, n, drive);
        const float crush = values[ControlId::Crush];
        if (crush > crushThreshold)
            applyCrush(*job.state, crushFade(*job.state, values, sampleRate), job.left, job.right,
                       n, crush);
        job.state->samplesSinceHit += n;

        const float distance = values[ControlId::Distance];
        if (distance > distanceThreshold && distantCount < numSounds)
        {
            setDistanceFilters(*job.state, distance, sampleRate);
            distant[distantCount++] = &job;
        }
    }
    if (distantCount == 0)
        return;
    DistanceBank bank;
    for (int d = 0; d < distantCount; ++d)
    {
        auto& [filterLeft, filterRight] = distant[d]->state->distanceFilters;
        bank.add(filterLeft, distant[d]->left);
        bank.add(filterRight, distant[d]->right);
    }
    bank.run(n);
}

void advanceRestingChain(SoundChainState& state, const SoundValues& values, int n, float sampleRate)
{
    const float crush = values[ControlId::Crush];
    if (crush > crushThreshold)
    {
        const auto fade = crushFade(state, values, sampleRate);
        if (!fade.running)
        {
            state.crushCounter =
                advanceCrushCounter(state.crushCounter, n, crushSettings(crush).hold);
        }
        else
        {
            for (int i = 0; i < n; i += fadeStride)
                state.crushCounter =
                    advanceCrushCounter(state.crushCounter, std::min(fadeStride, n - i),
                                        fadedSettings(state, fade, i, crush).hold);
        }
    }
    state.samplesSinceHit += n;
}

bool chainIsResting(SoundChainState& state, const SoundValues& values)
{
    const bool crushHoldsNothing = values[ControlId::Crush] <= crushThreshold ||
                                   (state.heldLeft == 0.0f && state.heldRight == 0.0f);
    if (!crushHoldsNothing)
        return false;
    if (values[ControlId::Distance] <= distanceThreshold)
        return true;
    auto& [filterLeft, filterRight] = state.distanceFilters;
    const bool leftSettled = settleSvf(filterLeft);
    return settleSvf(filterRight) && leftSettled;
}

} // namespace sorrelin
