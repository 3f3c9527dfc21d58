// The founders of a new population as an experiment's parameter (agents in
// [fixed], [vary] and [tie]) and games counted per founder: the scripts the
// runs play, and what is refused before anything runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Experiment.h"

namespace {

// The lines of run k's script that start with one of the words.
std::vector<std::string> linesOf(const Experiment& e, std::size_t k, const std::vector<std::string>& words)
{
    const std::vector<SweepRun> runs = sweepRuns(e);
    const std::string script = runScript(e, runs.at(k), "/r");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < script.size()) {
        const std::size_t end = script.find('\n', start);
        const std::string line = script.substr(start, end - start);
        for (const std::string& word : words)
            if (line.rfind(word + " ", 0) == 0 && line != word + " off")
                lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TEST(ExperimentFounders, EachRunMakesItsFoundersAndPlaysItsGames)
{
    const std::vector<std::string> words = {"new", "step", "trace", "set"};
    const struct {
        std::string text;
        std::size_t run;
        std::string column;  // the founders' column, or "" for none
        std::vector<std::string> lines;
    } cases[] = {
        // Today's script: no new without a setting, games as given.
        {"games = 400\n", 0, "", {"trace /r/trace.tsv.part 20", "step 400"}},
        {"games = 400\n[fixed]\nagents = 50\n", 0, "founders",
         {"new 50", "trace /r/trace.tsv.part 20", "step 400"}},
        // A new document's 20 founders when none are given.
        {"games_per_agent = 30\n", 0, "", {"trace /r/trace.tsv.part 30", "step 600"}},
        {"games_per_agent = 30\n[vary]\nagents = [10, 21]\nlambda = [0.2, 0.3]\n", 3, "founders",
         {"set lambda 0.3", "new 21", "set lambda 0.3", "trace /r/trace.tsv.part 31", "step 630"}},
        {"games_per_agent = 30\nmeasure_every = 7\n[vary]\nagents = [10, 21]\n", 0, "founders",
         {"new 10", "trace /r/trace.tsv.part 7", "step 300"}},
        // One game per founder of a run of two: measured every game.
        {"games_per_agent = 1\n[fixed]\nagents = 2\n", 0, "founders", {"new 2", "trace /r/trace.tsv.part 1", "step 2"}},
        // Tied both ways: the founders follow a parameter, a parameter them.
        {"games_per_agent = 10\n[vary]\nlambda = [0.2, 0.3]\n[tie]\nagents = { of = \"lambda\", values = [4, 8] }\n",
         1, "founders", {"set lambda 0.3", "new 8", "set lambda 0.3", "trace /r/trace.tsv.part 4", "step 80"}},
        {"games = 100\n[vary]\nagents = [4, 8]\n[tie]\nchanceOfDying = { times = 0.001, of = \"agents\" }\n", 1,
         "founders", {"set chanceOfDying 0.008", "new 8", "set chanceOfDying 0.008", "trace /r/trace.tsv.part 5",
                      "step 100"}},
    };
    for (const auto& c : cases) {
        Experiment e;
        std::string error;
        ASSERT_TRUE(parseExperiment("founders.toml", c.text, e, error)) << c.text << error;
        EXPECT_EQ(linesOf(e, c.run, words), c.lines) << c.text;
        std::vector<std::string> columns;
        for (const VariedParameter& v : e.varied)
            columns.push_back(v.column);
        const bool hasFounders = std::find(columns.begin(), columns.end(), "founders") != columns.end();
        EXPECT_EQ(hasFounders, !c.column.empty()) << c.text;
        // Games per agent are a column of every table.
        const bool perAgent = c.text.find("games_per_agent") != std::string::npos;
        EXPECT_EQ(std::find(columns.begin(), columns.end(), "games_per_agent") != columns.end(), perAgent)
            << c.text;
    }
}

TEST(ExperimentFounders, WhatCannotMakeAPopulationIsRefused)
{
    const struct {
        std::string text, message;
    } cases[] = {
        {"games = 10\ngames_per_agent = 5\n",
         "f.toml:2: games_per_agent: either games or games_per_agent, not both"},
        {"seeds = 2\n", "f.toml: games: missing (the games of each run, or games_per_agent)"},
        {"games_per_agent = 0\n", "f.toml:1: games_per_agent: expected a whole number from 1 to 2147483647"},
        {"games_per_agent = 1000000\n[vary]\nagents = [10, 5000]\n",
         "f.toml:1: games_per_agent: times 5000 founders is more than 2147483647 games"},
        {"games = 10\n[fixed]\nagents = 1\n", "f.toml:3: fixed.agents: Please enter an integer between 2 and 5000."},
        {"games = 10\n[vary]\nagents = [10, 5001]\n",
         "f.toml:3: vary.agents: Please enter an integer between 2 and 5000."},
        {"games = 10\n[vary]\nagents = [10.5]\n", "f.toml:3: vary.agents: Please enter an integer."},
        {"games = 10\n[vary]\nagents = [10]\n[fixed]\nagents = 20\n", "f.toml:5: fixed.agents: is also varied"},
        {"games = 10\n[vary]\nlambda = [0.2, 0.3]\n[tie]\nagents = { times = 15, of = \"lambda\" }\n",
         "f.toml:5: tie.agents: Please enter an integer."},
        // A smaller measure_every than the smallest run plays.
        {"games_per_agent = 10\nmeasure_every = 101\n[vary]\nagents = [10, 20]\n",
         "f.toml:2: measure_every: expected a whole number from 1 to 100"},
    };
    for (const auto& c : cases) {
        Experiment e;
        std::string error;
        EXPECT_FALSE(parseExperiment("f.toml", c.text, e, error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

}  // namespace
