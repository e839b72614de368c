#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace sorrelin
{

/** The engine's one 48-bit linear congruential generator (drand48 constants). Every random
    number of an engine comes from here in a fixed order, so a seed fixes the engine's output. */
class RandomGenerator
{
public:
    explicit RandomGenerator(std::int64_t seed)
        : state(static_cast<std::uint64_t>(seed))
    {
    }

    /** A uniform draw in [0, 0.9999999]. */
    double next()
    {
        state = (state * multiplier + increment) & mask;
        const auto upper = static_cast<std::uint32_t>(state >> 16);
        return std::min(static_cast<double>(upper) * (1.0 / 4294967296.0), 0.9999999);
    }

    /** White noise in [-1, 1). */
    float white() { return static_cast<float>(2.0 * next() - 1.0); }

    /** The next n values white() would give, in order. The recurrence runs as interleaved
        streams, each jumping as many steps at a time as there are streams, so that the draws
        do not wait on each other; the values and the state afterwards are exactly those of
        n calls. */
    void fillWhite(float* out, int n)
    {
        int i = 0;
        std::uint64_t last = state;
#if defined(__SSE2__) && defined(__x86_64__)
        if (n >= 8)
        {
            std::array<std::uint64_t, 8> streams{};
            for (auto& stream : streams)
                stream = last = advance(last);
            last = fillStreams(out, n, streams, i);
        }
#else
        if (n >= 4)
        {
            std::uint64_t s0 = advance(last);
            std::uint64_t s1 = advance(s0);
            std::uint64_t s2 = advance(s1);
            std::uint64_t s3 = advance(s2);
            for (;;)
            {
                out[i] = whiteOf(s0);
                out[i + 1] = whiteOf(s1);
                out[i + 2] = whiteOf(s2);
                out[i + 3] = whiteOf(s3);
                i += 4;
                if (i + 4 > n)
                    break;
                s0 = jumpFour(s0);
                s1 = jumpFour(s1);
                s2 = jumpFour(s2);
                s3 = jumpFour(s3);
            }
            last = s3;
        }
#endif
        for (; i < n; ++i)
        {
            last = advance(last);
            out[i] = whiteOf(last);
        }
        state = last;
    }

    /** Moves on by n draws at once, as n calls to next() would. */
    void skip(int n)
    {
        // The n-th power of the step s -> a s + c, by squaring.
        std::uint64_t powerA = 1;
        std::uint64_t powerC = 0;
        std::uint64_t a = multiplier;
        std::uint64_t c = increment;
        for (auto left = static_cast<unsigned>(std::max(n, 0)); left > 0; left >>= 1)
        {
            if ((left & 1u) != 0)
            {
                powerA = (powerA * a) & mask;
                powerC = (powerC * a + c) & mask;
            }
            c = ((a + 1) * c) & mask;
            a = (a * a) & mask;
        }
        state = (powerA * state + powerC) & mask;
    }

private:
    static constexpr std::uint64_t multiplier = 25214903917ull;
    static constexpr std::uint64_t increment = 11ull;
    static constexpr std::uint64_t mask = (1ull << 48) - 1;
    // Four steps at once: s -> a^4 s + c (a^3 + a^2 + a + 1), mod 2^48.
    static constexpr std::uint64_t multiplierFour =
        (multiplier * multiplier * multiplier * multiplier) & mask;
    static constexpr std::uint64_t incrementFour =
        (increment *
         (multiplier * multiplier * multiplier + multiplier * multiplier + multiplier + 1)) &
        mask;
    // Eight steps at once: four steps twice.
    static constexpr std::uint64_t multiplierEight = (multiplierFour * multiplierFour) & mask;
    static constexpr std::uint64_t incrementEight = (incrementFour * (multiplierFour + 1)) & mask;
    // white() of a draw that next() holds at 0.9999999.
    static constexpr float largestWhite = static_cast<float>(2.0 * 0.9999999 - 1.0);

    static std::uint64_t advance(std::uint64_t s)
    {
        return (s * multiplier + increment) & mask;
    }
    static std::uint64_t jumpFour(std::uint64_t s)
    {
        return (s * multiplierFour + incrementFour) & mask;
    }

#if defined(__SSE2__) && defined(__x86_64__)
    /** Eight streams two to a register, so that four jumps are under way at once: the product
        mod 2^64 from 32-bit halves (the high half of a 48-bit value and of the multiplier has
        16 bits), and whiteOf four at a time. Writes every whole group of eight, leaves i after
        them and returns the state of the last draw written. */
    static std::uint64_t fillStreams(float* out, int n, const std::array<std::uint64_t, 8>& s,
                                     int& i)
    {
        const __m128i multiplierLow = _mm_set1_epi64x(multiplierEight & 0xffffffffull);
        const __m128i multiplierHigh =
            _mm_set1_epi64x(static_cast<long long>(multiplierEight >> 32));
        const __m128i step = _mm_set1_epi64x(static_cast<long long>(incrementEight));
        const __m128i kept = _mm_set1_epi64x(static_cast<long long>(mask));
        auto jump = [&](__m128i x)
        {
            const __m128i low = _mm_mul_epu32(x, multiplierLow);
            const __m128i cross = _mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), multiplierLow),
                                                _mm_mul_epu32(x, multiplierHigh));
            return _mm_and_si128(_mm_add_epi64(_mm_add_epi64(low, _mm_slli_epi64(cross, 32)), step),
                                 kept);
        };
        const __m128i signBit = _mm_set1_epi32(static_cast<int>(0x80000000u));
        const __m128 scale = _mm_set1_ps(0x1p-31f);
        const __m128 largest = _mm_set1_ps(largestWhite);
        auto pair = [&s](std::size_t k)
        { return _mm_set_epi64x(static_cast<long long>(s[k + 1]), static_cast<long long>(s[k])); };
        // The white values of two registers' states, in stream order.
        auto whiteOfFour = [&](__m128i a, __m128i b)
        {
            const __m128i upperA =
                _mm_shuffle_epi32(_mm_srli_epi64(a, 16), _MM_SHUFFLE(3, 1, 2, 0));
            const __m128i upperB =
                _mm_shuffle_epi32(_mm_srli_epi64(b, 16), _MM_SHUFFLE(3, 1, 2, 0));
            const __m128i upper = _mm_unpacklo_epi64(upperA, upperB);
            return _mm_min_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_xor_si128(upper, signBit)), scale),
                              largest);
        };
        __m128i r0 = pair(0);
        __m128i r1 = pair(2);
        __m128i r2 = pair(4);
        __m128i r3 = pair(6);
        for (;;)
        {
            _mm_storeu_ps(out + i, whiteOfFour(r0, r1));
            _mm_storeu_ps(out + i + 4, whiteOfFour(r2, r3));
            i += 8;
            if (i + 8 > n)
                break;
            r0 = jump(r0);
            r1 = jump(r1);
            r2 = jump(r2);
            r3 = jump(r3);
        }
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(r3, r3)));
    }
#endif

    /** white() of the draw whose state is s: 2 u / 2^32 - 1 is (u - 2^31) / 2^31 exactly, and
        rounding to float commutes with the power-of-two scale; next()'s cap below one becomes
        a cap on the rounded value, as rounding keeps the order. */
    static float whiteOf(std::uint64_t s)
    {
        const auto upper = static_cast<std::uint32_t>(s >> 16);
        const auto centred = static_cast<std::int32_t>(upper ^ 0x80000000u);
        return std::min(static_cast<float>(centred) * 0x1p-31f, largestWhite);
    }

    std::uint64_t state;
};

} // namespace sorrelin
