// Grouping a population's vowels into categories, on hand-made repertoires.

#include "ModelTestSupport.h"

#include <cmath>
#include <numeric>

#include "model/VowelSymbol.h"
#include "model/VowelSystem.h"

namespace {

class VowelSystem : public ModelTest {
protected:
    Array<Agent> populationOf(const std::vector<std::vector<Phoneme>>& repertoires)
    {
        Array<Agent> population;
        for (const auto& r : repertoires)
            population.append(agentWith(r));
        return population;
    }

    // Three well separated vowels: [i], [a], [u].
    static Phoneme i() { return used(0.0, 1.0, 0.0, 10, 9); }
    static Phoneme a() { return used(0.5, 0.0, 0.0, 10, 8); }
    static Phoneme u() { return used(1.0, 1.0, 1.0, 10, 10); }
};

TEST_F(VowelSystem, SharedVowelsBecomeOneCategoryEach)
{
    // Four agents: all have i and a, only one has u.
    const Array<Agent> population = populationOf({{i(), a()}, {a(), i()}, {i(), a(), u()}, {a(), i()}});
    const VowelSystemMeasurement m = measureVowelSystem(population, sim.params);

    EXPECT_EQ(m.agents, 4);
    EXPECT_EQ(m.agentsMeasured, 4);
    EXPECT_FALSE(m.sampled);
    EXPECT_DOUBLE_EQ(m.vowelsMean, 9.0 / 4.0);
    EXPECT_EQ(m.vowelsMin, 2);
    EXPECT_EQ(m.vowelsMax, 3);
    EXPECT_DOUBLE_EQ(m.cut, mergeThreshold(0.1));

    ASSERT_EQ(m.categories.size(), 3u);
    EXPECT_EQ(m.systemSize, 2);
    // Most shared first, front before back: i, a, then u.
    EXPECT_EQ(m.categories[0].symbol, vowelSymbol(i()));
    EXPECT_EQ(m.categories[1].symbol, vowelSymbol(a()));
    EXPECT_EQ(m.categories[2].symbol, vowelSymbol(u()));
    EXPECT_EQ(m.categories[0].agents, 4);
    EXPECT_DOUBLE_EQ(m.categories[0].share, 1.0);
    EXPECT_EQ(m.categories[2].vowels, 1);
    EXPECT_DOUBLE_EQ(m.categories[2].share, 0.25);
    EXPECT_DOUBLE_EQ(m.categories[1].successRatio, 0.8);
    const FormantVector fi = synthesise(i());
    EXPECT_DOUBLE_EQ(m.categories[0].f1Bark, barkF1(fi));
    EXPECT_DOUBLE_EQ(m.categories[0].f2PrimeBark, barkF2Prime(fi));
    EXPECT_DOUBLE_EQ(m.categories[0].position, 0.0);
    EXPECT_DOUBLE_EQ(m.categories[0].height, 1.0);
}

TEST_F(VowelSystem, CategoryMeansAreOverItsVowels)
{
    // Two agents each with a slightly different [a]: one category.
    const Phoneme a1 = used(0.50, 0.00, 0.0, 4, 4);
    const Phoneme a2 = used(0.52, 0.02, 0.0, 4, 2);
    const VowelSystemMeasurement m = measureVowelSystem(populationOf({{a1}, {a2}}), sim.params);
    ASSERT_EQ(m.categories.size(), 1u);
    const VowelCategory& c = m.categories[0];
    EXPECT_EQ(c.vowels, 2);
    EXPECT_EQ(c.agents, 2);
    EXPECT_DOUBLE_EQ(c.position, (0.50 + 0.52) / 2);
    EXPECT_DOUBLE_EQ(c.height, 0.01);
    EXPECT_DOUBLE_EQ(c.successRatio, 0.75);
    const double f1 = barkF1(synthesise(a1)) + barkF1(synthesise(a2));
    EXPECT_NEAR(c.f1Bark, f1 / 2, 1e-12);
}

TEST_F(VowelSystem, AverageLinkageDoesNotChainNeighbours)
{
    // Vowels along the front edge, each within the cut of the next: single
    // linkage would make one category of them all.
    std::vector<Phoneme> line;
    for (int k = 0; k <= 20; ++k)
        line.push_back(used(0.0, k / 20.0, 0.0, 1, 1));
    const VowelSystemMeasurement m = measureVowelSystem(populationOf({line}), sim.params);
    double largestStep = 0.0;
    for (std::size_t k = 1; k < line.size(); ++k)
        largestStep = std::max(largestStep, perceptualDistance(synthesise(line[k - 1]),
                                                               synthesise(line[k]), sim.params.lambda));
    ASSERT_LT(largestStep, m.cut);
    EXPECT_GT(m.categories.size(), 2u);
    EXPECT_LT(m.categories.size(), line.size());
}

TEST_F(VowelSystem, CutAndShareAreOptions)
{
    const Array<Agent> population = populationOf({{i(), a()}, {a()}, {u()}});
    struct Case {
        const char* what;
        MeasureOptions options;
        std::size_t categories;
        int systemSize;
    };
    const Case cases[] = {
        {"default", {}, 3, 1},                                                // only a reaches 1/2
        {"share of one third", {std::nullopt, 1.0 / 3.0, 3000}, 3, 3},        // every category
        {"share of one", {std::nullopt, 1.0, 3000}, 3, 0},                    // none has all three agents
        {"cut that joins all", {100.0, 0.5, 3000}, 1, 1},                    // one category, everyone
        {"cut of zero", {0.0, 0.5, 3000}, 4, 0},                              // even the two a stay apart
    };
    for (const Case& c : cases) {
        const VowelSystemMeasurement m = measureVowelSystem(population, sim.params, c.options);
        EXPECT_EQ(m.categories.size(), c.categories) << c.what;
        EXPECT_EQ(m.systemSize, c.systemSize) << c.what;
    }
}

TEST_F(VowelSystem, DefaultCutFollowsTheFormantNoise)
{
    sim.params.formantNoise = 0.2;
    EXPECT_DOUBLE_EQ(measureVowelSystem(Array<Agent>(), sim.params).cut, mergeThreshold(0.2));
    sim.params.formantNoise = 1.0;
    const VowelSystemMeasurement m = measureVowelSystem(populationOf({{i(), a(), u()}}), sim.params);
    EXPECT_TRUE(std::isinf(m.cut));
    EXPECT_EQ(m.categories.size(), 1u);
}

TEST_F(VowelSystem, EmptyPopulationsAndRepertoires)
{
    const VowelSystemMeasurement none = measureVowelSystem(Array<Agent>(), sim.params);
    EXPECT_EQ(none.agents, 0);
    EXPECT_TRUE(std::isnan(none.vowelsMean));
    EXPECT_EQ(none.vowelsMin, -1);
    EXPECT_EQ(none.vowelsMax, -1);
    EXPECT_TRUE(none.categories.empty());
    EXPECT_EQ(none.systemSize, 0);

    // Agents without vowels count towards the shares.
    const VowelSystemMeasurement some = measureVowelSystem(populationOf({{}, {}, {i()}}), sim.params);
    EXPECT_EQ(some.vowelsMin, 0);
    EXPECT_EQ(some.vowelsMax, 1);
    ASSERT_EQ(some.categories.size(), 1u);
    EXPECT_DOUBLE_EQ(some.categories[0].share, 1.0 / 3.0);
    EXPECT_EQ(some.systemSize, 0);
}

TEST_F(VowelSystem, LargePopulationsAreSampledByWholeAgents)
{
    std::vector<std::vector<Phoneme>> repertoires;
    for (int k = 0; k < 40; ++k)
        repertoires.push_back({used(0.0, 1.0 - k * 0.001, 0.0, 10, 9), a(), u()});
    MeasureOptions options;
    options.maxExactVowels = 31;
    const VowelSystemMeasurement m = measureVowelSystem(populationOf(repertoires), sim.params, options);
    EXPECT_TRUE(m.sampled);
    EXPECT_EQ(m.agents, 40);
    EXPECT_EQ(m.agentsMeasured, 10);  // 10 agents of 3 vowels fit in 31
    EXPECT_DOUBLE_EQ(m.vowelsMean, 3.0);
    ASSERT_EQ(m.categories.size(), 3u);
    EXPECT_EQ(m.systemSize, 3);
    EXPECT_EQ(m.categories[0].agents, 10);

    // The sample does not depend on the order of the agents either.
    std::reverse(repertoires.begin(), repertoires.end());
    const VowelSystemMeasurement reversed = measureVowelSystem(populationOf(repertoires), sim.params, options);
    EXPECT_DOUBLE_EQ(reversed.categories[0].height, m.categories[0].height);
    EXPECT_DOUBLE_EQ(reversed.categories[0].f1Bark, m.categories[0].f1Bark);
}

}  // namespace
