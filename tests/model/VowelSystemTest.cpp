// Grouping a population's vowels into categories, on hand-made repertoires.

#include "ModelTestSupport.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string>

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
        {"cut of zero", {0.0, 0.5, 3000}, 3, 1},                              // only the two a, identical, join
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

// The defining rule of the grouping, pinned three ways: against a plain
// average linkage written from its definition, on a hand-worked case where
// the neighbouring rules split differently, and by the cut as a number.

// Vowels whose percepts are given: F1 in the linear part of the Bark scale
// (below 2 Bark, bark = (hz - 51) / 110), F2..F4 the same for all, so that
// the distance between two of them is the difference of their F1 in Bark.
Agent agentHearing(const std::vector<double>& f1Bark)
{
    Agent agent(0.0, 0.0, 0.03);  // measuring reads no place
    for (double bark : f1Bark) {
        agent.phonemes.append(Phoneme('D', 0.5, 0.5, 0.5));
        agent.formants.append(FormantVector{51.0 + 110.0 * bark, 1500.0, 2500.0, 3500.0});
    }
    return agent;
}

using Partition = std::set<std::set<std::pair<int, int>>>;

// The measurement's categories as sets of (agent, vowel).
Partition partitionOf(const VowelSystemMeasurement& m)
{
    std::vector<std::set<std::pair<int, int>>> categories(m.categories.size());
    for (std::size_t agent = 0; agent < m.categoryOfVowel.size(); ++agent)
        for (std::size_t k = 0; k < m.categoryOfVowel[agent].size(); ++k) {
            const int c = m.categoryOfVowel[agent][k];
            EXPECT_GE(c, 0);
            if (c >= 0)
                categories[static_cast<std::size_t>(c)].insert({int(agent), int(k)});
        }
    for (std::size_t c = 0; c < categories.size(); ++c)
        EXPECT_EQ(static_cast<int>(categories[c].size()), m.categories[c].vowels) << "category " << c;
    return Partition(categories.begin(), categories.end());
}

// Average linkage from its definition: join the two groups whose members are
// nearest on average (the mean over all pairs of members, computed afresh),
// while that mean is below the cut. O(n^3) with a table of member distances.
Partition plainAverageLinkage(const Array<Agent>& population, double cut, double lambda)
{
    std::vector<std::pair<int, int>> vowels;
    std::vector<Percept> percepts;
    for (int i = 0; i < population.getCount(); ++i)
        for (int k = 0; k < population.at(i).phonemeCount(); ++k) {
            vowels.push_back({i, k});
            percepts.push_back(perceive(population.at(i).formants.at(k)));
        }
    const std::size_t n = vowels.size();
    std::vector<double> distance(n * n);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) {
            const double d1 = percepts[a].f1 - percepts[b].f1;
            const double d2 = percepts[a].f2Prime - percepts[b].f2Prime;
            distance[a * n + b] = std::sqrt(d1 * d1 + lambda * (d2 * d2));
        }
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t a = 0; a < n; ++a)
        groups.push_back({a});
    for (;;) {
        double best = std::numeric_limits<double>::infinity();
        std::size_t joinA = 0, joinB = 0;
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (std::size_t h = g + 1; h < groups.size(); ++h) {
                double sum = 0.0;
                for (std::size_t a : groups[g])
                    for (std::size_t b : groups[h])
                        sum += distance[a * n + b];
                const double mean = sum / double(groups[g].size() * groups[h].size());
                if (mean < best) {
                    best = mean;
                    joinA = g;
                    joinB = h;
                }
            }
        if (!(best < cut))
            break;
        groups[joinA].insert(groups[joinA].end(), groups[joinB].begin(), groups[joinB].end());
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(joinB));
    }
    Partition partition;
    for (const auto& g : groups) {
        std::set<std::pair<int, int>> members;
        for (std::size_t a : g)
            members.insert(vowels[a]);
        partition.insert(members);
    }
    return partition;
}

