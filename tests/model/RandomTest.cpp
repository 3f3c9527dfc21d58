/*
 * Pins the random generator to an exact sequence: the raw values from state 1, the scaled and
 * Gaussian draws built from them, and the running count of raw values used. Wherever results are
 * compared with firstValues the state is 1 beforehand, so one extra or missing draw would shift
 * all that follow. The last two tests turn to Simulation: one generator must not affect another's,
 * and assigning a fresh Parameters must bring the startup values back.
 */
#include "model/Random.h"
#include "model/Simulation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// The classic run-time library's rand() from its start state.
constexpr int firstValues[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(Random, FirstValuesFromStartState)
{
    Random random;
    random.setState(1);
    for (int expected : firstValues)
        EXPECT_EQ(random.next(), expected);
}

TEST(Random, StateWrapsIn32Bits)
{
    Random random;
    // (2^32 - 1) * 214013 + 2531011 modulo 2^32, worked out by hand.
    random.setState(0xFFFFFFFFu);
    // Modulo 2^32 the start state equals -1, so the step gives 2531011 - 214013 = 2316998, which
    // is 0x00235AC6.
    random.next();
    EXPECT_EQ(random.state(), 0x00235AC6u);
}

TEST(Random, ValuesStayIn15Bits)
{
    Random random;
    random.setState(12345);
    for (int k = 0; k < 100000; ++k) {
        const int v = random.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, randomMax);
    }
}

TEST(Random, UniformDrawIsRawOver32768)
{
    Random random;
    random.setState(1);
    for (int raw : firstValues)
        EXPECT_EQ(random.uniformDraw(), raw / 32768.0);
}

TEST(Random, IndexDrawTruncatesRawTimesCount)
{
    Random random;
    struct Case {
        int n;
        int expected;  // floor(18467 * n / 32768) for the second value
    };
    // For INT_MAX the exact quotient is 18467 * 65536 - 18467 / 32768, just under 1210253312, so
    // it truncates to 1210253311. The product before the division does not fit in 32 bits.
    const Case cases[] = {{1, 0}, {2, 1}, {3, 1}, {10, 5}, {100, 56}, {INT_MAX, 1210253311}};
    for (const Case& c : cases) {
        random.setState(1);
        random.next();
        EXPECT_EQ(random.indexDraw(c.n), c.expected) << "n = " << c.n;
    }
}

TEST(Random, IndexDrawStaysBelowCountForLargeCounts)
{
    Random random;
    random.setState(7);
    for (int k = 0; k < 10000; ++k) {
        const int v = random.indexDraw(INT_MAX);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(Random, GaussianDeviateSumsSixValues)
{
    Random random;
    random.setState(1);
    int sum = 0;
    for (int k = 0; k < 6; ++k)
        sum += firstValues[k];
    // The six values add up to 86235, which is 12069 below 98304 = 6 * 16384, so the deviate is
    // about 5 - 0.52 = 4.48. The comparison below is exact, so regrouping this formula could
    // change its last bit and fail the test.
    const double expected = 5.0 + 2.0 * (sum - 98304) / (1.414213562373 * 32768);
    random.setState(1);
    const std::uint64_t before = random.drawCount();
    EXPECT_EQ(random.gaussianDeviate(5.0, 2.0), expected);
    EXPECT_EQ(random.drawCount() - before, 6u);
    EXPECT_EQ(random.next(), firstValues[6]);
}

TEST(Random, DrawCountCountsRawValues)
{
    Random random;
    random.setState(1);
    const std::uint64_t before = random.drawCount();
    random.next();
    random.uniformDraw();
    random.indexDraw(5);
    random.gaussianDeviate(0.0, 1.0);
    // One raw value each for next, uniformDraw and indexDraw, and six for gaussianDeviate.
    EXPECT_EQ(random.drawCount() - before, 9u);
}

TEST(Random, RestoreGivesStateAndCountBack)
{
    Random random;
    for (int k = 0; k < 5; ++k)
        random.next();
    Random resumed;
    resumed.restore(random.state(), random.drawCount());
    EXPECT_EQ(resumed.drawCount(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(resumed.next(), random.next());
    EXPECT_EQ(resumed.drawCount(), random.drawCount());
    // Setting the state alone (the runner's --seed) keeps the count.
    resumed.setState(1);
    EXPECT_EQ(resumed.drawCount(), 10u);
    EXPECT_EQ(resumed.next(), firstValues[0]);
}

TEST(Random, EverySimulationStartsFromStateOne)
{
    Simulation first;
    first.random.next();
    Simulation second;
    EXPECT_EQ(second.random.state(), 1u);
    EXPECT_EQ(second.random.drawCount(), 0u);
    EXPECT_EQ(second.random.next(), firstValues[0]);
}

TEST(Parameters, ResetRestoresStartupValues)
{
    Simulation sim;
    sim.params.lambda = 0.9;
    sim.params.imitationMaxPasses = 3;
    sim.params.formantNoise = 0.5;
    sim.params = Parameters{};
    EXPECT_EQ(sim.params.lambda, 0.3);
    EXPECT_EQ(sim.params.imitationMaxPasses, 1000);
    EXPECT_EQ(sim.params.formantNoise, 0.1);
    EXPECT_EQ(sim.params.stepSizeYoung, 0.03);
    EXPECT_EQ(sim.params.cleanUpMinUses, 5);
    EXPECT_EQ(sim.params.randomPhonemeTrials, 5);
    EXPECT_EQ(sim.params.probNewPhoneme, 0.01);
}

}  // namespace
