// The runner's measurements and tables: the vowel system measured, traced
// over time and written as tidy tables, without changing a game.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/MeasureTable.h"

#include "RunnerTestSupport.h"

namespace {

using runnertest::Runner;

// Runs the same commands twice, first with the results on standard output as text and then with a
// path for each, so both forms are covered. The files are then checked against each other through
// the count of categories.
TEST_F(Runner, MeasuresTheVowelSystem)
{
    const Result r = run({"-e", "set formantNoise 0.15", "-e", "multiple 3000", "-e", "measure", "-e", "systems"});
    ASSERT_EQ(r.status, 0) << r.err;
    // `rfind(text, 0) == 0` is a prefix test: the output has to begin with this text. It ends at
    // "0." so that the digits of the average success stay free, while the game count and the 20
    // agents are fixed.
    EXPECT_EQ(r.out.rfind("games             3000\nagents            20\naverage success   0.", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nsystem size       "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\ncategory\tsymbol\tf1_bark\tf2_prime_bark\t"), std::string::npos) << r.out;

    // The same as files: one row, and the category table.
    const Result files = run({"-e", "set formantNoise 0.15", "-e", "multiple 3000", "-e",
                              "measure " + path("final.tsv"), "-e", "systems " + path("systems.tsv")});
    ASSERT_EQ(files.status, 0) << files.err;
    // Given a path, both commands leave standard output empty.
    EXPECT_EQ(files.out, "");
    const auto final = checkTidyTable(path("final.tsv"), measurementHeader());
    // The rows come back without the header, so one measurement is one row.
    ASSERT_EQ(final.size(), 1u);
    EXPECT_EQ(final[0][0], "3000");
    const auto systems = checkTidyTable(path("systems.tsv"), categoryHeader());
    // Column 6 of the measurement holds the size of the system as text, so the row count is turned
    // into text to compare.
    EXPECT_EQ(std::to_string(systems.size()), final[0][6]);  // one row per category
}

TEST_F(Runner, TracesEveryNGamesOfEveryWayOfPlaying)
{
    // The counts are chosen so that a row depends on each command that plays: 250 + 40 + 1 + 9 =
    // 300, and the third row would be missing if `step`, `single` or the short `multiple` went
    // uncounted. The 500 games after `trace off` leave no row and bring the total to 800, so a
    // second trace every 1000 games writes its row at 1800.
    const Result r = run({"-e", "trace " + path("trace.tsv") + " 100", "-e", "multiple 250", "-e", "step 40",
                          "-e", "single", "-e", "multiple 9", "-e", "trace off", "-e", "multiple 500", "-e",
                          "trace " + path("trace.tsv") + " 1000", "-e", "multiple 1000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = checkTidyTable(path("trace.tsv"), measurementHeader());
    std::vector<std::string> games;
    for (const auto& row : rows)
        games.push_back(row[0]);
    // Rows at 100, 200 and 300 games of the first trace; the second one
    // appends without a second header, 1000 games after it began.
    EXPECT_EQ(games, (std::vector<std::string>{"100", "200", "300", "1800"}));
}

TEST_F(Runner, MeasuringChangesNoOutputByte)
{
    // Both scripts give the same playing, logging and saving commands in the same order. The
    // second only adds a trace, a measurement and a category table, all sent to files so that
    // standard output stays comparable. A random draw taken while measuring would shift the games
    // after it and show in the log or the saved files.
    const std::string plain = "set formantNoise 0.12\nlog on\nmultiple 700\nstep 300\nsingle\nstate\n"
                              "summary\nsave " + path("a.nolva") + "\ndump " + path("a.vow") + "\n";
    const std::string measured = "trace " + path("t.tsv") + " 7\nset formantNoise 0.12\nlog on\nmultiple 700\n"
                                 "measure " + path("m.tsv") + "\nstep 300\nsystems " + path("s.tsv") +
                                 "\nsingle\nstate\nsummary\nsave " + path("b.nolva") + "\ndump " + path("b.vow") +
                                 "\n";
    writeFile(path("plain"), plain);
    writeFile(path("measured"), measured);
    const Result a = run({"--log", path("a.log"), path("plain")});
    const Result b = run({"--log", path("b.log"), path("measured")});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(readFile(path("a.nolva")), readFile(path("b.nolva")));
    EXPECT_EQ(readFile(path("a.vow")), readFile(path("b.vow")));
    EXPECT_EQ(readFile(path("a.log")), readFile(path("b.log")));
    // 700 + 300 + 1 games make 1001, which is exactly 143 times 7, so the last row falls on the
    // game that `single` plays.
    EXPECT_EQ(checkTidyTable(path("t.tsv"), measurementHeader()).size(), 1001u / 7u);
}

TEST_F(Runner, MeasureAndTraceErrors)
{
    // Three kinds of refusal: a wrong number of arguments gives the usage line, a bad interval
    // gives the range or integer message, and a path that cannot be written gives the system's own
    // error text.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-e", "trace"}, "nolva-sim: line 1: usage: trace PATH EVERY | trace off\n"},
        {{"-e", "trace " + path("t.tsv")}, "nolva-sim: line 1: usage: trace PATH EVERY | trace off\n"},
        {{"-e", "trace " + path("t.tsv") + " 0"}, "nolva-sim: line 1: Please enter an integer between 1 and 2147483647.\n"},
        {{"-e", "trace " + path("t.tsv") + " x"}, "nolva-sim: line 1: Please enter an integer.\n"},
        {{"-e", "trace " + dir + " 10"}, "nolva-sim: line 1: " + dir + ": Is a directory\n"},
        {{"-e", "measure " + dir}, "nolva-sim: line 1: " + dir + ": Is a directory\n"},
        {{"-e", "systems " + path("no/such/dir.tsv")}, "nolva-sim: line 1: " + path("no/such/dir.tsv") + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        // The whole of standard error is compared, so a second message after the expected one
        // would fail too.
        EXPECT_EQ(r.err, c.message);
    }
    // A device is no trace file: refused before any game is played.
    if (std::filesystem::exists("/dev/full")) {
        const Result full = run({"-e", "trace /dev/full 5", "-e", "multiple 20"});
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "nolva-sim: line 1: /dev/full: not a regular file\n");
    }
}

TEST_F(Runner, TablesOfAgentsAndVowels)
{
    const Result r = run({"-e", "set formantNoise 0.15", "-e", "add-agent 4", "-e", "multiple 2000", "-e",
                          "agents " + path("agents.tsv"), "-e", "vowels " + path("vowels.tsv"), "-e",
                          "systems " + path("systems.tsv"), "-e", "state"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto agents = checkTidyTable(path("agents.tsv"), "agent\tx\ty\tage_games\tstep_size\tvowels");
    const auto vowels = checkTidyTable(path("vowels.tsv"),
                                       "agent\tvowel\tposition\theight\trounding\tf1_hz\tf2_hz\tf3_hz\tf4_hz\t"
                                       "f1_bark\tf2_prime_bark\tsymbol\tuses\tsuccesses\tcategory");
    const auto categories = checkTidyTable(path("systems.tsv"), categoryHeader());
    // The 20 agents of the start-up document and the 4 added.
    ASSERT_EQ(agents.size(), 24u);
    std::size_t vowelCount = 0;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        EXPECT_EQ(agents[i][0], std::to_string(i));
        // Column 5 is the agent's number of vowels; their sum has to equal the rows of the vowel
        // table.
        vowelCount += std::stoul(agents[i][5]);
    }
    ASSERT_EQ(vowels.size(), vowelCount);
    // Every vowel in a category of the measurement, the categories' vowel
    // counts made of them.
    std::map<std::string, int> perCategory;
    for (const auto& v : vowels)
        ++perCategory[v.back()];
    // This comes before the loop because `perCategory[...]` inserts a zero for a category it does
    // not hold, which would change the size.
    ASSERT_EQ(perCategory.size(), categories.size());
    for (const auto& c : categories)
        EXPECT_EQ(std::to_string(perCategory[c[0]]), c[9]) << "category " << c[0];
    EXPECT_EQ(std::stod(vowels[0][5]), std::stod(vowels[0][5]));  // Hz read back as numbers
    // Without a path they go to standard output.
    const Result out = run({"-e", "agents", "-e", "vowels"});
    EXPECT_EQ(out.out.rfind("agent\tx\ty\tage_games\tstep_size\tvowels\n0\t", 0), 0u) << out.out;
}

TEST_F(Runner, TracesTheCategoriesOverTime)
{
    // At 700 games the rows due are those at 300 and 600. The 400 games after `off` pass 900,
    // where a trace still running would add a third moment.
    const Result r = run({"-e", "trace-systems " + path("ts.tsv") + " 300", "-e", "multiple 700", "-e",
                          "trace-systems off", "-e", "multiple 400"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = checkTidyTable(path("ts.tsv"), "games\t" + categoryHeader());
    std::set<std::string> games;
    for (const auto& row : rows)
        games.insert(row[0]);
    // A set, since each moment writes one row per category and repeats its game count.
    EXPECT_EQ(games, (std::set<std::string>{"300", "600"}));
    // The rows at 600 games are the category table of that moment.
    const Result at600 = run({"-e", "multiple 600", "-e", "systems " + path("s600.tsv")});
    // A separate run without a trace, stopped at 600 games. The comparison relies on both runs
    // playing the same games up to there.
    ASSERT_EQ(at600.status, 0) << at600.err;
    std::string traced = categoryHeader() + '\n';
    for (const auto& row : rows)
        if (row[0] == "600")
            traced += joinColumns(TableRow(row.begin() + 1, row.end())) + '\n';
    // The traced rows, without their leading games column and under the plain header, have to give
    // the file byte for byte.
    EXPECT_EQ(traced, readFile(path("s600.tsv")));
    // The same errors as the measurement's trace.
    const Result bad = run({"-e", "trace-systems " + path("t.tsv") + " 0"});
    EXPECT_EQ(bad.err, "nolva-sim: line 1: Please enter an integer between 1 and 2147483647.\n");
}

// Rows go only into a table of their own kind: one file for both traces, or
// a trace appended to another table, would mix rows of two widths.
TEST_F(Runner, TracesKeepToTheirOwnTables)
{
    // The order of the cases matters: the first leaves `t.tsv` holding the measurement table,
    // which is what the second, a new process, is refused for.
    const std::string t = path("t.tsv");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-e", "trace " + t + " 5", "-e", "trace-systems " + t + " 5"},
         "nolva-sim: line 2: " + t + ": the other trace writes it\n"},
        {{"-e", "trace-systems " + t + " 5"}, "nolva-sim: line 1: " + t + ": holds another table\n"},
        {{"-e", "trace " + path("ts.tsv") + " 5"}, "nolva-sim: line 1: " + path("ts.tsv") + ": holds another table\n"},
    };
    // A header with no rows is enough to mark the table's kind. The third case is refused because
    // of it, and the append at the end uses the same file.
    writeFile(path("ts.tsv"), "games\t" + categoryHeader() + "\n");
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    // Its own table is appended to.
    ASSERT_EQ(run({"-e", "trace-systems " + path("ts.tsv") + " 5", "-e", "multiple 5"}).status, 0);
    // The file held only its header until now, so the first row is the one written at game 5.
    EXPECT_EQ(checkTidyTable(path("ts.tsv"), "games\t" + categoryHeader()).front()[0], "5");
}

}  // namespace