TEST_F(VowelSystem, GroupsAsPlainAverageLinkageDoes)
{
    struct Case {
        int agents;
        int vowelsPerAgent;
        double formantNoise;
        double lambda;
        unsigned seed;
    };
    const Case cases[] = {
        {2, 3, 0.1, 0.3, 1},   {5, 4, 0.1, 0.3, 2},  {8, 5, 0.05, 0.3, 3}, {8, 5, 0.2, 0.3, 4},
        {10, 4, 0.15, 1.0, 5}, {6, 6, 0.3, 0.0, 6},  {12, 3, 0.1, 0.5, 7}, {20, 2, 0.25, 0.3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        std::mt19937 draw(c.seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Vowels scattered around a few targets, as agents that partly agree
        // hold them.
        std::vector<Phoneme> targets;
        for (int t = 0; t < 4; ++t)
            targets.push_back(used(unit(draw), unit(draw), unit(draw), 1, 1));
        std::vector<std::vector<Phoneme>> repertoires;
        for (int agent = 0; agent < c.agents; ++agent) {
            std::vector<Phoneme> r;
            for (int k = 0; k < c.vowelsPerAgent; ++k) {
                const Phoneme& t = targets[static_cast<std::size_t>(unit(draw) * 4)];
                r.push_back(used(t.position + (unit(draw) - 0.5) * 0.2, t.height + (unit(draw) - 0.5) * 0.2,
                                 t.rounding + (unit(draw) - 0.5) * 0.2, 2, 1));
            }
            repertoires.push_back(r);
        }
        sim.params.formantNoise = c.formantNoise;
        sim.params.lambda = c.lambda;
        const Array<Agent> population = populationOf(repertoires);
        const VowelSystemMeasurement m = measureVowelSystem(population, sim.params);
        EXPECT_EQ(partitionOf(m), plainAverageLinkage(population, m.cut, c.lambda));
    }
}

// F1 at 0, 0.2, 0.48 and 1 Bark. Every rule first joins 0 and 0.2. Then
// average linkage: 0.48 at (0.48 + 0.28) / 2 = 0.38 from them; complete
// linkage: at 0.48; single linkage: at 0.28. Once the three are one group, 1
// lies (1 + 0.8 + 0.52) / 3 = 0.7733 from it on average, and 0.71 by the
// unweighted mean of the two parts ((0.9 + 0.52) / 2, WPGMA).
TEST_F(VowelSystem, AverageLinkageIsNeitherSingleNorCompleteNorUnweighted)
{
    Array<Agent> population;
    for (double bark : {0.0, 0.2, 0.48, 1.0})
        population.append(agentHearing({bark}));
    const std::set<std::pair<int, int>> a{{0, 0}}, b{{1, 0}}, c{{2, 0}}, d{{3, 0}};
    const std::set<std::pair<int, int>> ab{{0, 0}, {1, 0}}, abc{{0, 0}, {1, 0}, {2, 0}};
    const std::set<std::pair<int, int>> abcd{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    const struct {
        double cut;
        Partition expected;
        const char* others;
    } cases[] = {
        {0.1, {a, b, c, d}, "no rule joins anything"},
        {0.3, {ab, c, d}, "single linkage would join 0.48 too"},
        {0.4, {abc, d}, "complete linkage would leave 0.48 apart"},
        {0.75, {abc, d}, "WPGMA would join 1 too"},
        {0.8, {abcd}, "every rule joins all"},
    };
    for (const auto& k : cases) {
        const VowelSystemMeasurement m = measureVowelSystem(population, sim.params, {k.cut, 0.5, 3000});
        EXPECT_EQ(partitionOf(m), k.expected) << "cut " << k.cut << ": " << k.others;
    }
}

TEST_F(VowelSystem, TheCutIsTheMergeThresholdOfTheNoise)
{
    // ln(1.1 / 0.9) / 0.1719 Bark at formant noise 0.1.
    EXPECT_NEAR(measureVowelSystem(Array<Agent>(), sim.params).cut, 1.1673687926826717, 1e-15);
}

TEST_F(VowelSystem, IdenticalVowelsAreOneCategoryAtNoiseZero)
{
    sim.params.formantNoise = 0.0;
    const VowelSystemMeasurement m = measureVowelSystem(populationOf({{i(), a()}, {a(), i()}, {i(), u()}}), sim.params);
    EXPECT_EQ(m.cut, 0.0);
    ASSERT_EQ(m.categories.size(), 3u);
    EXPECT_EQ(m.categories[0].vowels, 3);  // i
    EXPECT_EQ(m.systemSize, 2);            // i and a
    // A vowel a hair away is another category at cut 0.
    Phoneme nearA = a();
    nearA.height = 1e-6;
    EXPECT_EQ(measureVowelSystem(populationOf({{a()}, {nearA}}), sim.params).categories.size(), 2u);
}

}  // namespace
