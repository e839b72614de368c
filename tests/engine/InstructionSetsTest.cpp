/*
 * Checks how a requested instruction set name becomes the set in use, first as a plain function
 * over a table, then in the running engine. The engine's choice, the SORRELIN_SIMD variable and
 * the kernels must agree.
 */
#include "engine/InstructionSets.h"
#include "engine/Kernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sorrelin::test
{
namespace
{

using enum InstructionSet;

// The widest set is passed in, so the table gives the same results on any machine.
TEST(InstructionSets, ARequestPicksThatSetAndRefusesWhatTheProcessorLacks)
{
    struct Case
    {
        const char* requested;
        InstructionSet widest;
        InstructionSet picked;
        const char* refusalNames; // empty: not refused
    };
    // Null and empty both mean no request and pick the widest set. Names are case-sensitive:
    // "AVX2" is refused as unknown. A refusal also falls back to the widest set, so "avx512" on an
    // avx2 processor runs avx2.
    const Case cases[] = {
        {nullptr, avx2, avx2, ""},
        {"", avx512, avx512, ""},
        {"sse2", avx512, sse2, ""},
        {"avx", avx2, avx, ""},
        {"avx2", avx2, avx2, ""},
        {"avx512", avx512, avx512, ""},
        {"avx512", avx2, avx2, "at most avx2"},
        {"avx", sse2, sse2, "at most sse2"},
        {"AVX2", avx512, avx512, "not one of"},
        {"neon", avx2, avx2, "not one of"},
    };
    for (const auto& c : cases)
    {
        const auto choice = chooseInstructionSet(c.requested, c.widest);
        SCOPED_TRACE(c.requested == nullptr ? "(unset)" : c.requested);
        EXPECT_EQ(choice.set, c.picked);
        if (*c.refusalNames == '\0')
            EXPECT_TRUE(choice.refusal.empty()) << choice.refusal;
        else
        {
            // The message must name the variable, so that whoever set it can find it.
            EXPECT_NE(choice.refusal.find("SORRELIN_SIMD"), std::string::npos) << choice.refusal;
            EXPECT_NE(choice.refusal.find(c.refusalNames), std::string::npos) << choice.refusal;
        }
    }
}

TEST(InstructionSets, TheKernelsRunOnTheRequestedSet)
{
    // CI runs these tests once under each set the machine has: a refused request fails here
    // rather than quietly testing the widest set again.
    const auto& choice = engineInstructionSets();
    EXPECT_TRUE(choice.refusal.empty()) << choice.refusal;
    const char* requested = std::getenv("SORRELIN_SIMD");
    if (requested != nullptr && *requested != '\0')
    {
        EXPECT_STREQ(nameOf(choice.set), requested);
    }
    // The comparison relies on the enumerators being ordered from narrowest to widest.
    EXPECT_LE(choice.set, widestInstructionSet());

    EXPECT_EQ(kernels().set, choice.set);
}

} // namespace
} // namespace sorrelin::test
