/*
 * Holds the fast sine, exponential, tanh, power and tangent functions to the standard library's
 * results, and their block forms to the one-value forms. Accuracy is judged within a tolerance, by
 * ratio where results span many magnitudes. The block forms of the sines, exp2 and powUnit must
 * instead equal the scalar ones exactly, while the tanh blocks are held to the library alone.
 * Inputs are dense sweeps plus hand-picked values that a sweep steps over.
 */
#include "engine/FastBlocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace sorrelin::test
{
namespace
{

// The voices' fast functions must be indistinguishable from the library's at 24 bits.
constexpr double tolerance = 1.0e-6;

// Keeps the largest error of the sweep and asserts once, so a failure reports one number instead
// of thousands of lines.
TEST(FastMath, SineOfCyclesMatchesTheLibrary)
{
    double worst = 0.0;
    // Three cycles cover phases past 1 as well. A cycle is about 8130.08 steps, so the second and
    // third passes land on slightly different fractions than the first.
    for (double phase = 0.0; phase < 3.0; phase += 0.000123)
        worst = std::max(worst,
                         std::abs(fastmath::sinCycles(phase) - std::sin(fastmath::twoPi * phase)));
    EXPECT_LT(worst, tolerance);
}

// The batch's truncation rounds inside the registers; it must give std::trunc's value, sign and
// all, on both sides of zero, around whole and half numbers and up to where doubles are whole.
TEST(FastMath, BatchTruncationIsTheLibrarys)
{
    // Just below 2^52 neighbouring doubles are 0.5 apart, so big - 0.5 is the largest double with
    // a fraction. From 2^52 on they are whole and must come back unchanged.
    const double big = 4503599627370496.0; // 2^52
    // 2147483647.75 truncates to the largest 32-bit integer, where rounding up would leave that
    // range, and the subnormal 1.0e-310 must become 0.
    const std::vector<double> values{
        0.0,       -0.0,         0.3, -0.3, 0.5,       -0.5,    0.9999,   1.0,
        1.5,       -1.5,         2.5, -2.5, 7.0,       -7.0,    123456.5, 2147483647.75,
        big - 0.5, -(big - 0.5), big, -big, big + 2.0, 1.0e300, -1.0e300, 1.0e-310};
    // A batch holds two doubles, so values are taken in pairs. Keep the list even in length: a
    // last value without a partner would be left out.
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
    {
        std::array<double, 2> out{};
        simd::truncate(simd::doubles{values[i], values[i + 1]}).store_unaligned(out.data());
        for (std::size_t j = 0; j < 2; ++j)
        {
            const double expected = std::trunc(values[i + j]);
            EXPECT_EQ(out[j], expected) << values[i + j];
            // -0.0 == 0.0 holds, so the equality above cannot see a lost sign: -0.3 must truncate
            // to -0.0, not 0.0.
            EXPECT_EQ(std::signbit(out[j]), std::signbit(expected)) << values[i + j];
        }
    }
}

TEST(FastMath, ExponentialsMatchTheLibrary)
{
    for (double x = -30.0; x < 30.0; x += 0.0137)
    {
        // A ratio measures relative error. Over this range exp runs from about 1e-13 to 1e13,
        // where one absolute tolerance would be far too loose at one end and too strict at the
        // other.
        ASSERT_NEAR(fastmath::exp(x) / std::exp(x), 1.0, 1e-9) << x;
        ASSERT_NEAR(fastmath::exp2(x) / std::exp2(x), 1.0, 1e-9) << x;
        // Both sides take x already rounded to float, so that rounding does not count as an error
        // of exp2f.
        ASSERT_NEAR(fastmath::exp2f(static_cast<float>(x)) / std::exp2(static_cast<float>(x)), 1.0,
                    tolerance)
            << x;
    }
}

TEST(FastMath, TanhMatchesTheLibraryOneByOneAndInBlocks)
{
    std::vector<float> x;
    // Runs well past the point, near 9, where tanh rounds to 1 in single precision, so the flat
    // ends are covered too.
    for (double v = -12.0; v < 12.0; v += 0.00071)
        x.push_back(static_cast<float>(v));
    for (const float v : {0.0f, -0.0f, 1e-30f, 0.0625f, -0.0625f, 100.0f, -1e6f})
        x.push_back(v);
    // The block call overwrites its buffer, so it works on a copy and x keeps the inputs for the
    // comparison.
    auto block = x;
    fastmath::scaledTanhInPlace(block.data(), static_cast<int>(block.size()), 1.0f, 1.0f);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double exact = std::tanh(static_cast<double>(x[i]));
        ASSERT_NEAR(fastmath::tanh(x[i]), exact, tolerance) << x[i];
        ASSERT_NEAR(block[i], exact, tolerance) << x[i];
        // The tolerance alone would let 1.0000005 through; the result must not overshoot 1 at all.
        ASSERT_LE(std::abs(block[i]), 1.0f);
    }
}

TEST(FastMath, QuietBlocksTakeTheSeriesAndStayAsAccurate)
{
    // Buffers peaking at or just past where the series holds, scaled on the way in and out
    // the way the voices and the drive call it; odd lengths leave a scalar remainder.
    struct Case
    {
        float peak;
        float inGain;
        float outGain;
        int length;
    };
    // What counts is the peak after the input gain: 0.25 * 1 and 0.125 * 2 both reach 0.25, 0.2 *
    // -1.2 gives -0.24, and 0.2501 lies just above. The last case is pure silence.
    const Case cases[] = {{0.25f, 1.0f, 1.0f, 101}, {0.125f, 2.0f, 0.7f, 64},
                          {0.2f, -1.2f, 1.0f, 7},   {0.2501f, 1.0f, 1.0f, 130},
                          {0.01f, 1.3f, 1.0f, 3},   {0.0f, 1.0f, 1.0f, 16}};
    for (const auto& c : cases)
    {
        std::vector<float> x(static_cast<std::size_t>(c.length));
        // cos(0) is 1, so the first sample sits exactly on the peak and the later ones stay within
        // it.
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = c.peak * static_cast<float>(std::cos(0.37 * static_cast<double>(i)));
        auto block = x;
        fastmath::scaledTanhInPlace(block.data(), c.length, c.inGain, c.outGain);
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            // The product is rounded to float before the exact tanh is taken, so the rounding of
            // the input gain is not charged to the approximation.
            const float in = x[i] * c.inGain;
            const double exact = std::tanh(static_cast<double>(in)) * c.outGain;
            ASSERT_NEAR(block[i], exact, 2e-7) << c.peak << " " << i;
            // tanhSmall is held to its accuracy only inside its bound; samples beyond it are
            // checked through the block result alone.
            if (std::abs(in) <= fastmath::smallTanhBound)
            {
                ASSERT_NEAR(fastmath::tanhSmall(in), std::tanh(static_cast<double>(in)), 1.2e-7);
            }
        }
    }
}

