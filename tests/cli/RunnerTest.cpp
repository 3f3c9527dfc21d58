// The runner as experiment scripts use it: the built nolva-sim is run as a
// separate process and its output, files and exit status checked. Here its
// games, its files and its agents, played as the document plays them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/Nolvadoc.h"
#include "document/ParameterTable.h"
#include "model/Parameters.h"
#include "model/Simulation.h"

#include "RunnerTestSupport.h"

namespace {

using runnertest::Runner;

// With no game played the last speaker and hearer are -1, and the success values stand at 1. The
// output is compared whole, so a renamed, moved or added field fails here as well.
TEST_F(Runner, StartsWithANewDocument)
{
    const Result r = run({"-e", "state", "-e", "stats"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "agents=20\tspeaker=-1\thearer=-1\tresult=1\taverage=1\tspeakerSymbol=0x00\thearerSymbol=0x00\t"
              "speakerPhonemes=0\thearerPhonemes=0\tchange=0\n"
              "imitated=0\trandom=0\tshifted=0\tdeleted=0\tmerged=0\n");
    EXPECT_EQ(r.err, "");
}

// The same games are played twice, by the separate process and by a document in this process, and
// the state lines must match to the character. The average is printed with 17 significant digits,
// so one differing random draw is enough to show. The parameters are set after startLikeTheRunner
// because the runner too takes its -e commands once its new document exists.
TEST_F(Runner, PlaysExactlyAsTheDocumentDoes)
{
    // Both chances are above 0, so births and deaths use draws as well and are part of the
    // comparison.
    const Result r = run({"--quiet", "-e", "set chanceOfNewAgent 0.05", "-e", "set chanceOfDying 0.02",
                          "-e", "multiple 700", "-e", "state", "-e", "single", "-e", "state", "-e",
                          "step 40", "-e", "state"});
    ASSERT_EQ(r.status, 0) << r.err;

    CVornixDoc doc{sim};
    startLikeTheRunner(doc);
    sim.params.chanceOfNewAgent = 0.05;
    sim.params.chanceOfDying = 0.02;
    sim.params.numberOfCycles = 700;
    doc.OnGamesMultiple();
    std::string expected = stateLine(doc);
    doc.OnGamesSingle();
    expected += stateLine(doc);
    // The runner's step 40 must equal forty calls of continuousStep, with continuousPlay switched
    // on by hand first.
    doc.continuousPlay = 1;
    for (int i = 0; i < 40; ++i)
        doc.continuousStep();
    expected += stateLine(doc);
    EXPECT_EQ(r.out, expected);
}

TEST_F(Runner, StatsCountWhatTheGamesDid)
{
    // The raised probabilities and noise make all five kinds of change happen within 2000 games,
    // which the checks on the set below depend on.
    const Result r = run({"-e", "set probNewPhoneme 0.3", "-e", "set probCleanUp 0.5", "-e",
                          "set formantNoise 0.3", "-e", "multiple 2000", "-e", "stats"});
    ASSERT_EQ(r.status, 0) << r.err;

    CVornixDoc doc{sim};
    startLikeTheRunner(doc);
    sim.params.probNewPhoneme = 0.3;
    sim.params.probCleanUp = 0.5;
    sim.params.formantNoise = 0.3;
    sim.params.numberOfCycles = 2000;
    doc.OnGamesMultiple();

    // Five different counts, so two counters swapped would show.
    const std::set<int> counts = {sim.statistics.imitatedPhonemesAdded, sim.statistics.randomPhonemesAdded,
                                  sim.statistics.phonemesShifted, sim.statistics.badPhonemesDeleted,
                                  sim.statistics.phonemesMerged};
    ASSERT_EQ(counts.size(), 5u);
    // A count of 0 would also match a counter that is printed but never raised, so each kind of
    // change must have happened at least once.
    ASSERT_EQ(counts.count(0), 0u);
    EXPECT_EQ(r.out, "imitated=" + std::to_string(sim.statistics.imitatedPhonemesAdded) +
                         "\trandom=" + std::to_string(sim.statistics.randomPhonemesAdded) +
                         "\tshifted=" + std::to_string(sim.statistics.phonemesShifted) +
                         "\tdeleted=" + std::to_string(sim.statistics.badPhonemesDeleted) +
                         "\tmerged=" + std::to_string(sim.statistics.phonemesMerged) + "\n");
    // Each game shifts the hearer's vowel once.
    EXPECT_EQ(sim.statistics.phonemesShifted, 2000);
}

TEST_F(Runner, SeedsAndScriptsChangeOnlyWhatTheySay)
{
    // Without --seed two runs of the same commands must agree, because the generator begins from
    // the same state in each process. These two runs are also the yardstick for the seeded runs
    // and the scripts below.
    const Result one = run({"-e", "multiple 200", "-e", "state"});
    const Result again = run({"-e", "multiple 200", "-e", "state"});
    const Result seeded = run({"--seed", "77", "-e", "multiple 200", "-e", "state"});
    const Result seededToo = run({"--seed=77", "-e", "multiple 200", "-e", "state"});
    EXPECT_EQ(one.out, again.out);
    EXPECT_NE(one.out, seeded.out);
    EXPECT_EQ(seeded.out, seededToo.out);

    // The comment, the empty line and the leading blanks must not change the games: the output has
    // to equal that of the same two commands given with -e.
    writeFile(path("script"), "# a comment\n\n   multiple 200\nstate\n");
    const Result fromFile = run({path("script")});
    EXPECT_EQ(fromFile.out, one.out) << fromFile.err;
    // The argument - makes the runner read its script from standard input, which run() feeds from
    // a file because its second argument is not empty. The line of blanks and a tab must be
    // skipped like an empty one.
    const Result fromInput = run({"-"}, "multiple 200\n  \t\n# again\nstate\n");
    EXPECT_EQ(fromInput.out, one.out) << fromInput.err;
}

TEST_F(Runner, SavesOpensAndDumps)
{
    // The file name holds a blank, so save must take the rest of its line as the path and not only
    // the first word.
    const Result saved = run({"-e", "save " + path("new file"), "-e", "dump " + path("new.vow")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(readFile(path("new file")).size(), 702u);
    // The dump of 20 new agents is 20 bare line ends, one for each agent, since none has a vowel
    // yet.
    EXPECT_EQ(readFile(path("new.vow")), std::string(20, '\n'));

    // Opening first replaces the new document of the start: the opened
    // file's agents draw the first positions, so the same games follow.
    const Result played = run({"-e", "multiple 300", "-e", "save " + path("played")});
    ASSERT_EQ(played.status, 0) << played.err;
    const Result opened = run({"-e", "open " + path("played"), "-e", "state", "-e", "save " + path("again")});
    ASSERT_EQ(opened.status, 0) << opened.err;
    // Saving what was just opened must give the same bytes, so nothing the file holds may be lost
    // or altered by open, nor by the state command in between.
    EXPECT_EQ(readFile(path("again")), readFile(path("played")));
    // A search with rfind from position 0 can match only at the very start, so this is a test of
    // the prefix. The speaker is -1 although 300 games were played before saving: the last game's
    // partners do not come back with the file.
    EXPECT_EQ(opened.out.rfind("agents=20\tspeaker=-1\t", 0), 0u) << opened.out;
}

TEST_F(Runner, LogsGamesWhereItIsTold)
{
    const Result r = run({"--log", path("games.log"), "-e", "log on", "-e", "multiple 25", "-e", "log off",
                          "-e", "multiple 10"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = readFile(path("games.log"));
    // One line for each game played while the log was on: 25, and none for the 10 games after log
    // off.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 25);
    EXPECT_EQ(log.rfind("20\t1\t", 0), 0u);

    // Without --log the log is Log.txt in $TMPDIR.
    const Result byDefault = run({"-e", "log on", "-e", "single", "-e", "single"});
    // The default log lands in the scratch directory because run() sets TMPDIR to it.
    ASSERT_EQ(byDefault.status, 0) << byDefault.err;
    const std::string defaultLog = readFile(path("Log.txt"));
    EXPECT_EQ(std::count(defaultLog.begin(), defaultLog.end(), '\n'), 2);
}

TEST_F(Runner, AgentsAreAddedRemovedAndBorn)
{
    // From 20 agents, two added and one removed leave 21. With chanceOfNewAgent at 1 each of the
    // five steps then brings one birth, which makes 26.
    const Result r = run({"-e", "add-agent", "-e", "add-agent", "-e", "remove-agent 0", "-e", "state", "-e",
                          "set chanceOfNewAgent 1", "-e", "step 5", "-e", "state"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("agents=21\tspeaker=-1", 0), 0u) << r.out;
    // The leading line end ties the match to the second state line.
    EXPECT_NE(r.out.find("\nagents=26\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tchange=1\n"), std::string::npos) << r.out;
}

TEST_F(Runner, AddsAgentsByTheNumber)
{
    const struct {
        std::string command;
        std::string agents;
    } cases[] = {{"add-agent", "agents=21\t"}, {"add-agent 7", "agents=27\t"}, {"add-agent 0", "agents=20\t"}};
    for (const auto& c : cases) {
        const Result r = run({"-e", c.command, "-e", "state"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.agents, 0), 0u) << c.command << ": " << r.out;
    }
    // Seven at once are seven one by one, draws included.
    EXPECT_EQ(run({"-e", "add-agent 3", "-e", "multiple 50", "-e", "state"}).out,
              run({"-e", "add-agent", "-e", "add-agent", "-e", "add-agent", "-e", "multiple 50", "-e", "state"}).out);
    for (const std::string bad : {"add-agent -1", "add-agent 5001", "add-agent x"}) {
        const Result r = run({"-e", bad});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_EQ(r.err.rfind("nolva-sim: line 1: Please enter an integer", 0), 0u) << r.err;
    }
}

// Both partners of a game may die: from three agents one is left, and the
// games asked for after that are not played. The run says so and goes on.
TEST_F(Runner, SaysWhenFewerGamesWerePlayedThanAsked)
{
    std::vector<std::string> args;
    for (int i = 0; i < 17; ++i)
        args.insert(args.end(), {"-e", "remove-agent 0"});
    // With chanceOfDying at 1 both partners of the first game die, so one agent is left and the
    // other nine games cannot be played. The later add-agent makes a pair again, so the second
    // single plays and gives no warning.
    args.insert(args.end(), {"-e", "set chanceOfDying 1", "-e", "multiple 10", "-e", "step 3", "-e", "single",
                             "-e", "add-agent", "-e", "single", "-e", "measure"});
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "nolva-sim: line 19: warning: 1 of 10 games played: fewer than two agents were left for the rest\n"
              "nolva-sim: line 20: warning: 0 of 3 games played: fewer than two agents were left for the rest\n"
              "nolva-sim: line 21: warning: 0 of 1 games played: fewer than two agents were left for the rest\n");
    // Two games in all: the first of the ten and the one after add-agent. Games that were asked
    // for but not played are not counted.
    EXPECT_EQ(r.out.rfind("games             2\n", 0), 0u) << r.out;
}

TEST_F(Runner, WritesTheVowelOfAnArticulationAsWav)
{
    const Result r = run({"-e", "wav 0.2 0.9 0 " + path("i.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string wav = readFile(path("i.wav"));
    // 44 bytes is the header of a plain PCM WAV file; the sound adds 2 * 3307 = 6614 bytes, which
    // makes 6658.
    ASSERT_EQ(wav.size(), 44u + 2u * 3307u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
}

TEST_F(Runner, WavClampsTheArticulationAndKeepsBlanksInThePath)
{
    // The values 1.5 and -0.1 must be brought to the nearest ends of the range, 1 and 0, so this
    // file has to equal the one the next command asks for with 1 0 0.
    ASSERT_EQ(run({"-e", "wav 1.5 -0.1 0 " + path("outside.wav")}).status, 0);
    // Blanks before the numbers and after the path are dropped, but the one inside the name stays;
    // the file is read back below under exactly that name.
    ASSERT_EQ(run({"-e", "wav   1 0 0   " + path("in side.wav") + "  "}).status, 0);
    const std::string outside = readFile(path("outside.wav"));
    // The size is checked first so that the comparison below cannot hold between two empty
    // strings.
    EXPECT_EQ(outside.size(), 44u + 2u * 3307u);
    EXPECT_EQ(readFile(path("in side.wav")), outside);
}

TEST_F(Runner, SummaryShowsTheSharedVowels)
{
    const Result r = run({"-e", "multiple 3000", "-e", "summary"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Agents are lettered from a, so the twentieth is t, which the next check looks for at the
    // start of a line.
    EXPECT_EQ(r.out.rfind("agent  vowels (success ratio)\na  ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nt  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\naverage success 0."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" vowels, 20 agents\n"), std::string::npos) << r.out;
}

TEST_F(Runner, ParamsListsEveryParameterSoThatSetTakesItBack)
{
    const Result r = run({"-e", "set formantNoise 0.071", "-e", "set numberOfCycles 250", "-e", "params", "-e",
                          "params " + path("params.tsv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(path("params.tsv")), r.out);
    const auto rows = checkTidyTable(path("params.tsv"), "parameter\tvalue");
    std::map<std::string, std::string> values;
    for (const auto& row : rows)
        values[row[0]] = row[1];
    // The map keeps one entry for each name, so equal sizes mean that no parameter is listed
    // twice.
    EXPECT_EQ(values.size(), rows.size());
    // The rows of set, then the four no command sets.
    EXPECT_EQ(rows.size(), parameterTable().size() + 4);
    EXPECT_EQ(values["formantNoise"], "0.071");
    EXPECT_EQ(values["numberOfCycles"], "250");
    EXPECT_EQ(values["imitationMaxPasses"], "1000");
    std::vector<std::string> setAll;
    for (const ParameterInfo& p : parameterTable()) {
        // The lookup by [] in the next line would insert an empty value for a missing name, so the
        // name is checked first.
        ASSERT_TRUE(values.count(p.name)) << p.name;
        setAll.insert(setAll.end(), {"-e", "set " + std::string(p.name) + " " + values[p.name]});
    }
    setAll.insert(setAll.end(), {"-e", "params"});
    // Every settable parameter is set to its own printed text in a fresh process. Equal listings
    // show that the printed form loses nothing when set reads it back.
    const Result again = run(setAll);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, r.out);
}

}  // namespace
