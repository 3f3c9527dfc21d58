// The ranges of experiment files, read as the sweep reads them: the last
// value is kept despite the rounding of from + k * step, and every value is
// the number its text says, never 0.30000000000000004; a tied parameter's
// values too, though each is a product.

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

TEST(ExperimentRanges, TiedValuesReadAsWrittenThoughTheyAreProducts)
{
    const struct {
        const char* source;  // chanceOfDying's values
        const char* factor;
        std::vector<std::string> tied;
    } cases[] = {
        // 3 * 0.1 is 0.30000000000000004, 3 * 0.2 is 0.6000000000000001.
        {"[0.1, 0.2]", "3", {"0.3", "0.6"}},
        // 3 * 0.3 is 0.8999999999999999, the range's last value included.
        {"{ from = 0.1, to = 0.3, step = 0.1 }", "3", {"0.3", "0.6", "0.9"}},
        // 0.1 * 0.7 is 0.06999999999999999, 1.1 * 0.1 is 0.11000000000000001.
        {"[0.7]", "0.1", {"0.07"}},
        {"[0.1]", "1.1", {"0.11"}},
        // Doubling is exact: nothing to round.
        {"[0.01, 0.015]", "2", {"0.02", "0.03"}},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("games = 100\nseeds = [4, 5]\n[vary]\nchanceOfDying = ") + c.source +
                                 "\n[tie]\nchanceOfNewAgent = { times = " + c.factor + ", of = \"chanceOfDying\" }\n";
        Experiment experiment;
        std::string error;
        ASSERT_TRUE(parseExperiment("tie.toml", text, experiment, error)) << c.source << ": " << error;
        ASSERT_EQ(experiment.varied.size(), 2u);
        std::vector<std::string> tied;
        for (const SweepRun& run : sweepRuns(experiment))
            if (run.seed == 4)
                tied.push_back(run.values[1]);
        EXPECT_EQ(tied, c.tied) << c.source << " times " << c.factor;
    }
}

}  // namespace
