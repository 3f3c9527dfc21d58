// The history a chart follows: bounded, in order, and without effect on play.

#include "DocumentTestSupport.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "document/GameHistory.h"
#include "document/MeasureTable.h"
#include "document/Nolvadoc.h"
#include "document/VowelFile.h"
#include "tests/support/StoppedClock.h"

namespace {

class History : public DocumentTest {
protected:
    static std::string fileBytes(const CVornixDoc& doc)
    {
        std::string bytes;
        std::string error;
        EXPECT_TRUE(writeVowelFile(doc.simulation().params, doc.population().agents(), bytes, error)) << error;
        return bytes;
    }
};

TEST_F(History, RecordingChangesNoGameAndKeepsMemoryBounded)
{
    constexpr int games = 6000;
    sim.random.setState(7);
    CVornixDoc plain{sim};
    plain.OnNewDocument();
    sim.params.numberOfCycles = games;
    plain.OnGamesMultiple();
    const std::string expected = fileBytes(plain);

    sim.random.setState(7);
    CVornixDoc recorded{sim};
    recorded.OnNewDocument();
    GameHistory history(40, 1.0, stoppedClock());
    history.sample(recorded);
    const int listener = recorded.addGameListener([&] { history.gamePlayed(recorded); });
    sim.params.numberOfCycles = games;
    recorded.OnGamesMultiple();
    recorded.removeListener(listener);
    history.sample(recorded);

    EXPECT_EQ(fileBytes(recorded), expected);
    const auto& points = history.samples();
    ASSERT_GE(points.size(), 20u);
    EXPECT_LE(points.size(), 41u);
    EXPECT_EQ(points.front().games, 0);
    EXPECT_EQ(points.back().games, games);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_LT(points[i - 1].games, points[i].games) << i;
    EXPECT_GE(history.interval(), games / 40);
    for (const auto& m : points)
        EXPECT_TRUE(m.categories.empty());
}

TEST_F(History, ItsTableHasTheTraceColumnsAndANewDocumentStartsItAgain)
{
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    doc.soundOn = 0;
    GameHistory history(100, 1.0, stoppedClock());
    history.sample(doc);
    for (int i = 0; i < 30; ++i) {
        doc.OnGamesSingle();
        history.gamePlayed(doc);
    }
    std::istringstream lines(history.tsv());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, measurementHeader());
    const auto columns = std::count(line.begin(), line.end(), '\t');
    int rows = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), columns) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 31);

    doc.OnNewDocument();
    doc.soundOn = 0;
    doc.OnGamesSingle();
    history.gamePlayed(doc);
    ASSERT_EQ(history.samples().size(), 1u);
    EXPECT_EQ(history.samples().front().games, 1);
}

TEST_F(History, TheDocumentKeepsItFromItsFirstGameWithoutChangingAGame)
{
    sim.random.setState(11);
    CVornixDoc plain{sim};
    plain.OnNewDocument();
    sim.params.numberOfCycles = 5100;
    plain.OnGamesMultiple();

    sim.random.setState(11);
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    EXPECT_EQ(doc.history(), nullptr);  // only when a front end asks
    doc.keepHistory();
    sim.params.numberOfCycles = 5100;
    doc.OnGamesMultiple();
    EXPECT_EQ(fileBytes(doc), fileBytes(plain));
    ASSERT_NE(doc.history(), nullptr);
    doc.history()->sample(doc);
    const auto& points = doc.history()->samples();
    ASSERT_GE(points.size(), 2u);
    EXPECT_LE(points.size(), 1000u);
    EXPECT_EQ(points.front().games, 0);
    EXPECT_EQ(points.back().games, 5100);

    // A new document starts the history again, from its game 0.
    doc.OnNewDocument();
    ASSERT_NE(doc.history(), nullptr);
    EXPECT_TRUE(doc.history()->samples().empty());
}

} // namespace