TEST(FastMath, PowerOfAUnitValueMatchesTheLibrary)
{
    // The Swell's rise curve: progress in [0, 1] to powers from 1 to 6.
    std::vector<float> p;
    for (int i = 0; i <= 96000; i += 7)
        p.push_back(static_cast<float>(i) / 96000.0f);
    // Steps of 7 end at 95998 / 96000, so the end of the rise has to be added by hand.
    p.push_back(1.0f);
    // Raised to 1.7 this is 1e-51, too small for a float, so the result must fade to about 0
    // instead of going astray.
    p.push_back(1.0e-30f);
    for (const float c : {1.0f, 1.7f, 3.5f, 6.0f})
    {
        auto block = p;
        // Maps in place, with the same buffer as source and destination. The generic lambda
        // converts the exponent to whatever type mapInto passes for x.
        fastmath::mapInto(block.data(), block.data(), static_cast<int>(block.size()),
                          [c](auto x) { return fastmath::powUnit(x, decltype(x)(c)); });
        for (std::size_t i = 0; i < p.size(); ++i)
        {
            const double exact = std::pow(static_cast<double>(p[i]), static_cast<double>(c));
            ASSERT_NEAR(fastmath::powUnit(p[i], c), exact, tolerance) << p[i] << "^" << c;
            ASSERT_EQ(block[i], fastmath::powUnit(p[i], c)) << p[i] << "^" << c;
        }
    }
    // The ends must be exact: the Swell scales its rise by this value, so progress 0 has to give
    // true silence and 1 the full level.
    EXPECT_EQ(fastmath::powUnit(0.0f, 2.0f), 0.0f);
    EXPECT_EQ(fastmath::powUnit(1.0f, 6.0f), 1.0f);
}

