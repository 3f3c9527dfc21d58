// How a run starts: the founders of a new document, and the order in which
// the commands of -e and of the script run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/MeasureTable.h"
#include "document/Nolvadoc.h"
#include "model/Simulation.h"

#include "CliTestSupport.h"

namespace {

class RunnerStart : public ScratchDirectoryTest {
protected:
    Result run(const std::vector<std::string>& args)
    {
        std::string command = std::string("TMPDIR=") + quote(dir) + " " + quote(NOLVA_SIM);
        for (const auto& a : args)
            command += " " + quote(a);
        return shell(command);
    }

    // The agents table of the document `new N` makes after the start-up
    // document, made in this process.
    std::string agentsAfterNew(int founders)
    {
        Simulation sim;
        sim.log.setPath(path("in-process-log"));
        sim.random.setState(3);
        CVornixDoc startUp{sim};
        startUp.OnNewDocument();
        CVornixDoc doc{sim};
        doc.OnNewDocument(founders);
        sim.log.close();
        return agentHeader() + '\n' + agentRows(doc.population().agents());
    }
};

// `new N` makes N founders exactly as the document does; `new` is `new 20`.
TEST_F(RunnerStart, NewMakesTheFoundersAsked)
{
    for (const int founders : {0, 1, 7, 20, 21, 60}) {
        const Result r = run({"--seed", "3", "-e", "new " + std::to_string(founders), "-e", "agents"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, agentsAfterNew(founders)) << founders << " founders";
    }
    const Result plain = run({"--seed", "3", "-e", "new", "-e", "agents"});
    EXPECT_EQ(plain.out, agentsAfterNew(20));

    const struct {
        std::string command, message;
    } refused[] = {
        {"new 5001", "nolva-sim: line 1: number of founders: Please enter an integer between 0 and 5000.\n"},
        {"new -1", "nolva-sim: line 1: number of founders: Please enter an integer between 0 and 5000.\n"},
        {"new ten", "nolva-sim: line 1: number of founders: Please enter an integer.\n"},
        {"new 2 3", "nolva-sim: line 1: usage: new [N]\n"},
    };
    for (const auto& c : refused) {
        const Result r = run({"-e", c.command, "-e", "state"});
        EXPECT_EQ(r.status, 1) << c.command;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
}

// Commands run in the order the command line gives them, -e before or
// after SCRIPT.
TEST_F(RunnerStart, CommandsRunInTheirOrderOnTheCommandLine)
{
    writeFile(path("new-four"), "new 4\n");
    writeFile(path("state"), "state\n");
    const struct {
        std::vector<std::string> args;
        std::string firstWord;
    } cases[] = {
        {{path("new-four"), "-e", "state"}, "agents=4\t"},
        {{"-e", "state", path("new-four")}, "agents=20\t"},
        {{"-e", "new 5", path("state"), "-e", "new 6", "-e", "state"}, "agents=5\tspeaker=-1"},
        {{"-e", "new 5", "--", path("state")}, "agents=5\t"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.firstWord, 0), 0u) << r.out;
    }
    const Result both = run({"-e", "new 5", path("state"), "-e", "new 6", "-e", "state"});
    EXPECT_NE(both.out.find("\nagents=6\t"), std::string::npos) << both.out;

    // An error in an -e command after the script is told by its place among
    // the -e commands, as before.
    const Result late = run({path("state"), "-e", "state", "-e", "jump"});
    EXPECT_EQ(late.status, 1);
    EXPECT_EQ(late.err, "nolva-sim: line 2: unknown command 'jump'\n");
}

// Commands before a first start-from that needed a document (log on, set)
// leave the run as the one a first start-from starts; a file that replaces a
// document whose draws were taken, and a document that replaces one that
// logged, say so.
TEST_F(RunnerStart, WhatADocumentReplacedLeavesIsTold)
{
    ASSERT_EQ(run({"-e", "multiple 300", "-e", "checkpoint " + path("p.nolvack"), "-e", "save " + path("p.vow")})
                  .status,
              0);
    const Result first = run({"--seed", "3", "-e", "start-from " + path("p.nolvack"), "-e", "multiple 200", "-e",
                              "agents"});
    ASSERT_EQ(first.status, 0) << first.err;
    const Result after = run({"--seed", "3", "-e", "log on", "-e", "set probCleanUp 0.1", "-e",
                              "start-from " + path("p.nolvack"), "-e", "multiple 200", "-e", "agents"});
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, first.out);

    const std::string drawn = " random draws were taken before this ";
    const std::string logOff = "game logging is off in the document this ";
    const struct {
        std::vector<std::string> commands;
        std::vector<std::string> warnings;  // each line of standard error, its start
    } cases[] = {
        {{"start-from " + path("p.nolvack")}, {}},
        {{"open " + path("p.vow")}, {}},
        {{"log on", "start-from " + path("p.nolvack")},
         {"nolva-sim: line 2: warning: " + logOff + "start-from made (log on turns it on again)"}},
        {{"set lambda 0.3", "open " + path("p.vow")},
         {"nolva-sim: line 2: warning: 280" + drawn + "open (by the document it replaces): the run is not the one "
                                                      "that begins with it"}},
        {{"single", "start-from " + path("p.nolvack")}, {"nolva-sim: line 2: warning: "}},
        {{"log on", "single", "open " + path("p.vow")},
         {"nolva-sim: line 3: warning: ", "nolva-sim: line 3: warning: " + logOff + "open made"}},
        {{"log on", "new 5"}, {"nolva-sim: line 2: warning: " + logOff + "new made (log on turns it on again)"}},
        {{"new 5", "log on", "log off", "new"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& command : c.commands) {
            args.push_back("-e");
            args.push_back(command);
        }
        const Result r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < r.err.size();) {
            const std::size_t end = r.err.find('\n', start);
            lines.push_back(r.err.substr(start, end - start));
            start = end + 1;
        }
        ASSERT_EQ(lines.size(), c.warnings.size()) << r.err;
        for (std::size_t k = 0; k < lines.size(); ++k)
            EXPECT_EQ(lines[k].rfind(c.warnings[k], 0), 0u) << lines[k];
    }

    // The document opened does not log: its games leave the log empty.
    ASSERT_EQ(run({"--log", path("games.txt"), "-e", "log on", "-e", "open " + path("p.vow"), "-e", "multiple 50"})
                  .status,
              0);
    EXPECT_EQ(readFile(path("games.txt")), "");
}

}  // namespace
