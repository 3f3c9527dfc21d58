// A run stopped at a checkpoint and taken up again, by another process or by
// the same script run again, goes on exactly as the run never stopped; a
// checkpoint that is not the run's own is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/MeasureTable.h"

#include "RunnerTestSupport.h"

namespace {

using runnertest::Runner;

// A run of 20 000 games, and the same run stopped after 10 000 by a
// checkpoint that a new process opens to play the other 10 000, with births,
// deaths, ageing, a softened partner choice, the game log and a WAV in each
// half (the generator and the pulse countdown go on): every log line, the
// dump, the saved file, the second WAV and the final state are the same.
TEST_F(Runner, ACheckpointResumesTheRunExactlyInAnotherProcess)
{
    const std::vector<std::string> settings = {
        "-e", "set chanceOfNewAgent 0.02", "-e", "set chanceOfDying 0.01", "-e", "set speedOfAging 0.02",
        "-e", "set distanceImportance 2",  "-e", "set probNewPhoneme 0.05", "-e", "log on"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 2, settings.begin(), settings.end());
        return args;
    };
    const std::vector<std::string> secondHalf = {"-e", "multiple 10000", "-e", "wav 0.1 0.2 0.3 " + path("w2"),
                                                 "-e", "single",          "-e", "step 7",
                                                 "-e", "state",           "-e", "stats"};
    const auto finish = [&](std::vector<std::string> args, const std::string& name) {
        args.insert(args.end(), secondHalf.begin(), secondHalf.end());
        for (const std::string& command : {"save " + path(name + ".nolva"), "dump " + path(name + ".txt")}) {
            args.push_back("-e");
            args.push_back(command);
        }
        return args;
    };

    const Result whole = run(finish(with({"--log", path("whole.log"), "-e", "multiple 10000", "-e",
                                          "wav 0.2 0.8 0.4 " + path("w1")}),
                                    "whole"));
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string wholeWav = readFile(path("w2"));

    const Result first = run(with({"--log", path("first.log"), "-e", "multiple 10000", "-e",
                                   "wav 0.2 0.8 0.4 " + path("w1"), "-e", "checkpoint " + path("half.nolvack")}));
    ASSERT_EQ(first.status, 0) << first.err;
    // Another seed and another log: the checkpoint decides.
    const Result second =
        run(finish({"--seed", "99", "--log", path("second.log"), "-e", "open " + path("half.nolvack")}, "resumed"));
    ASSERT_EQ(second.status, 0) << second.err;

    EXPECT_EQ(second.out, whole.out);
    EXPECT_NE(whole.out.find("agents="), std::string::npos);
    const std::string wholeLog = readFile(path("whole.log"));
    EXPECT_EQ(std::count(wholeLog.begin(), wholeLog.end(), '\n'), 20008);
    EXPECT_EQ(readFile(path("first.log")) + readFile(path("second.log")), wholeLog);
    EXPECT_EQ(readFile(path("resumed.nolva")), readFile(path("whole.nolva")));
    EXPECT_EQ(readFile(path("resumed.txt")), readFile(path("whole.txt")));
    EXPECT_EQ(readFile(path("w2")), wholeWav);
}

// A script that keeps a checkpoint, with traces that go on over it, in two
// steps with a parameter changed between them. Cut short, it plays `first`
// steps and `second` more (none: it ends after the first), and no tables.
std::string keptCheckpointScript(const std::string& dir, int first, int second = -1, bool finish = false)
{
    std::string script = "set formantNoise 0.12\nset chanceOfNewAgent 0.01\nset chanceOfDying 0.005\n"
                         "set speedOfAging 0.01\nnew\nset formantNoise 0.12\nset chanceOfNewAgent 0.01\n"
                         "set chanceOfDying 0.005\nset speedOfAging 0.01\n"
                         "trace " + dir + "/t.tsv 700\ntrace-systems " + dir + "/c.tsv 700\n"
                         "checkpoint-every " + dir + "/kept.nolvack 1000\nstep " + std::to_string(first) + "\n";
    if (second >= 0)
        script += "set lambda 0.32\nstep " + std::to_string(second) + "\n";
    if (finish)
        script += "checkpoint-every off\ntrace off\ntrace-systems off\nstate\nstats\nsave " + dir +
                  "/pop.nolva\nmeasure " + dir + "/final.tsv\n";
    return script;
}

