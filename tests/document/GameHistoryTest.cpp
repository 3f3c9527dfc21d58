// The history a chart follows: bounded, in order, and without effect on play.

#include "DocumentTestSupport.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document/GameHistory.h"
#include "document/MeasureTable.h"
#include "document/Nolvadoc.h"
#include "document/VowelFile.h"
#include "tests/support/StoppedClock.h"

namespace {

// Gives the tests one way to compare two runs: by the bytes a population would be saved as, rather
// than field by field. The tests work in pairs of runs from one generator state, one with a
// history and one without. Each clock-dependent history gets a stopped clock.
class History : public DocumentTest {
protected:
    // Returns the parameters and agents as vowel file bytes. A failed write is reported through
    // EXPECT_TRUE, and the test goes on with whatever bytes were made.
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
    // Both documents draw from the one sim.random, so the first run must be over before the
    // generator is set back for the second.
    const std::string expected = fileBytes(plain);

    sim.random.setState(7);
    CVornixDoc recorded{sim};
    recorded.OnNewDocument();
    GameHistory history(40, 1.0, stoppedClock());
    // Sampled before the first game, which is what puts a point at game 0.
    history.sample(recorded);
    const int listener = recorded.addGameListener([&] { history.gamePlayed(recorded); });
    sim.params.numberOfCycles = games;
    recorded.OnGamesMultiple();
    // history is destroyed before recorded, and the listener holds a reference to it, so the
    // listener goes as soon as the batch is over.
    recorded.removeListener(listener);
    // Closes the history at game 6000 wherever the interval fell. If that game already has a
    // point, no second one may appear, since the counts below must rise strictly.
    history.sample(recorded);

    EXPECT_EQ(fileBytes(recorded), expected);
    const auto& points = history.samples();
    // An ASSERT, because front() and back() need a point to read.
    ASSERT_GE(points.size(), 20u);
    EXPECT_LE(points.size(), 41u);
    EXPECT_EQ(points.front().games, 0);
    EXPECT_EQ(points.back().games, games);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_LT(points[i - 1].games, points[i].games) << i;
    // 6000 games over 40 points means the points stand at least 150 games apart.
    EXPECT_GE(history.interval(), games / 40);
    for (const auto& m : points)
        EXPECT_TRUE(m.categories.empty());
}

TEST_F(History, ItsTableHasTheTraceColumnsAndANewDocumentStartsItAgain)
{
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    // Set after OnNewDocument, which turns the sound on again.
    doc.soundOn = 0;
    GameHistory history(100, 1.0, stoppedClock());
    history.sample(doc);
    for (int i = 0; i < 30; ++i) {
        doc.OnGamesSingle();
        history.gamePlayed(doc);
    }
    std::istringstream lines(history.tsv());
    std::string line;
    // Takes the header off the stream, so that the loop below counts data rows alone.
    std::getline(lines, line);
    EXPECT_EQ(line, measurementHeader());
    const auto columns = std::count(line.begin(), line.end(), '\t');
    int rows = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), columns) << line;
        ++rows;
    }
    // One row for the sample at game 0 and one for each of the 30 games; 31 points fit within 100,
    // so none is thinned away.
    EXPECT_EQ(rows, 31);

    doc.OnNewDocument();
    doc.soundOn = 0;
    doc.OnGamesSingle();
    // No sample is taken at the new document's game 0. The history has to notice the new document
    // by itself here, drop its 31 old points and begin with game 1.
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
    // The document records during play, but the last game need not fall on the interval; this
    // sample adds it.
    doc.history()->sample(doc);
    const auto& points = doc.history()->samples();
    ASSERT_GE(points.size(), 2u);
    // 5100 games cannot each have a point here, so the document's own history is thinned too.
    EXPECT_LE(points.size(), 1000u);
    EXPECT_EQ(points.front().games, 0);
    EXPECT_EQ(points.back().games, 5100);

    // A new document starts the history again, from its game 0.
    doc.OnNewDocument();
    ASSERT_NE(doc.history(), nullptr);
    EXPECT_TRUE(doc.history()->samples().empty());
}

} // namespace

namespace {

// The share of successful games a measurement says is the count of the games
// since the one before, exactly: for the rows of a table (the document's
// window, which a written row ends) and for the History's points, however
// often they were thinned.
TEST_F(History, SuccessSharesCountTheGamesBetweenMeasurements)
{
    sim.random.setState(11);
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    EXPECT_TRUE(std::isnan(doc.measure().successShare)) << "no game played";
    GameHistory history(8, 1.0, stoppedClock());
    history.sample(doc);
    constexpr long long every = 7;
    // Running totals indexed by game number: won[b] - won[a] is the number of successes in games a
    // + 1 to b. The leading 0 stands for game 0.
    std::vector<long long> won{0};  // successes after each game
    std::vector<std::pair<long long, double>> rows;
    // Has to run once per game, since each call adds one entry to won and the index must stay
    // equal to gamesPlayed.
    doc.batchProgress = [&](int, int) {
        won.push_back(won.back() + doc.lastResult);
        history.gamePlayed(doc);
        if (doc.gamesPlayed % every == 0) {
            rows.emplace_back(doc.gamesPlayed, doc.measure().successShare);
            // Ends the window only after the share was read. Without this call the row at game 14
            // would cover games 1 to 14 instead of 8 to 14.
            doc.measurementWritten();
        }
    };
    sim.params.numberOfCycles = 28 * every;
    doc.OnGamesMultiple();
    ASSERT_EQ(doc.gamesPlayed, 28 * every);
    ASSERT_EQ(rows.size(), 28u);
    // Divides the same two whole numbers the measurement should use, so the results can be
    // compared exactly, without a tolerance.
    const auto share = [&won](long long from, long long to) {
        return static_cast<double>(won[to] - won[from]) / static_cast<double>(to - from);
    };
    for (const auto& [games, got] : rows)
        EXPECT_EQ(got, share(games - every, games)) << "row at game " << games;
    EXPECT_GT(won.back(), 0);
    EXPECT_LT(won.back(), doc.gamesPlayed) << "a run with failures shows more than a constant";
    // Measured again at the game of the last row (a final table), the share
    // is that row's; the next game begins a window of its own.
    EXPECT_EQ(doc.measure().successShare, rows.back().second);
    // Games 197 to 199 include no multiple of 7, so no row is written and the window stays open
    // over just these three.
    sim.params.numberOfCycles = 3;
    doc.OnGamesMultiple();
    EXPECT_EQ(doc.measure().successShare, share(28 * every, 28 * every + 3));

    const auto& points = history.samples();
    ASSERT_GT(history.interval(), 1) << "the points were thinned";
    EXPECT_TRUE(std::isnan(points.front().successShare));
    // A point's share reaches back to the previous point still kept, so thinning has to carry the
    // successes of dropped points into the next one.
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_EQ(points[i].successShare, share(points[i - 1].games, points[i].games)) << "point " << i;
    EXPECT_NE(history.tsv().find("\tsuccess_share\n"), std::string::npos);
}

}  // namespace
