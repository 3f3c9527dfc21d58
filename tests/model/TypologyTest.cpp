// The population's vowel system beside the world's languages: prototypes,
// configurations, the perceptual distance, the world's table.

#include "ModelTestSupport.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "WorldTestSupport.h"
#include "model/Typology.h"
#include "model/VowelSymbol.h"
#include "model/VowelSystem.h"

namespace {

// One-byte region codes, not UTF-8 text: the expected strings below show A written as ɐ, BackA as
// ɑ, OpenE as ɛ and Schwa as ə.
constexpr char I = '\x69', E = '\x65', OpenE = '\x45', A = '\x8C', O = '\x6F', U = '\x75', Y = '\x79',
               BackA = '\x41', Schwa = '\xAB';
// Weight of the squared F2' difference in the distance, equal to the startup value of
// Parameters::lambda.
constexpr double lambda = 0.3;

// Turns region codes into the percepts of their prototypes, so that the distance tests can name
// whole systems by their vowels.
std::vector<Percept> at(std::initializer_list<char> codes)
{
    return prototypeVowels(Configuration(codes)).percepts;
}

TEST(TypologyPrototypes, EachLiesInItsOwnRegionAndTheCornersAreTheCubesCorners)
{
    ASSERT_EQ(regionPrototypes().size(), 22u);
    std::set<char> codes;
    for (const RegionPrototype& p : regionPrototypes()) {
        EXPECT_EQ(vowelSymbol(Phoneme('a', p.position, p.height, p.rounding)), p.code)
            << vowelSymbolUtf8(p.code);
        codes.insert(p.code);
    }
    EXPECT_EQ(codes.size(), 22u);
    const RegionPrototype* i = regionPrototype(I);
    const RegionPrototype* u = regionPrototype(U);
    ASSERT_TRUE(i && u);
    EXPECT_EQ(std::tie(i->position, i->height, i->rounding), std::make_tuple(0.0, 1.0, 0.0));
    EXPECT_EQ(std::tie(u->position, u->height, u->rounding), std::make_tuple(1.0, 1.0, 1.0));
    EXPECT_EQ(regionPrototype('z'), nullptr);
    EXPECT_TRUE(std::isnan(prototypePercept('z').f1));
}

// Where each region's prototype is heard, worked out once apart from the code:
// the formant polynomials evaluated at the prototype's articulation, then the
// Bark scale and the effective second formant, as the synthesiser's formulas
// are written. /i/ is at 252, 2202, 3242, 3938 Hz, /u/ at 276, 740, 2177,
// 3506 Hz, front /a/ at 708, 1517, 2427, 3678 Hz and /ɐ/ at 742, 1266, 2330,
// 3457 Hz; a prototype moved, or heard from another articulation, lands
// elsewhere.
TEST(TypologyPrototypes, AreHeardWhereTheirArticulationsSound)
{
    const struct {
        const char* symbol;
        double f1, f2Prime;  // Bark
    } cases[] = {
        {"i", 1.827273, 15.617928}, {"e", 3.369064, 14.265624}, {"ɛ", 5.037045, 13.739586},
        {"a", 7.579669, 12.312011}, {"y", 1.809091, 13.654503}, {"ø", 3.392317, 13.240850},
        {"œ", 4.939232, 12.835170}, {"ɶ", 7.258748, 11.798346}, {"ɨ", 1.936364, 12.715356},
        {"ə", 4.243528, 12.103042}, {"ɐ", 7.852532, 10.960551}, {"ʉ", 2.099488, 11.519534},
        {"ɵ", 4.258090, 11.281700}, {"ɞ", 7.153613, 10.895650}, {"ɑ", 7.538441, 10.003760},
        {"ʌ", 5.371498, 10.061866}, {"ɤ", 4.033855, 10.095286}, {"ɯ", 2.680703, 10.137621},
        {"ɒ", 7.135904, 9.703659},  {"ɔ", 4.952154, 8.759490},  {"o", 3.575065, 8.269872},
        {"u", 2.099488, 7.836831},
    };
    std::set<std::string> seen;
    for (const auto& c : cases) {
        const std::optional<Configuration> region = parseConfiguration(c.symbol);
        ASSERT_TRUE(region && region->size() == 1u) << c.symbol;
        const Percept heard = prototypePercept(region->front());
        EXPECT_NEAR(heard.f1, c.f1, 1e-6) << c.symbol;
        EXPECT_NEAR(heard.f2Prime, c.f2Prime, 1e-6) << c.symbol;
        seen.insert(c.symbol);
    }
    EXPECT_EQ(seen.size(), regionPrototypes().size());
}

// configurationOf puts the vowels in one fixed order whatever order they come in, so equal
// inventories compare equal. Repeated vowels are kept: {E, E, I} becomes "i e e".
TEST(TypologyConfiguration, IsWrittenRoundTheTriangleAndReadsBack)
{
    EXPECT_EQ(configurationText(configurationOf({U, A, I, O, E})), "i e ɐ o u");
    EXPECT_EQ(configurationText(configurationOf({BackA, U, Schwa, Y, OpenE, E})), "e ɛ y ə ɑ u");
    EXPECT_EQ(configurationText(configurationOf({E, E, I})), "i e e");
    EXPECT_EQ(configurationText({}), "");

    EXPECT_EQ(parseConfiguration("u o ɐ e i"), configurationOf({I, E, A, O, U}));
    EXPECT_EQ(parseConfiguration("  i  u "), configurationOf({I, U}));
    // Empty text is a valid, empty configuration, whereas one unknown symbol makes the whole text
    // unreadable. Only spaces separate symbols, so a tab is refused as well.
    EXPECT_EQ(parseConfiguration(""), Configuration{});
    EXPECT_EQ(parseConfiguration("i x u"), std::nullopt);
    EXPECT_EQ(parseConfiguration("i\tu"), std::nullopt);
}

// The distance table: what each kind of difference between two systems costs.
TEST(TypologyDistance, CostsWhatEachDifferenceIsWorth)
{
    const Percept i = prototypePercept(I);
    const Percept e = prototypePercept(E);
    Percept eMoved = e;
    eMoved.f1 = eMoved.f1 + 0.5;
    Percept eF2 = e;
    eF2.f2Prime = eF2.f2Prime - 2.0;
    // The cost of each vowel left without a partner, on either side.
    const double p = unmatchedVowelPenalty;

    struct Case {
        const char* what;
        std::vector<Percept> a, b;
        double expected;
    };
    const std::vector<Case> cases = {
        {"identical systems", at({I, E, A, O, U}), at({I, E, A, O, U}), 0.0},
        {"the same vowels in another order", at({U, O, A, E, I}), at({I, E, A, O, U}), 0.0},
        {"two empty systems", {}, {}, 0.0},
        {"one vowel moved in F1", {i, e}, {i, eMoved}, 0.5},
        {"one vowel moved in F2', shrunk by lambda", {i, e}, {i, eF2}, std::sqrt(lambda * (2.0 * 2.0))},
        {"a missing vowel", at({I, E, A, O, U}), at({I, A, O, U}), p},
        {"against nothing", at({I, A, U}), {}, 3 * p},
        {"two categories in one region", {i, e, eMoved}, {i, e}, p},
        {"a pair too far apart to match", at({I}), at({A}), 2 * p},
        {"moved and missing at once", {i, eMoved}, at({I, E, A}), 0.5 + p},
        {"a vowel without a percept", {i, Percept{std::nan(""), 12.0}}, {i, e}, 2 * p},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(systemDistance(c.a, c.b, lambda), c.expected, 1e-12) << c.what;
        EXPECT_EQ(systemDistance(c.a, c.b, lambda), systemDistance(c.b, c.a, lambda)) << c.what << ": symmetry";
    }

    // The matching is the cheapest over all pairings, not the greedy one: the
    // nearest pair (0.6 with 0.4, 0.2 apart) would leave 0 and 1.0 a whole
    // Bark apart, 1.2 in all; pairing 0 with 0.4 and 0.6 with 1.0 costs 0.8.
    const std::vector<Percept> a = {{3.0, 12.0}, {3.6, 12.0}};
    // F2' is 12 throughout, so only F1 counts; the values are the offsets named above plus 3.
    const std::vector<Percept> b = {{3.4, 12.0}, {4.0, 12.0}};
    EXPECT_NEAR(systemDistance(a, b, lambda), 0.8, 1e-12);
}

TEST(TypologyDistance, IsSymmetricToTheBitWhateverTheOrder)
{
    const std::vector<std::vector<Percept>> systems = {
        at({I, E, A, O, U}), at({U, I, A}), at({I, OpenE, A, BackA, O, U, Y}), at({E, O}), at({Schwa})};
    for (const auto& a : systems)
        for (const auto& b : systems) {
            // Floating-point sums depend on the order of their terms, so exact equality under
            // reversal requires a total that does not follow the order of the input.
            std::vector<Percept> reversed(b.rbegin(), b.rend());
            EXPECT_EQ(systemDistance(a, b, lambda), systemDistance(b, a, lambda));
            EXPECT_EQ(systemDistance(a, b, lambda), systemDistance(a, reversed, lambda));
        }
}

// What the derivation gives, checked against the figures published with the
// source files.
TEST(TypologyWorld, HoldsTheWorldsLanguagesAsTheSourceCountsThem)
{
    const WorldInventories& w = world();
    EXPECT_EQ(w.languages().size(), 451u);
    // The counts add up to the 451 languages. The loop also covers sizes 0 to 2 and 14, which are
    // not in the map and must give 0.
    const std::map<int, int> bySize = {{3, 24}, {4, 36}, {5, 131}, {6, 97}, {7, 85}, {8, 29},
                                       {9, 31}, {10, 8}, {11, 8}, {12, 1},  {13, 1}};
    for (int size = 0; size <= 14; ++size) {
        const auto found = bySize.find(size);
        EXPECT_EQ(w.languagesOfSize(size), found == bySize.end() ? 0 : found->second) << size << " vowels";
    }
    EXPECT_EQ(configurationText(w.mostCommonConfiguration(5)), "i e ɐ o u");
    EXPECT_EQ(w.languagesWith(configurationOf({I, E, A, O, U})), 75);
    EXPECT_EQ(configurationText(w.mostCommonConfiguration(3)), "i ɐ u");
    EXPECT_EQ(w.languagesWith(configurationOf({I, A, U})), 17);
    // No language has 14 vowels, and the answer is then an empty configuration rather than an
    // error.
    EXPECT_TRUE(w.mostCommonConfiguration(14).empty());

    const WorldLanguage& first = w.languages().front();
    EXPECT_EQ(first.name, "Greek");
    EXPECT_EQ(first.upsidNumber, 2000);
    EXPECT_EQ(first.iso639_3, "ell");
    EXPECT_EQ(configurationText(first.configuration), "i ɛ ɑ ɔ u");
    // The parser turns the code NA into an empty string, so this also requires that no row of the
    // table has NA.
    for (const WorldLanguage& l : w.languages())
        EXPECT_EQ(l.iso639_3.size(), 3u) << l.name;
}

// Small worlds where configurations of one size are equally common: the
// first in the written order of regions is the commonest, wherever its
// languages stand in the table.
TEST(TypologyWorld, AmongEquallyCommonConfigurationsTheFirstWrittenIsTheCommonest)
{
    const std::string header = "language\tupsid_number\tiso639_3\tvowel_qualities\tregions\tipa\n";
    const struct {
        const char* what;
        std::vector<const char*> configurations;  // one language each, in table order
        const char* commonest;
    } cases[] = {
        {"a tie, the later written first in the table", {"i ɐ u", "i e u", "u ɐ i", "i e u", "i ə u"}, "i e u"},
        {"a tie of three", {"i ə u", "i ɐ u", "i e u"}, "i e u"},
        {"one more common than the first written", {"i e u", "i ɐ u", "i ɐ u"}, "i ɐ u"},
    };
    for (const auto& c : cases) {
        std::string text = header;
        for (const char* configuration : c.configurations) {
            const std::string number = std::to_string(100 + text.size());
            text += "L" + number + "\t" + number + "\tNA\t3\t" + configuration + "\t" + configuration + "\n";
        }
        std::string error;
        const std::optional<WorldInventories> small = parseWorldInventories(text, error);
        ASSERT_TRUE(small) << c.what << ": " << error;
        EXPECT_EQ(configurationText(small->mostCommonConfiguration(3)), c.commonest) << c.what;
        const TypologyComparison compared = compareWithWorld(prototypeVowels(configurationOf({I, U})), *small, lambda);
        EXPECT_TRUE(compared.mostCommonConfiguration.empty()) << c.what << ": no language has two vowels";
    }
}

class TypologyPopulation : public ModelTest {};

// A population that speaks /i e a o u/ exactly at the prototypes.
TEST_F(TypologyPopulation, AtTheFiveVowelPrototypesIsTheWorldsCommonestFiveVowelSystem)
{
    std::vector<Phoneme> repertoire;
    for (char code : {I, E, A, O, U}) {
        const RegionPrototype* p = regionPrototype(code);
        repertoire.push_back(used(p->position, p->height, p->rounding, 10, 9));
    }
    Array<Agent> population;
    // All ten agents hold the same five vowels, so each category's mean lies on its prototype and
    // the expected figures follow from the world's table alone.
    for (int k = 0; k < 10; ++k)
        population.append(agentWith(repertoire));

    const SystemVowels system = systemVowels(measureVowelSystem(population, Parameters{}));
    // The last argument limits the list of closest languages; 451 asks for all of them, so the
    // whole ranking can be checked below.
    const TypologyComparison c = compareWithWorld(system, world(), lambda, 451);
    EXPECT_EQ(c.systemSize, 5);
    EXPECT_EQ(configurationText(c.configuration), "i e ɐ o u");
    EXPECT_EQ(c.sameSizeLanguages, 131);
    EXPECT_EQ(c.sameConfigurationLanguages, 75);
    // The share is taken among languages of the same size, 75 of 131 or about 0.57, not among all
    // 451.
    EXPECT_DOUBLE_EQ(c.configurationShare, 75.0 / 131.0);
    EXPECT_EQ(c.mostCommonConfiguration, c.configuration);
    EXPECT_EQ(c.mostCommonLanguages, 75);
    // Category means are sums over ten agents' vowels divided by ten, so equal
    // to the prototype's percept up to the last bits.
    EXPECT_NEAR(c.distanceToMostCommon, 0.0, 1e-12);

    // The 75 languages with these qualities come first, at distance 0, in the
    // order of their UPSID numbers; then the others.
    ASSERT_EQ(c.closest.size(), 451u);
    for (std::size_t k = 0; k < c.closest.size(); ++k) {
        // An entry holds an index into languages(), not a language, so it has to be looked up in
        // the same inventories that were compared.
        const WorldLanguage& l = world().languages()[c.closest[k].language];
        if (k < 75) {
            EXPECT_EQ(l.configuration, c.configuration) << l.name;
            EXPECT_NEAR(c.closest[k].distance, 0.0, 1e-12) << l.name;
        } else {
            EXPECT_NE(l.configuration, c.configuration) << l.name;
            EXPECT_GT(c.closest[k].distance, 0.1) << l.name;
        }
        // The tie rule applies only to distances equal to the bit; two that differ in rounding are
        // ranked by distance. It is checked down the whole list, not just among the first 75.
        if (k > 0 && c.closest[k].distance == c.closest[k - 1].distance) {
            EXPECT_LT(world().languages()[c.closest[k - 1].language].upsidNumber, l.upsidNumber);
        }
    }
    EXPECT_EQ(compareWithWorld(system, world(), lambda, 3).closest.size(), 3u);
}

// Four agents: all say /i/, two of them /u/ and one /ɐ/. A category counts
// when its share of the agents reaches the measurement's share, equal
// included; /u/ at exactly one half is in the system at the default share.
TEST_F(TypologyPopulation, TheSystemsVowelsAreTheCategoriesThatReachTheShare)
{
    const auto speaking = [](char code) {
        const RegionPrototype* p = regionPrototype(code);
        return used(p->position, p->height, p->rounding, 10, 9);
    };
    Array<Agent> population;
    for (const std::vector<Phoneme>& repertoire : std::vector<std::vector<Phoneme>>{
             {speaking(I), speaking(U)}, {speaking(I), speaking(U)}, {speaking(I), speaking(A)}, {speaking(I)}})
        population.append(agentWith(repertoire));

    const struct {
        double share;
        const char* configuration;
    } cases[] = {{0.25, "i ɐ u"}, {0.3, "i u"}, {0.5, "i u"}, {0.6, "i"}, {1.0, "i"}};
    for (const auto& c : cases) {
        MeasureOptions options;
        options.share = c.share;
        const VowelSystemMeasurement m = measureVowelSystem(population, Parameters{}, options);
        const SystemVowels system = systemVowels(m);
        EXPECT_EQ(configurationText(configurationOf(system.regions)), c.configuration) << "share " << c.share;
        EXPECT_EQ(static_cast<int>(system.regions.size()), m.systemSize) << "share " << c.share;
        EXPECT_EQ(system.percepts.size(), system.regions.size());
    }
}

TEST_F(TypologyPopulation, OfAnUnknownSizeHasNoShareAndNoCommonestSystem)
{
    // An empty system has size 0, which no language shares, so the share and the distance to the
    // commonest system are NaN instead of a misleading 0. The closest languages are still listed,
    // five of them when no limit is passed.
    const TypologyComparison none = compareWithWorld(SystemVowels{}, world(), lambda);
    EXPECT_EQ(none.systemSize, 0);
    EXPECT_TRUE(std::isnan(none.configurationShare));
    EXPECT_TRUE(none.mostCommonConfiguration.empty());
    EXPECT_TRUE(std::isnan(none.distanceToMostCommon));
    ASSERT_EQ(none.closest.size(), 5u);
    // Nothing against three vowels is closest: three penalties.
    EXPECT_DOUBLE_EQ(none.closest[0].distance, 3 * unmatchedVowelPenalty);
}

TEST(TypologyTable, RefusesBadTextWithItsLine)
{
    const std::string header = "language\tupsid_number\tiso639_3\tvowel_qualities\tregions\tipa\n";
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    // The row with a repeated region has two different IPA vowels, i and ɪ, that fall into one
    // region. The table refuses this, although configurationOf itself accepts repeats.
    const std::vector<Case> cases = {
        {"empty", "", "empty"},
        {"another header", "name\tnumber\n", "line 1: the header"},
        {"no languages", header, "no languages"},
        {"too few fields", header + "Greek\t2000\tell\t3\ti ɐ u\n", "line 2: 6 tab-separated fields"},
        {"a bad number", header + "Greek\t20x0\tell\t3\ti ɐ u\ti a u\n", "line 2: UPSID number"},
        {"a bad count", header + "Greek\t2000\tell\tthree\ti ɐ u\ti a u\n", "line 2: vowel count"},
        {"not a region", header + "Greek\t2000\tell\t3\ti ä u\ti a u\n", "line 2: \"i ä u\" holds"},
        {"count and regions differ", header + "Greek\t2000\tell\t4\ti ɐ u\ti a u\n", "line 2: 3 regions for 4"},
        {"a region twice", header + "Greek\t2000\tell\t3\ti i u\ti ɪ u\n", "line 2: a region appears twice"},
        {"no name", header + "\t2000\tell\t3\ti ɐ u\ti a u\n", "line 2: no language name"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseWorldInventories(c.text, error)) << c.what;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
    }

    std::string error;
    // Accepted variations: NA for a missing code, regions in another order, a carriage return
    // before the line end and an empty last line.
    const auto ok = parseWorldInventories(header + "Greek\t2000\tNA\t3\tu ɐ i\ti a u\r\n\n", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->languages()[0].iso639_3, "");
    EXPECT_EQ(configurationText(ok->languages()[0].configuration), "i ɐ u");
}

}  // namespace
