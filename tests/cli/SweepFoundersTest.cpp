// Sweeps over the number of founders, with games counted per founder: each
// run is the runner's run of `new N` for as many games, and the tables say
// both how many founders and how many games per founder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/MeasureTable.h"

#include "SweepHardeningSupport.h"

namespace {

TEST_F(SweepHardening, EachRunPlaysItsFoundersTimesTheGamesPerAgent)
{
    writeFile(path("pop.toml"), "games_per_agent = 20\nseeds = [3]\n[vary]\nagents = [4, 11]\n"
                                "[fixed]\nformantNoise = 0.2\n");
    const Result r = sweep({path("pop.toml"), "-o", path("a")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\tfounders\tgames_per_agent\t" +
                                                              measurementHeader() + "\tgames_asked");
    ASSERT_EQ(rows.size(), 2u);
    const struct {
        std::string founders, games;
    } runs[] = {{"4", "80"}, {"11", "220"}};
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(joinColumns({rows[k][3], rows[k][4], rows[k][5], rows[k].back()}),
                  runs[k].founders + "\t20\t" + runs[k].games + "\t" + runs[k].games) << k;
        // The very run the runner plays from `new N`.
        const Result alone = shell(quote(NOLVA_SIM) + " --seed 3 --log " + quote(path("log")) +
                                   " -e 'set formantNoise 0.2' -e " + quote("new " + runs[k].founders) +
                                   " -e 'set formantNoise 0.2' -e " + quote("step " + runs[k].games) + " -e " +
                                   quote("measure " + path("alone.tsv")));
        ASSERT_EQ(alone.status, 0) << alone.err;
        auto own = readTable(path("alone.tsv"));
        ASSERT_EQ(own.size(), 2u);
        // Its success share covers the games since the trace's last row, which
        // the run alone does not write.
        own[1].pop_back();
        EXPECT_EQ(std::vector<std::string>(rows[k].begin() + 5, rows[k].end() - 2), own[1]) << k;
    }
    // The trace and the categories carry the same columns, measured 20 times.
    const auto trace = checkTidyTable(path("a/trace.tsv"), "experiment\trun_id\tseed\tfounders\tgames_per_agent\t" +
                                                               measurementHeader());
    ASSERT_EQ(trace.size(), 40u);
    EXPECT_EQ(trace[19][5], "80");
    EXPECT_EQ(trace[20][5], "11");
}

// Twenty founders are a new document's: the same runs as before the
// experiment said so.
TEST_F(SweepHardening, TwentyFoundersAreTheRunsOfANewDocument)
{
    writeFile(path("plain.toml"), "games = 300\nseeds = 2\n[vary]\nformantNoise = [0.1, 0.2]\n");
    writeFile(path("twenty.toml"), "games = 300\nseeds = 2\n[vary]\nformantNoise = [0.1, 0.2]\n[fixed]\nagents = 20\n");
    ASSERT_EQ(sweep({path("plain.toml"), "-o", path("plain")}).status, 0);
    ASSERT_EQ(sweep({path("twenty.toml"), "-o", path("twenty")}).status, 0);
    const auto plain = readTable(path("plain/final.tsv"));
    const auto twenty = readTable(path("twenty/final.tsv"));
    ASSERT_EQ(plain.size(), 5u);
    ASSERT_EQ(twenty.size(), 5u);
    for (std::size_t k = 1; k < plain.size(); ++k) {
        EXPECT_EQ(twenty[k][4], "20");
        EXPECT_EQ(std::vector<std::string>(plain[k].begin() + 4, plain[k].end()),
                  std::vector<std::string>(twenty[k].begin() + 5, twenty[k].end()))
            << k;
    }
}

TEST_F(SweepHardening, FoundersAndAStartFileAreOneTooMany)
{
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " --log " + quote(path("log")) + " -e " + quote("save " + path("pop.nolva")))
                  .status,
              0);
    const struct {
        std::string text, message;
    } cases[] = {
        {"games = 10\nstart = \"pop.nolva\"\n[fixed]\nagents = 20\n",
         ":2: agents: a start file brings its own population; agents makes a new one (give one of the two)"},
        {"games = 10\nstart = [\"pop.nolva\"]\n[vary]\nagents = [10, 20]\n",
         ":2: agents: a start file brings its own population; agents makes a new one (give one of the two)"},
        {"games_per_agent = 10\nstart = \"pop.nolva\"\n",
         ":1: games_per_agent: counts games by the founders of a new population (agents), not by a start file"},
    };
    for (const auto& c : cases) {
        writeFile(path("bad.toml"), c.text);
        const Result bad = sweep({path("bad.toml"), "-o", path("never")});
        EXPECT_EQ(bad.status, 1) << c.text;
        EXPECT_EQ(bad.err, "nolva-sweep: " + path("bad.toml") + c.message + "\n") << c.text;
        EXPECT_FALSE(std::filesystem::exists(path("never")));
    }
}

TEST_F(SweepHardening, ARunOfAnEarlierReleaseIsNotMerged)
{
    writeFile(path("small.toml"), "games = 100\nmeasure_every = 50\nseeds = [3]\n");
    ASSERT_EQ(sweep({path("small.toml"), "-o", path("a")}).status, 0);
    ASSERT_TRUE(std::filesystem::exists(path("a/runs/p1-s3/final.tsv")));
    // A run an earlier release finished, whose tables lack the last column,
    // is refused rather than merged into rows narrower than the header; the
    // merged tables stay as they were.
    for (const char* table : {"trace.tsv", "final.tsv"}) {
        const std::string own = path("a/runs/p1-s3/") + table;
        const std::string kept = readFile(own);
        std::string older;
        for (std::size_t at = 0; at < kept.size();) {
            const std::size_t end = kept.find('\n', at);
            const std::string line = kept.substr(at, end - at);
            older += line.substr(0, line.rfind('\t')) + '\n';
            at = end + 1;
        }
        writeFile(own, older);
        const std::string merged = readFile(path("a/trace.tsv")) + readFile(path("a/final.tsv"));
        const Result old = sweep({"collect", path("a")});
        EXPECT_EQ(old.status, 1) << table;
        EXPECT_NE(old.err.find(own + ": not the columns this release writes"), std::string::npos) << old.err;
        EXPECT_EQ(readFile(path("a/trace.tsv")) + readFile(path("a/final.tsv")), merged) << table;
        writeFile(own, kept);
    }
}

}  // namespace
