// Whether a run has settled: the runner measures as the games go, measure
// says whether and since when the system stayed the same, and a step may end
// once it has, exactly where a run asked for that many games ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/MeasureTable.h"

#include "CliTestSupport.h"

namespace {

class RunnerSettling : public ScratchDirectoryTest {
protected:
    Result run(const std::vector<std::string>& args)
    {
        std::string command = std::string("TMPDIR=") + quote(dir) + " " + quote(NOLVA_SIM) + " --seed 4";
        for (const auto& a : args)
            command += " " + quote(a);
        return shell(command);
    }

    // The one row of a measure table, by column.
    std::vector<std::string> measured(const std::string& file, const std::string& header)
    {
        const auto rows = readTable(file);
        EXPECT_EQ(rows.size(), 2u) << file;
        EXPECT_EQ(joinColumns(rows.at(0)), header);
        return rows.size() == 2 ? rows[1] : std::vector<std::string>(14);
    }
};

TEST_F(RunnerSettling, AStepEndsOnceTheSystemStayedTheSameOverKMeasurements)
{
    const std::string header = measurementHeader() + "\t" + settlingHeader();
    ASSERT_EQ(run({"-e", "settle 500 5 stop", "-e", "step 1000000", "-e", "measure " + path("stopped.tsv"),
                   "-e", "agents " + path("stopped-agents.tsv")})
                  .status,
              0);
    const auto stopped = measured(path("stopped.tsv"), header);
    const long long games = std::stoll(stopped[0]);
    const long long since = std::stoll(stopped[12]);
    EXPECT_EQ(stopped[11], "1");
    EXPECT_EQ(stopped[13], "settled");
    // Five measurements of the same system: the one that found it and four more.
    EXPECT_EQ(games, since + 4 * 500);
    EXPECT_LT(games, 1000000);

    // The very run that was asked for that many games, which has not
    // settled one measurement earlier.
    ASSERT_EQ(run({"-e", "settle 500 5", "-e", "step " + std::to_string(games - 500), "-e",
                   "measure " + path("before.tsv"), "-e", "step 500", "-e", "measure " + path("asked.tsv"), "-e",
                   "agents " + path("asked-agents.tsv")})
                  .status,
              0);
    const auto before = measured(path("before.tsv"), header);
    EXPECT_EQ(before[11], "0");
    EXPECT_EQ(before[13], "NA");
    const auto asked = measured(path("asked.tsv"), header);
    EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + 13),
              std::vector<std::string>(stopped.begin(), stopped.begin() + 13));
    EXPECT_EQ(readFile(path("asked-agents.tsv")), readFile(path("stopped-agents.tsv")));

    // Without settle, measure is as it always was; a cap reached says games.
    ASSERT_EQ(run({"-e", "step 100", "-e", "measure " + path("plain.tsv")}).status, 0);
    EXPECT_EQ(readTable(path("plain.tsv")).at(0).size(), 11u);
    ASSERT_EQ(run({"-e", "settle 50 1000 stop", "-e", "step 600", "-e", "measure " + path("cap.tsv")}).status, 0);
    const auto cap = measured(path("cap.tsv"), header);
    EXPECT_EQ(joinColumns({cap[0], cap[11], cap[13]}), "600\t0\tgames");
    const Result text = run({"-e", "settle 50 2 stop", "-e", "step 100000", "-e", "measure"});
    EXPECT_NE(text.out.find("\nsettled           yes, the same system since game "), std::string::npos) << text.out;
}

TEST_F(RunnerSettling, BadSettlingIsRefused)
{
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-e", "settle 0 5"}, "nolva-sim: line 1: EVERY: Please enter an integer between 1 and 2147483647.\n"},
        {{"-e", "settle 10 0"}, "nolva-sim: line 1: K: Please enter an integer between 1 and 1000000.\n"},
        {{"-e", "settle 10"}, "nolva-sim: line 1: usage: settle EVERY K [stop] | settle off\n"},
        {{"-e", "settle 10 5 go"}, "nolva-sim: line 1: usage: settle EVERY K [stop] | settle off\n"},
        {{"-e", "checkpoint-every " + path("ck") + " 10", "-e", "settle 10 5 stop", "-e", "step 100"},
         "nolva-sim: line 3: a step that ends once settled cannot keep checkpoints (checkpoint-every off, or settle "
         "without stop)\n"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, c.message);
    }
}

}  // namespace