// The tangent is checked by ratio because it runs from about 1.6e-4 to above 6. The angles are pi
// * cutoff / sampleRate, so 0.45 of the rate gives about 1.4137.
TEST(FastMath, SinglePrecisionSineAndFilterTangentMatchTheLibrary)
{
    std::vector<double> phases;
    for (double phase = 0.0; phase < 1.0; phase += 0.000123)
        phases.push_back(phase);
    // The sweep steps over the half cycle, where the sine crosses zero.
    phases.push_back(0.5);
    std::vector<float> block(phases.size());
    // Four phases at a time as the dropping sums take them, folded and narrowed, then one at a
    // time.
    std::size_t k = 0;
    // Each load takes two doubles, so the loads at k and k + 2 fill the four float lanes in order.
    for (; k + 4 <= phases.size(); k += 4)
        fastmath::sinFolded(
            simd::narrow(fastmath::foldedCycles(simd::doubles::load_unaligned(&phases[k])),
                         fastmath::foldedCycles(simd::doubles::load_unaligned(&phases[k + 2]))))
            .store_unaligned(&block[k]);
    for (; k < phases.size(); ++k)
        block[k] = fastmath::sinCyclesFloat(phases[k]);
    for (std::size_t i = 0; i < phases.size(); ++i)
    {
        ASSERT_NEAR(fastmath::sinCyclesFloat(phases[i]), std::sin(fastmath::twoPi * phases[i]),
                    tolerance)
            << phases[i];
        // Exact equality: a phase must give the same value in a batch as on its own.
        ASSERT_EQ(block[i], fastmath::sinCyclesFloat(phases[i])) << phases[i];
    }
    // Filter cutoffs from 10 Hz at 192 kHz to 0.45 of any rate.
    for (float angle = 1.6e-4f; angle <= 1.4138f; angle *= 1.01f)
        ASSERT_NEAR(fastmath::tanOfAngle(angle) / std::tan(static_cast<double>(angle)), 1.0, 2e-7)
            << angle;
}

// The comparisons are exact, so code may move between the block and scalar forms without its
// output changing.
TEST(FastMath, BlockSinesAndExponentialsEqualTheScalarOnes)
{
    std::vector<double> phases;
    for (double phase = 0.0; phase < 3.0; phase += 0.000123)
        phases.push_back(phase);
    // The zero crossing and the crest of the sine, neither of which the sweep hits.
    phases.push_back(0.5);
    phases.push_back(0.25);
    std::vector<float> sines(phases.size());
    fastmath::sinCyclesOf(phases.data(), sines.data(), static_cast<int>(phases.size()));
    for (std::size_t i = 0; i < phases.size(); ++i)
        ASSERT_EQ(sines[i], fastmath::sinCycles(phases[i])) << phases[i];

    std::vector<double> x;
    for (double v = -30.0; v < 30.0; v += 0.0137)
        x.push_back(v);
    auto block = x;
    fastmath::mapInto(block.data(), block.data(), static_cast<int>(block.size()),
                      [](auto v) { return fastmath::exp2(v); });
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(block[i], fastmath::exp2(x[i])) << x[i];
}

} // namespace
} // namespace sorrelin::test
