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

}  // namespace
