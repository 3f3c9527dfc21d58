// The runs an experiment makes: every parameter in effect when the
// population is made, a grown grid rerunning only what is new, tied
// parameters moving with their source, and runs that ended early saying so.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/MeasureTable.h"

#include "SweepHardeningSupport.h"

namespace {

TEST_F(SweepHardening, EveryParameterActsOnTheFoundersOfANewPopulation)
{
    // The founders take their step size when the population is made: the
    // sweep makes it once every value is in effect.
    writeFile(path("steps.toml"), "games = 400\nmeasure_every = 400\nseeds = 1\n"
                                  "[vary]\nstepSizeYoung = [0.001, 0.3]\n[fixed]\nstepSizeOld = 0.3\n");
    const Result r = sweep({path("steps.toml"), "-o", path("a")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\tstep_size_young\t" + measurementHeader() + "\tgames_asked");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(std::vector<std::string>(rows[0].begin() + 4, rows[0].end()),
              std::vector<std::string>(rows[1].begin() + 4, rows[1].end()));
}

TEST_F(SweepHardening, ARerunRunsOnlyWhatIsNewAndACommentChangesNothing)
{
    writeFile(path("grow.toml"), "games = 200\nmeasure_every = 100\nseeds = 2\n[vary]\nformantNoise = [0.1, 0.2]\n");
    ASSERT_EQ(sweep({path("grow.toml"), "-o", path("a")}).status, 0);
    const std::string before = readFile(path("a/final.tsv"));

    // A comment, another name, keys in another order: nothing to run.
    writeFile(path("grow.toml"), "# the same runs\nname = \"renamed\"\nseeds = 2\nmeasure_every = 100\ngames = 200\n"
                                 "[vary]\nformantNoise = [0.1, 0.2]\n");
    const Result same = sweep({path("grow.toml"), "-o", path("a")});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err.find(" finished ("), std::string::npos) << same.err;
    // Only the experiment column follows the new name.
    std::string renamed = before;
    for (std::size_t at = 0; (at = renamed.find("\ngrow\t", at)) != std::string::npos;)
        renamed.replace(at, 6, "\nrenamed\t");
    EXPECT_EQ(readFile(path("a/final.tsv")), renamed);

    // A third seed and a value between the two: only those runs run, and the
    // earlier runs keep their ids.
    writeFile(path("grow.toml"), "games = 200\nmeasure_every = 100\nseeds = 3\n[vary]\nformantNoise = [0.1, 0.15, 0.2]\n");
    const Result grown = sweep({path("grow.toml"), "-o", path("a"), "-j", "1"});
    ASSERT_EQ(grown.status, 0) << grown.err;
    for (const char* run : {"p1-s3", "p3-s1", "p3-s2", "p3-s3", "p2-s3"})
        EXPECT_NE(grown.err.find(std::string("run ") + run + " finished"), std::string::npos) << run << grown.err;
    for (const char* run : {"p1-s1", "p1-s2", "p2-s1", "p2-s2"})
        EXPECT_EQ(grown.err.find(std::string("run ") + run + " "), std::string::npos) << run << grown.err;
    EXPECT_NE(grown.err.find("9 of 9 runs finished"), std::string::npos) << grown.err;
    const auto rows = checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\tformant_noise\t" + measurementHeader() + "\tgames_asked");
    ASSERT_EQ(rows.size(), 9u);
    // In the experiment's order, each id with the values it always had.
    EXPECT_EQ(joinColumns({rows[3][1], rows[3][3]}), "p3-s1\t0.15");
    EXPECT_EQ(joinColumns({rows[6][1], rows[6][3]}), "p2-s1\t0.2");
    // The earlier runs' rows are the same bytes as before.
    const std::string firstRows = before.substr(before.find('\n') + 1);
    const std::string now = readFile(path("a/final.tsv"));
    EXPECT_EQ(now.find(firstRows.substr(0, firstRows.find("p2-s1"))), now.find('\n') + 1);
}

TEST_F(SweepHardening, ARunThatPlayedFewerGamesThanAskedSaysSo)
{
    // Founders of a saved population, all dying fast and none born.
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " --log " + quote(path("log")) + " -e " + quote("save " + path("pop.nolva")))
                  .status,
              0);
    writeFile(path("dying.toml"), "games = 1000\nmeasure_every = 500\nseeds = 1\nstart = \"pop.nolva\"\n"
                                  "[fixed]\nchanceOfDying = 0.9\nchanceOfNewAgent = 0\nspeedOfAging = 1\n");
    const Result r = sweep({path("dying.toml"), "-o", path("a")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("1 run(s) played fewer than the 1000 games asked (fewer than two agents were left): p1-s1 ("),
              std::string::npos)
        << r.err;
    const auto rows = checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\t" + measurementHeader() + "\tgames_asked");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].back(), "1000");
    EXPECT_LT(std::stoi(rows[0][3]), 1000);
}

