// The ranges of experiment files, read as the sweep reads them: the last
// value is kept despite the rounding of from + k * step, and every value is
// the number its text says, never 0.30000000000000004.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Experiment.h"

namespace {

TEST(ExperimentRanges, KeepTheirLastValueAndReadAsWritten)
{
    const struct {
        const char* parameter;
        const char* range;
        std::vector<std::string> values;
    } cases[] = {
        {"formantNoise", "{ from = 0.1, to = 0.3, step = 0.1 }", {"0.1", "0.2", "0.3"}},
        {"formantNoise", "{ from = 0.05, to = 0.2, step = 0.05 }", {"0.05", "0.1", "0.15", "0.2"}},
        // 0.1 + 0.2 and 3 * 0.1 print as 0.30000000000000004.
        {"formantNoise", "{ from = 0.1, to = 0.3, step = 0.2 }", {"0.1", "0.3"}},
        {"formantNoise", "{ from = 0, to = 0.3, step = 0.1 }", {"0", "0.1", "0.2", "0.3"}},
        // 0.7 + 3 * 0.1 is 0.9999999999999999: the last value is 1.
        {"lambda", "{ from = 0.7, to = 1, step = 0.1 }", {"0.7", "0.8", "0.9", "1"}},
        // A to between two steps ends the range at the step below it.
        {"formantNoise", "{ from = 0.1, to = 0.35, step = 0.1 }", {"0.1", "0.2", "0.3"}},
        {"formantNoise", "{ from = 0.2, to = 0.2, step = 0.05 }", {"0.2"}},
        {"numberOfCycles", "{ from = 100, to = 300, step = 100 }", {"100", "200", "300"}},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("games = 100\nseeds = 1\n[vary]\n") + c.parameter + " = " + c.range + "\n";
        Experiment experiment;
        std::string error;
        ASSERT_TRUE(parseExperiment("ranges.toml", text, experiment, error)) << c.range << ": " << error;
        ASSERT_EQ(experiment.varied.size(), 1u);
        EXPECT_EQ(experiment.varied[0].values, c.values) << c.range;
    }
}

}  // namespace
