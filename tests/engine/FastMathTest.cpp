#include "engine/FastBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sorrelin::test
{
namespace
{

// The voices' fast functions must be indistinguishable from the library's at 24 bits.
constexpr double tolerance = 1.0e-6;

TEST(FastMath, SineOfCyclesMatchesTheLibrary)
{
    double worst = 0.0;
    for (double phase = 0.0; phase < 3.0; phase += 0.000123)
        worst = std::max(worst,
                         std::abs(fastmath::sinCycles(phase) - std::sin(fastmath::twoPi * phase)));
    EXPECT_LT(worst, tolerance);
}

TEST(FastMath, ExponentialsMatchTheLibrary)
{
    for (double x = -30.0; x < 30.0; x += 0.0137)
    {
        ASSERT_NEAR(fastmath::exp(x) / std::exp(x), 1.0, 1e-9) << x;
        ASSERT_NEAR(fastmath::exp2(x) / std::exp2(x), 1.0, 1e-9) << x;
        ASSERT_NEAR(fastmath::exp2f(static_cast<float>(x)) / std::exp2(static_cast<float>(x)), 1.0,
                    tolerance)
            << x;
    }
}

TEST(FastMath, TanhMatchesTheLibraryOneByOneAndInBlocks)
{
    std::vector<float> x;
    for (double v = -12.0; v < 12.0; v += 0.00071)
        x.push_back(static_cast<float>(v));
    for (const float v : {0.0f, -0.0f, 1e-30f, 0.0625f, -0.0625f, 100.0f, -1e6f})
        x.push_back(v);
    auto block = x;
    fastmath::tanhInPlace(block.data(), static_cast<int>(block.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double exact = std::tanh(static_cast<double>(x[i]));
        ASSERT_NEAR(fastmath::tanh(x[i]), exact, tolerance) << x[i];
        ASSERT_NEAR(block[i], exact, tolerance) << x[i];
        ASSERT_LE(std::abs(block[i]), 1.0f);
    }
}

} // namespace
} // namespace sorrelin::test
