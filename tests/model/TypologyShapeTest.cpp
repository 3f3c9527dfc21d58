// The shape of a vowel system beside the world's: the region a vowel sounds
// like, the structure, the normalised distance, the dispersion, and the space
// the synthesiser can reach.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "WorldTestSupport.h"
#include "model/Typology.h"
#include "model/VowelShape.h"
#include "model/VowelSymbol.h"

namespace {

constexpr double lambda = 0.3;

char code(const char* symbol)
{
    const std::optional<Configuration> c = parseConfiguration(symbol);
    return c && c->size() == 1 ? c->front() : '\0';
}

// Every prototype sounds like its own region. A vowel heard at F2' 14.0 with
// /i/'s F1 is 1.6 Bark of F2' from /i/ (15.62) and 0.35 from /y/ (13.65): it
// sounds like /y/ whatever its articulation; at F2' 15.0 it is /i/. The weight
// of F2' decides between a vowel's F1 neighbour and its F2' one: 0.2 Bark of
// F1 above /e/ and 0.1 of F2' behind /i/, it is 1.34 Bark of F1 from /i/ and
// 1.25 of F2' from /e/: /e/ at lambda 0.3 (squares 1.80 against 0.51), /i/
// at lambda 4 (1.84 against 6.31).
TEST(TypologySound, NamesAVowelByTheNearestPrototype)
{
    for (const RegionPrototype& p : regionPrototypes())
        EXPECT_EQ(soundRegion(prototypePercept(p.code), lambda), p.code) << vowelSymbolUtf8(p.code);
    const Percept i = prototypePercept(code("i")), e = prototypePercept(code("e"));
    const struct {
        Percept heard;
        double lambda;
        const char* region;
    } cases[] = {
        {{i.f1, 14.0}, lambda, "y"},
        {{i.f1, 15.0}, lambda, "i"},
        {{e.f1 - 0.2, i.f2Prime - 0.1}, 0.3, "e"},
        {{e.f1 - 0.2, i.f2Prime - 0.1}, 4.0, "i"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vowelSymbolUtf8(soundRegion(c.heard, c.lambda)), c.region)
            << c.heard.f1 << " " << c.heard.f2Prime << " at lambda " << c.lambda;
    EXPECT_EQ(soundRegion(Percept{std::nan(""), 12.0}, lambda), '\0');
}

// A population's category articulated as /i/ but heard at F2' 14.0 is /y/ by
// sound: the comparison counts the languages with the configuration by sound,
// and keeps the articulation's beside it.
TEST(TypologySound, TheComparisonNamesBySoundAndKeepsTheArticulation)
{
    SystemVowels system = prototypeVowels(configurationOf({code("i"), code("ɐ"), code("u")}));
    system.percepts[0].f2Prime = 14.0;
    const TypologyComparison c = compareWithWorld(system, world(), lambda, 1);
    EXPECT_EQ(configurationText(c.configuration), "y ɐ u");
    EXPECT_EQ(configurationText(c.articulatedConfiguration), "i ɐ u");
    EXPECT_EQ(c.sameConfigurationLanguages, world().languagesWith(c.configuration));
    EXPECT_EQ(c.sameArticulatedLanguages, 17);
    EXPECT_DOUBLE_EQ(c.articulatedShare, 17.0 / 24.0);
    ASSERT_EQ(c.vowels.size(), 3u);
    EXPECT_EQ(vowelSymbolUtf8(c.vowels[0].soundRegion), "y");
    EXPECT_EQ(vowelSymbolUtf8(c.vowels[0].articulatedRegion), "i");
}

// Named by sound, two categories may sound like one region: the
// configuration says which, each once.
TEST(TypologySound, TellsWhichRegionsAConfigurationNamesTwice)
{
    const struct {
        const char* configuration;
        const char* repeated;
    } cases[] = {
        {"i e ɐ o u", ""}, {"i ɐ ɐ u", "ɐ"}, {"y ø ø ø u", "ø"}, {"i i ɐ u u", "i u"}, {"", ""}, {"a", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(configurationText(repeatedRegions(*parseConfiguration(c.configuration))), c.repeated)
            << c.configuration;
}

TEST(TypologyStructure, CountsThePeripheriesAndTheHeights)
{
    const struct {
        const char* configuration;
        VowelStructure structure;
    } cases[] = {
        {"i e ɐ o u", {2, 2, 1, 3}},
        {"i ɐ u", {1, 1, 1, 2}},
        {"i e ɛ a ɔ o u", {4, 3, 0, 4}},
        {"i ɯ u", {1, 2, 0, 1}},
        {"y ø ɨ ə ʉ", {0, 0, 5, 3}},
        {"i e ə ɐ o u", {2, 2, 2, 4}},
        {"", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const VowelStructure s = vowelStructure(*parseConfiguration(c.configuration));
        EXPECT_EQ(s, c.structure) << c.configuration << ": " << structureText(s) << " " << s.heights;
    }
    EXPECT_EQ(structureText({2, 2, 1, 3}), "2+2+1");
}

// A small world: the structure's share counts the languages of the system's
// size with the same structure, whatever their regions.
TEST(TypologyStructure, HasTheShareOfTheLanguagesOfItsSize)
{
    std::string text = "language\tupsid_number\tiso639_3\tvowel_qualities\tregions\tipa\n";
    int number = 1;
    for (const char* configuration : {"i ɐ u", "i ʉ u", "e ɐ o", "i e u", "i e ɐ u"}) {
        const std::size_t size = parseConfiguration(configuration)->size();
        text += "L" + std::to_string(number) + "\t" + std::to_string(number) + "\tNA\t" + std::to_string(size) +
                "\t" + configuration + "\tx\n";
        ++number;
    }
    std::string error;
    const std::optional<WorldInventories> small = parseWorldInventories(text, error);
    ASSERT_TRUE(small) << error;
    const TypologyComparison c =
        compareWithWorld(prototypeVowels(*parseConfiguration("i ɨ u")), *small, lambda);
    EXPECT_EQ(c.structure, (VowelStructure{1, 1, 1, 1}));
    // /i ɐ u/ and /e ɐ o/ have two heights, /i e u/ no central vowel; /i ʉ u/
    // alone is 1+1+1 at one height.
    EXPECT_EQ(c.sameStructureLanguages, 1);
    EXPECT_EQ(c.sameSizeLanguages, 4);
    EXPECT_DOUBLE_EQ(c.structureShare, 0.25);
}

// Lobanov's normalisation takes away where a system sits and how far it
// spreads: /i e ɐ o u/ shrunk to 70 % about its centre and moved 0.5 Bark
// down and 1 Bark back is far from every language raw, and 0 from the 75
// five-vowel languages with those qualities once normalised.
TEST(TypologyNormalised, ASystemShiftedAndShrunkIsNothingFromItsLanguage)
{
    SystemVowels system = prototypeVowels(*parseConfiguration("i e ɐ o u"));
    const PerceptExtent own = perceptExtent(system.percepts);
    for (Percept& p : system.percepts)
        p = Percept{own.f1Mean + 0.7 * (p.f1 - own.f1Mean) + 0.5, own.f2PrimeMean + 0.7 * (p.f2Prime - own.f2PrimeMean) - 1.0};
    const TypologyComparison c = compareWithWorld(system, world(), lambda, 75);
    EXPECT_GT(c.closest.front().distance, 1.0);
    ASSERT_EQ(c.closestNormalised.size(), 75u);
    for (const LanguageDistance& d : c.closestNormalised) {
        EXPECT_NEAR(d.distance, 0.0, 1e-9) << world().languages()[d.language].name;
        EXPECT_EQ(configurationText(world().languages()[d.language].configuration), "i e ɐ o u");
    }
    // Normalised to the world's own average, the system takes the average's
    // extent.
    const PerceptExtent normalised = perceptExtent(normalisedPercepts(system.percepts, world().averageExtent()));
    EXPECT_NEAR(normalised.f1Mean, world().averageExtent().f1Mean, 1e-12);
    EXPECT_NEAR(normalised.f2PrimeSpread, world().averageExtent().f2PrimeSpread, 1e-12);
}

// Along a dimension a system does not spread, its vowels sit at the
// reference's mean: nothing is divided by zero.
TEST(TypologyNormalised, ASystemThatDoesNotSpreadSitsAtTheReference)
{
    const PerceptExtent reference{4.0, 1.5, 11.0, 2.0};
    const struct {
        const char* what;
        std::vector<Percept> vowels;
        std::vector<Percept> expected;
    } cases[] = {
        {"one vowel", {{3.0, 12.0}}, {{4.0, 11.0}}},
        {"one F1", {{3.0, 10.0}, {3.0, 14.0}}, {{4.0, 9.0}, {4.0, 13.0}}},
        {"two vowels", {{2.0, 10.0}, {6.0, 14.0}}, {{2.5, 9.0}, {5.5, 13.0}}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<Percept> out = normalisedPercepts(c.vowels, reference);
        ASSERT_EQ(out.size(), c.expected.size()) << c.what;
        for (std::size_t k = 0; k < out.size(); ++k) {
            EXPECT_DOUBLE_EQ(out[k].f1, c.expected[k].f1) << c.what;
            EXPECT_DOUBLE_EQ(out[k].f2Prime, c.expected[k].f2Prime) << c.what;
        }
    }
}

// The triangle (F1, F2') = (2, 10), (5, 10), (2, 14): at lambda 1 its sides
// are 3, 4 and 5 Bark, so 1/9 + 1/16 + 1/25; at lambda 0.25 the F2' side is
// 2 and the long one sqrt(13): 1/9 + 1/4 + 1/13.
TEST(TypologyDispersion, IsTheSumOfInverseSquaredDistances)
{
    const std::vector<Percept> triangle = {{2.0, 10.0}, {5.0, 10.0}, {2.0, 14.0}};
    EXPECT_NEAR(dispersionEnergy(triangle, 1.0), 1.0 / 9 + 1.0 / 16 + 1.0 / 25, 1e-15);
    EXPECT_NEAR(dispersionEnergy(triangle, 0.25), 1.0 / 9 + 1.0 / 4 + 1.0 / 13, 1e-15);
    EXPECT_EQ(dispersionEnergy({{2.0, 10.0}}, lambda), 0.0);
    EXPECT_EQ(dispersionEnergy({}, lambda), 0.0);
    EXPECT_EQ(dispersionEnergy({{2.0, 10.0}, {2.0, 10.0}}, lambda), INFINITY);

    // The languages' median: of three, the middle one (/i e u/, between the
    // spread /i ɐ u/ and the crowded /i y ɨ/); of two, their mean.
    std::string text = "language\tupsid_number\tiso639_3\tvowel_qualities\tregions\tipa\n";
    text += "A\t1\tNA\t3\ti ɐ u\tx\nB\t2\tNA\t3\ti e u\tx\nC\t3\tNA\t3\ti y ɨ\tx\n"
            "D\t4\tNA\t2\ti u\tx\nE\t5\tNA\t2\ti ɐ\tx\n";
    std::string error;
    const std::optional<WorldInventories> small = parseWorldInventories(text, error);
    ASSERT_TRUE(small) << error;
    const auto energy = [](const char* configuration) {
        return dispersionEnergy(prototypeVowels(*parseConfiguration(configuration)).percepts, lambda);
    };
    EXPECT_EQ(small->medianDispersion(3, lambda), energy("i e u"));
    EXPECT_EQ(small->medianDispersion(2, lambda), (energy("i u") + energy("i ɐ")) / 2.0);
    EXPECT_TRUE(std::isnan(small->medianDispersion(5, lambda)));
}

// The reachable space is measured from the synthesiser: the front unrounded
// and back rounded prototypes (position 0 or 1, the extreme rounding) and the
// low ones lie on its outline, /ə/ and /ɵ/ well inside; the point half way
// between /i/ and /a/ is outside, for the front edge is hollow.
TEST(TypologyReachableSpace, HasThePeripheralPrototypesOnItsEdge)
{
    const ReachableSpace& space = world().reachableSpace();
    for (const char* edge : {"i", "e", "ɛ", "a", "u", "o", "ɔ", "ɒ", "ɑ", "ɐ"}) {
        const double d = space.edgeDistance(prototypePercept(code(edge)), lambda);
        EXPECT_LT(std::abs(d), 0.035) << edge;
    }
    EXPECT_NEAR(space.edgeDistance(prototypePercept(code("ɵ")), lambda), 1.43, 0.01);
    EXPECT_NEAR(space.edgeDistance(prototypePercept(code("ə")), lambda), 0.99, 0.01);
    const Percept i = prototypePercept(code("i")), a = prototypePercept(code("a"));
    const Percept between{(i.f1 + a.f1) / 2, (i.f2Prime + a.f2Prime) / 2};
    EXPECT_FALSE(space.contains(between));
    EXPECT_LT(space.edgeDistance(between, lambda), -0.05);
    EXPECT_TRUE(space.contains(prototypePercept(code("ə"))));
    EXPECT_FALSE(space.contains(Percept{1.0, 12.0}));
    EXPECT_TRUE(std::isnan(space.frontEdge(space.f1Max() + 1.0)));

    // The front edge at /e/'s F1 is /e/'s F2'; the back edge at /o/'s, /o/'s.
    const Percept e = prototypePercept(code("e")), o = prototypePercept(code("o"));
    EXPECT_NEAR(space.frontEdge(e.f1), e.f2Prime, 0.02);
    EXPECT_NEAR(space.backEdge(o.f1), o.f2Prime, 0.02);
}

// The gaps are read at the outermost vowels' heights: /i e ɐ o u/ touches
// both edges; moved 1 Bark back it keeps 1 Bark from the front edge and
// crosses the back one by 1.
TEST(TypologyReachableSpace, GivesEachSystemsFrontAndBackGaps)
{
    const ReachableSpace& space = world().reachableSpace();
    std::vector<Percept> five = prototypeVowels(*parseConfiguration("i e ɐ o u")).percepts;
    EdgeGaps gaps = edgeGaps(five, space);
    EXPECT_NEAR(gaps.front, 0.0, 0.02);
    EXPECT_NEAR(gaps.back, 0.0, 0.02);
    for (Percept& p : five)
        p.f2Prime -= 1.0;
    gaps = edgeGaps(five, space);
    EXPECT_NEAR(gaps.front, 1.0, 0.02);
    EXPECT_NEAR(gaps.back, -1.0, 0.02);
    gaps = edgeGaps({}, space);
    EXPECT_TRUE(std::isnan(gaps.front) && std::isnan(gaps.back));
}

}  // namespace