// A run killed after some steps (played here as a script that ends there:
// a step's checkpoints do not depend on how many steps it was to play), run
// again whole, gives what the run never stopped would have given: the traces
// lose the rows written after the last checkpoint, and the step that made it
// goes on from it. The game log is the same as well (a step that does not go
// on from a checkpoint leaves it alone).
TEST_F(Runner, AKeptCheckpointLetsAStoppedStepGoOnExactly)
{
    const std::string reference = path("reference");
    std::filesystem::create_directory(reference);
    writeFile(path("whole.txt"), keptCheckpointScript(reference, 3000, 7000, true));
    const Result whole = run({"--seed", "5", "--log", reference + "/log", path("whole.txt")});
    ASSERT_EQ(whole.status, 0) << whole.err;
    // Keeping checkpoints changes nothing.
    std::filesystem::create_directory(path("plain"));
    std::string unkept = keptCheckpointScript(path("plain"), 3000, 7000, true);
    unkept.replace(unkept.find("checkpoint-every"), 16, "#");
    writeFile(path("unkept.txt"), unkept);
    const Result plain = run({"--seed", "5", "--log", path("plain.log"), path("unkept.txt")});
    EXPECT_EQ(plain.out, whole.out);
    EXPECT_EQ(readFile(path("plain.log")), readFile(reference + "/log"));

    struct Case {
        const char* name;
        int first, second;  // steps the first process played (second -1: it stopped in the first step)
    };
    const Case cases[] = {
        {"in the first step, a trace row after its last checkpoint", 2500, -1},
        {"in the second step, between checkpoints", 3000, 4500},
        {"in the second step, right at a checkpoint", 3000, 4000},
        {"after the whole run, before the tables", 3000, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rd = path("run-" + std::to_string(c.first) + "-" + std::to_string(c.second));
        std::filesystem::create_directory(rd);
        writeFile(rd + "/first.txt", keptCheckpointScript(rd, c.first, c.second));
        writeFile(rd + "/again.txt", keptCheckpointScript(rd, 3000, 7000, true));
        const Result first = run({"--seed", "5", rd + "/first.txt"});
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_TRUE(std::filesystem::exists(rd + "/kept.nolvack"));
        const Result again = run({"--seed", "5", rd + "/again.txt"});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, whole.out);
        for (const char* name : {"t.tsv", "c.tsv", "pop.nolva", "final.tsv", "kept.nolvack"})
            EXPECT_EQ(readFile(rd + "/" + name), readFile(reference + "/" + name)) << name;
    }
}

// A checkpoint that is not this run's is refused, and nothing is changed.
TEST_F(Runner, AKeptCheckpointOfAnotherRunIsRefused)
{
    struct Case {
        const char* name;
        const char* seed;  // of the second process; the first has seed 5
        int againSteps;
        std::string damage;  // "" or a file to overwrite before the second process
        const char* message;
    };
    const Case cases[] = {
        {"another start", "6", 10000, "", "the checkpoint of another run (this step begins in another state)"},
        {"beyond the step", "5", 3000, "", "outside this step's games 0 to 3000"},
        {"not a checkpoint", "5", 10000, "kept.nolvack", "not a checkpoint"},
        {"the trace lost its rows", "5", 10000, "t.tsv", "its last row is at game -1, not at game 3500"},
        {"a file the script did not keep", "5", 10000, "kept.nolvack.step",
         "a file this script did not keep checkpoints in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rd = path(std::string("refused-") + std::to_string(&c - cases));
        std::filesystem::create_directory(rd);
        writeFile(rd + "/first.txt", keptCheckpointScript(rd, 4500));
        writeFile(rd + "/again.txt", keptCheckpointScript(rd, c.againSteps, -1, true));
        ASSERT_EQ(run({"--seed", "5", rd + "/first.txt"}).status, 0);
        if (c.damage == "kept.nolvack.step")
            std::filesystem::remove(rd + "/" + c.damage);
        else if (!c.damage.empty())
            writeFile(rd + "/" + c.damage, c.damage == "t.tsv" ? std::string(measurementHeader() + "\n")
                                                               : std::string("not a checkpoint\n"));
        const std::string kept = readFile(rd + "/kept.nolvack");
        const Result r = run({"--seed", c.seed, rd + "/again.txt"});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readFile(rd + "/kept.nolvack"), kept);
        EXPECT_FALSE(std::filesystem::exists(rd + "/final.tsv"));
    }
}

}  // namespace
