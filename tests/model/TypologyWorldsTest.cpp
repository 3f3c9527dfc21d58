// The three worlds a system is set beside: UPSID, PHOIBLE with one inventory
// per language, PHOIBLE with each family counted once.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "model/Typology.h"

namespace {

constexpr double lambda = 0.3;

const std::string phoibleHeader =
    "language\tinventory_id\tsource\tiso639_3\tglottocode\tfamily\tvowel_qualities\tregions\tipa\t"
    "representative\tfamily_weight\tvowel_segments\tcount_vowels\n";

std::string row(const char* name, int id, const char* family, const char* regions, const char* representative,
                const char* weight)
{
    const std::size_t size = parseConfiguration(regions)->size();
    return std::string(name) + "\t" + std::to_string(id) + "\tph\tNA\tNA\t" + family + "\t" + std::to_string(size) +
           "\t" + regions + "\t" + regions + "\t" + representative + "\t" + weight + "\t" + std::to_string(size) +
           "\t" + std::to_string(size) + "\n";
}

std::string readAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TypologyWorlds, AreNamedAndReadBack)
{
    for (World w : {World::upsid, World::phoible, World::phoibleFamilies})
        EXPECT_EQ(worldNamed(worldName(w)), w);
    EXPECT_EQ(worldNamed("UPSID"), std::nullopt);
    EXPECT_EQ(worldNamed(""), std::nullopt);
    EXPECT_EQ(worldFile(World::upsid), worldInventoriesFile);
    EXPECT_EQ(worldFile(World::phoibleFamilies), phoibleInventoriesFile);
}

// Family X has two languages with /i ɐ u/, family Y one with /i e u/, and a
// second inventory of that language (not its representative) has /i e u/
// too. One inventory per language: /i ɐ u/ is the commonest, 2 of 3. Each
// family once: 1 against 1, and of equally common ones the first written,
// /i e u/.
TEST(TypologyWorlds, CountEachLanguageOnceOrEachFamilyOnce)
{
    const std::string text = phoibleHeader + row("A", 1, "X", "i ɐ u", "1", "0.5") +
                             row("B", 2, "X", "i ɐ u", "1", "0.5") + row("C", 3, "Y", "i e u", "1", "1.0") +
                             row("C again", 4, "Y", "i e u", "0", "0");
    std::string error;
    const std::optional<WorldInventories> languages = parseWorldInventories(text, error, World::phoible);
    ASSERT_TRUE(languages) << error;
    const std::optional<WorldInventories> families = parseWorldInventories(text, error, World::phoibleFamilies);
    ASSERT_TRUE(families) << error;

    EXPECT_EQ(languages->languages().size(), 3u);
    EXPECT_EQ(languages->world(), World::phoible);
    EXPECT_EQ(languages->languagesOfSize(3), 3.0);
    EXPECT_EQ(languages->languagesWith(*parseConfiguration("i ɐ u")), 2.0);
    EXPECT_EQ(configurationText(languages->mostCommonConfiguration(3)), "i ɐ u");

    EXPECT_EQ(families->languagesOfSize(3), 2.0);
    EXPECT_EQ(families->languagesWith(*parseConfiguration("i ɐ u")), 1.0);
    EXPECT_EQ(configurationText(families->mostCommonConfiguration(3)), "i e u");
    const TypologyComparison c = compareWithWorld(prototypeVowels(*parseConfiguration("i ɐ u")), *families, lambda);
    EXPECT_EQ(c.sameSizeLanguages, 2.0);
    EXPECT_DOUBLE_EQ(c.configurationShare, 0.5);
    // The median dispersion weighs the languages: half the weight is /i e u/'s.
    const double spread = dispersionEnergy(prototypeVowels(*parseConfiguration("i ɐ u")).percepts, lambda);
    const double crowded = dispersionEnergy(prototypeVowels(*parseConfiguration("i e u")).percepts, lambda);
    EXPECT_EQ(families->medianDispersion(3, lambda), (spread + crowded) / 2.0);
    EXPECT_EQ(languages->medianDispersion(3, lambda), spread);
}

TEST(TypologyWorlds, RefuseABrokenPhoibleTableWithItsLine)
{
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"UPSID's header", "language\tupsid_number\tiso639_3\tvowel_qualities\tregions\tipa\n", "line 1: the header"},
        {"a representative 2", phoibleHeader + row("A", 1, "X", "i u", "2", "1"), "line 2: representative"},
        {"a weight for another", phoibleHeader + row("A", 1, "X", "i u", "0", "0.5"), "line 2: family weight"},
        {"no weight for a representative", phoibleHeader + row("A", 1, "X", "i u", "1", "0"), "line 2: family weight"},
        {"a weight above 1", phoibleHeader + row("A", 1, "X", "i u", "1", "2"), "line 2: family weight"},
        {"no representative", phoibleHeader + row("A", 1, "X", "i u", "0", "0"), "no languages"},
        {"a bad id", phoibleHeader + "A\tx\tph\tNA\tNA\tX\t2\ti u\ti u\t1\t1\t2\t2\n", "line 2: inventory id"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseWorldInventories(c.text, error, World::phoible)) << c.what;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
    }
}

// The committed table: one inventory for each of its languages, and as many
// families as the weights add up to.
TEST(TypologyWorlds, HoldPhoiblesLanguagesAndFamilies)
{
    const std::string text = readAll(NOLVA_PHOIBLE_INVENTORIES);
    std::string error;
    const std::optional<WorldInventories> languages = parseWorldInventories(text, error, World::phoible);
    ASSERT_TRUE(languages) << error;
    const std::optional<WorldInventories> families = parseWorldInventories(text, error, World::phoibleFamilies);
    ASSERT_TRUE(families) << error;
    EXPECT_EQ(languages->languages().size(), families->languages().size());
    std::set<std::string> familyNames;
    double weights = 0.0;
    for (const WorldLanguage& l : families->languages()) {
        familyNames.insert(l.family);
        weights += l.weight;
    }
    EXPECT_NEAR(weights, static_cast<double>(familyNames.size()), 1e-9);
    EXPECT_GT(languages->languages().size(), 2000u);
    EXPECT_EQ(configurationText(languages->mostCommonConfiguration(5)), "i e ɐ o u");
    EXPECT_EQ(configurationText(families->mostCommonConfiguration(5)), "i e ɐ o u");
}

}  // namespace
