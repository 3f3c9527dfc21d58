// A checkpoint the runner writes, it reads: also after the last game's
// speaker and hearer have left the population.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliTestSupport.h"

namespace {

class CheckpointCommand : public ScratchDirectoryTest {
protected:
    Result run(std::vector<std::string> args)
    {
        std::string command = "TMPDIR=" + quote(dir) + " " + quote(NOLVA_SIM) + " --quiet";
        for (const auto& a : args)
            command += " " + quote(a);
        return shell(command);
    }

    // A game, then agent 0 removed twelve times: the speaker and hearer of
    // that game are past the eight agents left.
    static std::vector<std::string> afterRemovals()
    {
        std::vector<std::string> args = {"-e", "single"};
        for (int i = 0; i < 12; ++i)
            args.insert(args.end(), {"-e", "remove-agent 0"});
        return args;
    }

    static std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
    {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

TEST_F(CheckpointCommand, TakenAfterTheLastGamesAgentsLeftItOpensAndGoesOn)
{
    const std::string checkpoint = path("c.nolvack");
    const Result whole = run(with(afterRemovals(), {"-e", "checkpoint " + checkpoint, "-e", "multiple 100",
                                                    "-e", "state"}));
    ASSERT_EQ(whole.status, 0) << whole.err;
    const Result opened = run({"-e", "open " + checkpoint, "-e", "multiple 100", "-e", "state"});
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, whole.out);
    const Result started = run({"-e", "start-from " + checkpoint, "-e", "state"});
    EXPECT_EQ(started.status, 0) << started.err;
    EXPECT_EQ(started.out.rfind("agents=8\tspeaker=", 0), 0u) << started.out;

    // Kept by checkpoint-every, it lets the run that is given again go on.
    const std::vector<std::string> kept =
        with(afterRemovals(), {"-e", "checkpoint-every " + path("k.nolvack") + " 10", "-e", "step 100", "-e",
                               "state"});
    const Result first = run(kept);
    ASSERT_EQ(first.status, 0) << first.err;
    const Result again = run(kept);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
}

}  // namespace
