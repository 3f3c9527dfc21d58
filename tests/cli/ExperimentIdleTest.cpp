// A varied parameter that cannot act under the other values of every run is
// told before anything runs: the speed of aging moves nothing while the two
// step sizes are equal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Experiment.h"

namespace {

TEST(ExperimentIdle, AgingWithEqualStepSizesIsTold)
{
    const struct {
        std::string text;
        std::string equal;  // the step size named, or "" for no warning
    } cases[] = {
        {"[vary]\nspeedOfAging = [0.01, 0.02]\n", "0.03"},
        {"[vary]\nspeedOfAging = [0.01, 0.02]\n[fixed]\nstepSizeOld = 0.1\n", ""},
        {"[vary]\nspeedOfAging = [0.01, 0.02]\n[fixed]\nstepSizeYoung = 0.2\nstepSizeOld = 0.2\n", "0.2"},
        // Acting in some runs is acting.
        {"[vary]\nspeedOfAging = [0.01, 0.02]\nstepSizeOld = [0.03, 0.1]\n", ""},
        {"[vary]\nspeedOfAging = [0.01]\n", ""},
        {"[vary]\nlambda = [0.2, 0.3]\n[tie]\nspeedOfAging = { times = 0.1, of = \"lambda\" }\n", "0.03"},
        {"[vary]\nlambda = [0.2, 0.3]\n", ""},
    };
    for (const auto& c : cases) {
        Experiment e;
        std::string error;
        ASSERT_TRUE(parseExperiment("idle.toml", "games = 100\n" + c.text, e, error)) << c.text << error;
        const std::vector<std::string> idle = idleParameters(e);
        if (c.equal.empty()) {
            EXPECT_TRUE(idle.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(idle.size(), 1u) << c.text;
        EXPECT_EQ(idle[0], "speedOfAging is varied but cannot act: stepSizeYoung equals stepSizeOld (" + c.equal +
                               ") in every run, so no agent's step size ever changes and its values give the same "
                               "runs; set stepSizeOld apart from stepSizeYoung");
    }
}

}  // namespace
