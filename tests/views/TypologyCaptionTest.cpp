// The Vowel System window's words on the world's languages: they follow the
// population, and say why when the world's table is missing.
#include <QLabel>
#include <gtest/gtest.h>

#include "document/TypologyTable.h"
#include "model/Simulation.h"
#include "views/TypologyCaption.h"
#include "views/VowelSystemView.h"
#include "ViewTestSupport.h"

TEST(VowelSystemWindow, SaysHowCommonTheSystemIsAndWhichLanguagesAreClosest)
{
    Simulation sim;
    sim.params = Parameters{};
    sim.random.setState(3);
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    doc.soundOn = 0;
    sim.params.numberOfCycles = 3000;
    doc.OnGamesMultiple();
    CVowelSystemView window(&doc);

    std::string error;
    const std::optional<WorldInventories> world = loadWorldInventories(error);
    ASSERT_TRUE(world) << error;
    const TypologyComparison c = compareWithWorld(systemVowels(window.measurement()), *world, sim.params.lambda, 3);
    const QString text = window.typology()->text();
    EXPECT_TRUE(text.startsWith("Among the world's languages (UPSID): " +
                                QString::fromStdString(configurationShareText(c)) + "."))
        << text.toStdString();
    ASSERT_EQ(c.closest.size(), 3u);
    for (const LanguageDistance& d : c.closest)
        EXPECT_TRUE(text.contains(QString::fromStdString(languageDistanceText(*world, d)))) << text.toStdString();
    // Its structure, and the languages closest once both are normalised.
    EXPECT_TRUE(text.contains("Structure: " + QString::fromStdString(structureShareText(c)) + "."))
        << text.toStdString();
    ASSERT_EQ(c.closestNormalised.size(), 3u);
    EXPECT_TRUE(text.contains("; normalised: " +
                              QString::fromStdString(languageDistanceText(*world, c.closestNormalised.front()))))
        << text.toStdString();

    // It follows the document: a new one has no vowels, which no language has.
    doc.OnNewDocument();
    window.refresh();
    EXPECT_TRUE(window.typology()->text().contains("no vowels: no language has 0 vowel qualities"))
        << window.typology()->text().toStdString();

    EXPECT_EQ(typologyCaption(window.measurement(), nullptr, "typology/vowel-inventories.tsv: not found", 0.3),
              "No comparison with the world's languages: typology/vowel-inventories.tsv: not found");
}