TEST_F(SweepHardening, ATiedParameterMovesWithItsSource)
{
    // A turnover study: twice as many births as deaths in every run.
    writeFile(path("turnover.toml"), "games = 200\nmeasure_every = 100\nseeds = 1\n"
                                     "[vary]\nchanceOfDying = [0.01, 0.015]\n"
                                     "[tie]\nchanceOfNewAgent = { times = 2, of = \"chanceOfDying\" }\n");
    const Result r = sweep({path("turnover.toml"), "-o", path("a")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\tchance_of_dying\tchance_of_new_agent\t" +
                                                              measurementHeader() + "\tgames_asked");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(joinColumns({rows[0][3], rows[0][4]}), "0.01\t0.02");
    EXPECT_EQ(joinColumns({rows[1][3], rows[1][4]}), "0.015\t0.03");
    EXPECT_NE(readFile(path("a/runs/p2-s1/script.txt")).find("set chanceOfNewAgent 0.03\n"), std::string::npos);
}

TEST_F(SweepHardening, TiedPairsGoTogetherAcrossTheGrid)
{
    // (dying, new) pairs, crossed with the noise: the pair follows its
    // source's place in the list, whichever parameter varies fastest.
    writeFile(path("pairs.toml"), "games = 20\nmeasure_every = 10\nseeds = 1\n"
                                  "[vary]\nchanceOfDying = [0.01, 0.02, 0.004]\nformantNoise = [0.1, 0.2]\n"
                                  "[tie]\nchanceOfNewAgent = { of = \"chanceOfDying\", values = [0.011, 0.05, 0.004] }\n");
    const Result r = sweep({path("pairs.toml"), "-o", path("a"), "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string pairs;
    for (const auto& row : readTable(path("out")))
        pairs += row[2] + " " + row[3] + " " + row[4] + "\n";
    EXPECT_EQ(pairs, "chance_of_dying formant_noise chance_of_new_agent\n"
                     "0.01 0.1 0.011\n0.01 0.2 0.011\n0.02 0.1 0.05\n0.02 0.2 0.05\n0.004 0.1 0.004\n0.004 0.2 0.004\n");

    const struct {
        const char* what;
        const char* tie;
        const char* message;
    } refused[] = {
        {"a value short", "{ of = \"chanceOfDying\", values = [0.1, 0.2] }",
         ":6: tie.chanceOfNewAgent: expected 3 values, one for each value of chanceOfDying"},
        {"a value outside the dialog's range", "{ of = \"chanceOfDying\", values = [0.1, 0.2, 1.5] }",
         ":6: tie.chanceOfNewAgent: Please enter a number between 0 and 1."},
        {"both a factor and values", "{ of = \"chanceOfDying\", times = 2, values = [0.1, 0.2, 0.3] }",
         ":6: tie.chanceOfNewAgent: expected { times = NUMBER, of = \"PARAMETER\" } or { of = \"PARAMETER\", values = [...] }"},
    };
    for (const auto& c : refused) {
        writeFile(path("bad.toml"), std::string("games = 20\n[vary]\nchanceOfDying = [0.01, 0.02, 0.004]\n"
                                                "formantNoise = [0.1, 0.2]\n[tie]\nchanceOfNewAgent = ") +
                                        c.tie + "\n");
        const Result bad = sweep({path("bad.toml"), "-o", path("never")});
        EXPECT_EQ(bad.status, 1) << c.what;
        EXPECT_EQ(bad.err, "nolva-sweep: " + path("bad.toml") + c.message + "\n") << c.what;
    }
}

TEST_F(SweepHardening, RunsUntilSettledSayWhichEndedThem)
{
    writeFile(path("settle.toml"), "games = 40000\nmeasure_every = 500\nseeds = 2\nuntil = \"settled\"\n"
                                   "[vary]\nformantNoise = [0.1, 0.3]\n");
    const Result r = sweep({path("settle.toml"), "-o", path("a")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Runs that ended once settled played fewer games on purpose.
    EXPECT_EQ(r.err.find("played fewer"), std::string::npos) << r.err;
    const auto rows = checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\tformant_noise\t" +
                                                              measurementHeader() + "\t" + settlingHeader() +
                                                              "\tgames_asked");
    ASSERT_EQ(rows.size(), 4u);
    int settled = 0;
    for (const auto& row : rows) {
        const long long games = std::stoll(row[4]);
        EXPECT_EQ(row.back(), "40000");
        if (row[17] == "settled") {
            ++settled;
            EXPECT_EQ(row[15], "1");
            // Five measurements of one system, the last one at the end.
            EXPECT_EQ(games, std::stoll(row[16]) + 4 * 500) << row[1];
        } else {
            EXPECT_EQ(row[17], "games") << row[1];
            EXPECT_EQ(games, 40000) << row[1];
        }
    }
    EXPECT_GT(settled, 0);

    // settle_window alone follows the runs and plays every game.
    writeFile(path("follow.toml"), "games = 2000\nmeasure_every = 500\nsettle_window = 2\n");
    ASSERT_EQ(sweep({path("follow.toml"), "-o", path("b")}).status, 0);
    const auto followed = readTable(path("b/final.tsv"));
    ASSERT_EQ(followed.size(), 2u);
    EXPECT_EQ(joinColumns({followed[1][3], followed[1][16]}), "2000\tNA");
    // Going on from a kept state, a run would not know its measurements
    // before: a run followed so keeps none, and more games play it again.
    EXPECT_FALSE(std::filesystem::exists(path("b/runs/p1-s1/final.nolvack")));
    EXPECT_FALSE(std::filesystem::exists(path("a/runs/p1-s1/final.nolvack")));

    const struct {
        std::string text, message;
    } refused[] = {
        {"games = 10\nuntil = \"never\"\n",
         ":2: until: expected \"settled\" (each run plays until its system settled, or its games)"},
        {"games = 10\ncheckpoint_every = 5\nuntil = \"settled\"\n",
         ":3: until: cannot go with checkpoint_every: a run resumed from a checkpoint would not know the measurements "
         "before it"},
        {"games = 10\nsettle_window = 0\n", ":2: settle_window: expected a whole number from 1 to 1000000"},
        {"games = 10\ncheckpoint_every = 5\nsettle_window = 3\n",
         ":3: settle_window: cannot go with checkpoint_every: a run resumed from a checkpoint would not know the "
         "measurements before it"},
    };
    for (const auto& c : refused) {
        writeFile(path("bad.toml"), c.text);
        const Result bad = sweep({path("bad.toml"), "-o", path("never")});
        EXPECT_EQ(bad.status, 1) << c.text;
        EXPECT_EQ(bad.err, "nolva-sweep: " + path("bad.toml") + c.message + "\n") << c.text;
    }
}

TEST_F(SweepHardening, AParameterThatCannotActIsToldBeforeAnythingRuns)
{
    writeFile(path("aging.toml"), "games = 100\n[vary]\nspeedOfAging = [0.01, 0.02]\n");
    const Result r = sweep({path("aging.toml"), "-o", path("a"), "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("nolva-sweep: warning: speedOfAging is varied but cannot act: stepSizeYoung equals "
                          "stepSizeOld (0.03) in every run",
                          0),
              0u)
        << r.err;
}

TEST_F(SweepHardening, RunsAskedForMoreGamesGoOnExactlyWhereTheyStopped)
{
    const auto experiment = [](int games) {
        return "games = " + std::to_string(games) + "\nmeasure_every = 500\nseeds = 2\n[vary]\nformantNoise = [0.1, 0.2]\n";
    };
    writeFile(path("grow.toml"), experiment(2000));
    ASSERT_EQ(sweep({path("grow.toml"), "-o", path("a")}).status, 0);
    // One run without its kept state (as runs of earlier versions are):
    // it plays again from its start.
    for (const char* beside : {"", ".step"})
        std::filesystem::remove(path("a/runs/p2-s1/final.nolvack") + beside);
    writeFile(path("grow.toml"), experiment(3500));
    const Result longer = sweep({path("grow.toml"), "-o", path("a"), "-j", "1"});
    ASSERT_EQ(longer.status, 0) << longer.err;
    EXPECT_EQ(longer.err.rfind("nolva-sweep: 3 run(s) go on from their checkpoints\n", 0), 0u) << longer.err;
    EXPECT_NE(longer.err.find("4 of 4 runs finished"), std::string::npos) << longer.err;

    // Byte for byte the runs asked for that many games from the start.
    std::filesystem::create_directory(path("long"));
    writeFile(path("long/grow.toml"), experiment(3500));
    ASSERT_EQ(sweep({path("long/grow.toml"), "-o", path("b")}).status, 0);
    for (const char* table : {"trace.tsv", "final.tsv", "systems.tsv", "parameters.tsv"})
        EXPECT_EQ(readFile(path("a/") + table), readFile(path("b/") + table)) << table;
    for (const char* run : {"p1-s1", "p2-s1", "p2-s2"})
        for (const char* file : {"trace.tsv", "categories.tsv", "agents.tsv", "vowels.tsv", "population.nolva",
                                 "final.nolvack"})
            EXPECT_EQ(readFile(path("a/runs/") + run + "/" + file), readFile(path("b/runs/") + run + "/" + file))
                << run << " " << file;
    EXPECT_FALSE(std::filesystem::exists(path("a/runs/p1-s1/final.tsv.shorter")));

    // Fewer games, or measurements that move with the games, are other runs.
    writeFile(path("grow.toml"), experiment(3000));
    const Result shorter = sweep({path("grow.toml"), "-o", path("a")});
    EXPECT_EQ(shorter.status, 1);
    EXPECT_NE(shorter.err.find("another definition ('step 3500' is now 'step 3000')"), std::string::npos)
        << shorter.err;
    writeFile(path("grow.toml"), "games = 5000\nseeds = 2\n[vary]\nformantNoise = [0.1, 0.2]\n");
    const Result moved = sweep({path("grow.toml"), "-o", path("a")});
    EXPECT_EQ(moved.status, 1);
    EXPECT_NE(moved.err.find("to make its runs longer, raise only games and give measure_every"), std::string::npos)
        << moved.err;
    EXPECT_EQ(readFile(path("a/final.tsv")), readFile(path("b/final.tsv")));
}

}  // namespace
