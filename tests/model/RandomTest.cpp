#include "model/Parameters.h"
#include "model/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// The classic run-time library's rand() from its start state.
constexpr int firstValues[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(Random, FirstValuesFromStartState)
{
    setRandomState(1);
    for (int expected : firstValues)
        EXPECT_EQ(nextRandom(), expected);
}

TEST(Random, StateWrapsIn32Bits)
{
    // (2^32 - 1) * 214013 + 2531011 modulo 2^32, worked out by hand.
    setRandomState(0xFFFFFFFFu);
    nextRandom();
    EXPECT_EQ(randomState(), 0x00235AC6u);
}

TEST(Random, ValuesStayIn15Bits)
{
    setRandomState(12345);
    for (int k = 0; k < 100000; ++k) {
        const int v = nextRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, randomMax);
    }
}

TEST(Random, UniformDrawIsRawOver32768)
{
    setRandomState(1);
    for (int raw : firstValues)
        EXPECT_EQ(uniformDraw(), raw / 32768.0);
}

TEST(Random, IndexDrawTruncatesRawTimesCount)
{
    struct Case {
        int n;
        int expected;  // floor(18467 * n / 32768) for the second value
    };
    const Case cases[] = {{1, 0}, {2, 1}, {3, 1}, {10, 5}, {100, 56}, {INT_MAX, 1210253311}};
    for (const Case& c : cases) {
        setRandomState(1);
        nextRandom();
        EXPECT_EQ(indexDraw(c.n), c.expected) << "n = " << c.n;
    }
}

TEST(Random, IndexDrawStaysBelowCountForLargeCounts)
{
    setRandomState(7);
    for (int k = 0; k < 10000; ++k) {
        const int v = indexDraw(INT_MAX);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(Random, GaussianDeviateSumsSixValues)
{
    setRandomState(1);
    int sum = 0;
    for (int k = 0; k < 6; ++k)
        sum += firstValues[k];
    const double expected = 5.0 + 2.0 * (sum - 98304) / (1.414213562373 * 32768);
    setRandomState(1);
    const std::uint64_t before = randomDrawCount();
    EXPECT_EQ(gaussianDeviate(5.0, 2.0), expected);
    EXPECT_EQ(randomDrawCount() - before, 6u);
    EXPECT_EQ(nextRandom(), firstValues[6]);
}

TEST(Random, DrawCountCountsRawValues)
{
    setRandomState(1);
    const std::uint64_t before = randomDrawCount();
    nextRandom();
    uniformDraw();
    indexDraw(5);
    gaussianDeviate(0.0, 1.0);
    EXPECT_EQ(randomDrawCount() - before, 9u);
}

TEST(Parameters, ResetRestoresStartupValues)
{
    params.lambda = 0.9;
    params.imitationMaxPasses = 3;
    params.formantNoise = 0.5;
    resetParametersToStartup();
    EXPECT_EQ(params.lambda, 0.3);
    EXPECT_EQ(params.imitationMaxPasses, 1000);
    EXPECT_EQ(params.formantNoise, 0.1);
    EXPECT_EQ(params.stepSizeYoung, 0.03);
    EXPECT_EQ(params.cleanUpMinUses, 5);
    EXPECT_EQ(params.randomPhonemeTrials, 5);
    EXPECT_EQ(params.probNewPhoneme, 0.01);
}

}  // namespace
