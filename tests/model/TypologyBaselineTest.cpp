// What chance gives beside the world's languages: random and dispersed
// systems in the reachable space, measured as a population's system is.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "model/Random.h"
#include "WorldTestSupport.h"
#include "model/TypologyBaseline.h"

namespace {

constexpr double lambda = 0.3;

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameFigures(const BaselineFigures& a, const BaselineFigures& b)
{
    return a.systems == b.systems && a.attested == b.attested && sameBits(a.configurationShare, b.configurationShare) &&
           sameBits(a.structureShare, b.structureShare) && sameBits(a.closestDistance, b.closestDistance) &&
           sameBits(a.closestNormalisedDistance, b.closestNormalisedDistance) &&
           sameBits(a.dispersion, b.dispersion) && sameBits(a.frontGap, b.frontGap) && sameBits(a.backGap, b.backGap);
}

TEST(TypologyBaseline, IsTheSameForTheSameSeedAndAnotherForAnother)
{
    const TypologyBaseline a = typologyBaseline(5, world(), lambda, 7, 12, 3);
    const TypologyBaseline b = typologyBaseline(5, world(), lambda, 7, 12, 3);
    EXPECT_TRUE(sameFigures(a.random, b.random));
    EXPECT_TRUE(sameFigures(a.dispersed, b.dispersed));
    EXPECT_EQ(a.seed, 7u);
    EXPECT_EQ(a.random.systems, 12);
    EXPECT_EQ(a.dispersed.systems, 3);

    const TypologyBaseline other = typologyBaseline(5, world(), lambda, 8, 12, 3);
    EXPECT_FALSE(sameFigures(a.random, other.random));
    EXPECT_FALSE(sameFigures(a.dispersed, other.dispersed));
}

// Every random vowel lies inside the space, and a vowel takes four draws
// or more (two for F1, two for F2', again when the point falls outside).
TEST(TypologyBaseline, DrawsItsVowelsFromTheReachableSpace)
{
    const ReachableSpace& space = world().reachableSpace();
    Random random;
    random.setState(3);
    const std::vector<Percept> vowels = randomSystem(200, space, random);
    ASSERT_EQ(vowels.size(), 200u);
    for (const Percept& v : vowels)
        EXPECT_TRUE(space.contains(v)) << v.f1 << " " << v.f2Prime;
    EXPECT_GE(random.drawCount(), 800u);
    EXPECT_EQ(random.drawCount() % 4, 0u);
    // Spread over the space, not bunched: both halves of F1 are drawn.
    int low = 0;
    for (const Percept& v : vowels)
        low += v.f1 < (space.f1Min() + space.f1Max()) / 2;
    EXPECT_GT(low, 40);
    EXPECT_LT(low, 160);
}

// A baseline system is measured as a run is: the figures of one system are
// the comparison's own.
TEST(TypologyBaseline, MeasuresASystemAsTheComparisonDoes)
{
    const std::vector<Percept> five = prototypeVowels(*parseConfiguration("i e ɐ o u")).percepts;
    const BaselineFigures f = baselineFigures({five}, world(), lambda);
    SystemVowels system;
    system.percepts = five;
    system.regions = *parseConfiguration("i e ɐ o u");
    const TypologyComparison c = compareWithWorld(system, world(), lambda, 1);
    EXPECT_EQ(f.systems, 1);
    EXPECT_EQ(f.attested, 1);
    EXPECT_EQ(f.configurationShare, 75.0 / 131.0);
    EXPECT_EQ(f.structureShare, c.structureShare);
    EXPECT_EQ(f.closestDistance, c.closest.front().distance);
    EXPECT_EQ(f.closestNormalisedDistance, c.closestNormalised.front().distance);
    EXPECT_EQ(f.dispersion, c.dispersion);
    EXPECT_EQ(f.frontGap, c.gaps.front);
    EXPECT_EQ(f.backGap, c.gaps.back);

    const BaselineFigures none = baselineFigures({}, world(), lambda);
    EXPECT_EQ(none.systems, 0);
    EXPECT_TRUE(std::isnan(none.configurationShare) && std::isnan(none.closestDistance));
}

// Moved down the energy, a system is less crowded than where it started and
// stays in the space, every vowel on its edge. Three vowels take /i/ and /ɐ/,
// and the third /o/ rather than /u/: with F2' weighted by 0.3 the F1 span
// counts most, and the back vowel keeps half way between the two in F1.
TEST(TypologyBaseline, DispersedSystemsSpreadToTheEdges)
{
    const ReachableSpace& space = world().reachableSpace();
    for (int size : {3, 5, 7}) {
        Random start, dispersed;
        start.setState(11);
        dispersed.setState(11);
        const std::vector<Percept> random = randomSystem(size, space, start);
        const std::vector<Percept> spread = dispersedSystem(size, space, lambda, dispersed);
        ASSERT_EQ(spread.size(), static_cast<std::size_t>(size));
        EXPECT_LT(dispersionEnergy(spread, lambda), dispersionEnergy(random, lambda)) << size;
        for (const Percept& v : spread)
            EXPECT_TRUE(space.contains(v)) << size;
        // Every vowel of a dispersed system is pushed to the edge.
        for (const Percept& v : spread)
            EXPECT_LT(space.edgeDistance(v, lambda), 0.05) << size << ": " << v.f1 << " " << v.f2Prime;
        if (size == 3) {
            EXPECT_EQ(configurationText(soundConfiguration(spread, lambda)), "i ɐ o");
        }
    }
}

}  // namespace
