// nolva-sweep as a researcher uses it: small experiments run with every
// engine, resumed after a failure or an interruption, and bad experiment
// files refused before anything runs.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "document/MeasureTable.h"

#include "CliTestSupport.h"

// POSIX leaves the declaration of this variable to the program. The interrupt test copies its
// entries into the environment it hands to posix_spawn.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Two values of formantNoise times two seeds make four runs, p1-s1 to p2-s2, and 300 games
// measured every 100 give three trace rows per run. Many expected numbers below follow from this,
// and one test searches the text for "games = 300", so a change here has to be carried through the
// whole suite.
const char* const smallExperiment = "name = \"small\"\n"
                                    "games = 300\n"
                                    "measure_every = 100\n"
                                    "seeds = 2\n"
                                    "\n"
                                    "[vary]\n"
                                    "formantNoise = { from = 0.1, to = 0.2, step = 0.1 }\n"
                                    "\n"
                                    "[fixed]\n"
                                    "probCleanUp = 0.2\n";

// Fixture in which every test starts with small.toml already in its scratch directory. Most tests
// run a sweep through the shell and then judge it by its exit status, its messages and the files
// it leaves.
class Sweep : public ScratchDirectoryTest {
protected:
    // The base class is set up first, and the experiment file is written into the scratch
    // directory after that. An override that dropped the base call would leave path() without its
    // preparation.
    void SetUp() override
    {
        ScratchDirectoryTest::SetUp();
        writeFile(path("small.toml"), smallExperiment);
    }

    // Runs nolva-sweep to its end through a shell. Each argument is quoted, so blanks and $(...)
    // arrive unchanged, but the environment text goes in front as it stands, because the shell
    // must read it as an assignment. A caller therefore quotes the value itself, as in
    // "NOLVA_SIM=" + quote(file).
    Result sweep(const std::vector<std::string>& args, const std::string& environment = "")
    {
        std::string line = environment + " " + quote(NOLVA_SWEEP);
        for (const std::string& a : args)
            line += " " + quote(a);
        return shell(line);
    }

    // The three merged tables of a results directory.
    std::string tables(const std::string& results)
    {
        // Tests compare this string between different results directories, so the three tables
        // must not depend on where they were written, on the engine or on the number of workers.
        // The separators keep a row that moved from the end of one table to the start of the next
        // from going unnoticed.
        return readFile(results + "/trace.tsv") + "\n--\n" + readFile(results + "/final.tsv") + "\n--\n" +
               readFile(results + "/systems.tsv");
    }

    // Fits only experiments whose single varied parameter is formantNoise, since each varied
    // parameter adds a column after the seed. It ends in a tab so that the measurement or category
    // header can be appended directly. Tests with other columns spell out their own header.
    static std::string prefixHeader() { return "experiment\trun_id\tseed\tformant_noise\t"; }
};

TEST_F(Sweep, MergesTidyTablesOfEveryRun)
{
    const Result r = sweep({path("small.toml"), "-o", path("a"), "-j", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("4 of 4 runs finished"), std::string::npos) << r.err;

    // The rows come back without the header line, which is why four runs give four rows and
    // final[0] is the first run. The size is asserted before any indexing, so a short table ends
    // the test here.
    const auto final = checkTidyTable(path("a/final.tsv"), prefixHeader() + measurementHeader() + "\tgames_asked");
    ASSERT_EQ(final.size(), 4u);
    // The grid is walked with the parameter value outside and the seed inside: p1 is formantNoise
    // 0.1 and p2 is 0.2, each with seeds 1 and 2. So final[3] is p2-s2, with noise 0.2 and seed 2.
    const std::vector<std::string> ids = {final[0][1], final[1][1], final[2][1], final[3][1]};
    EXPECT_EQ(ids, (std::vector<std::string>{"p1-s1", "p1-s2", "p2-s1", "p2-s2"}));
    EXPECT_EQ(final[0][3], "0.1");
    EXPECT_EQ(final[3][3], "0.2");
    EXPECT_EQ(final[3][2], "2");
    EXPECT_EQ(final[0][4], "300");  // games

    // Each of the four runs is measured after 100, 200 and 300 games, hence twelve rows. Unlike
    // the final table, the trace has no games_asked column.
    const auto trace = checkTidyTable(path("a/trace.tsv"), prefixHeader() + measurementHeader());
    EXPECT_EQ(trace.size(), 4u * 3u);
    const auto systems = checkTidyTable(path("a/systems.tsv"), prefixHeader() + categoryHeader());
    EXPECT_FALSE(systems.empty());
    // Every row names its experiment, so that tables of several join.
    for (const auto* table : {&final, &trace, &systems})
        for (const auto& row : *table)
            EXPECT_EQ(row[0], "small");

    // Each run is the runner with that seed and those settings.
    EXPECT_EQ(readFile(path("a/runs/p2-s1/script.txt")).find("set formantNoise 0.2\nset probCleanUp 0.2\n"),
              readFile(path("a/runs/p2-s1/script.txt")).find("set formantNoise"));
    // The record of the experiment names the version and every default.
    const std::string record = readFile(path("a/experiment.toml"));
    // Searching backwards from position 0 can only match at position 0, so this is a test for a
    // prefix: the version line has to be the very first line, followed at once by the defaults.
    EXPECT_EQ(record.rfind(std::string("# nolva-sweep ") + NOLVA_VERSION + "\n# defaults: stepSizeYoung = 0.03; ", 0),
              0u)
        << record;
    // Skips to the end of the line that holds the defaults and takes everything after it. The rest
    // must be the experiment file byte for byte, including its blank lines, so the record can
    // serve as an experiment file itself.
    EXPECT_EQ(record.substr(record.find('\n', record.find("# defaults:")) + 1), smallExperiment);

    // Every parameter each run ran with, one row per run.
    const auto parameters = readTable(path("a/parameters.tsv"));
    // Unlike checkTidyTable, readTable keeps the header as row 0, so four runs give five rows and
    // run number k of the table is parameters[k].
    ASSERT_EQ(parameters.size(), 5u);
    // Looks a column up by its header name, so the test does not depend on the order of the
    // parameters. A name that is not found yields the number of columns, one past the last valid
    // index, which the assertion below turns into a failure for prob_clean_up.
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(parameters[0].begin(), parameters[0].end(), name) -
                                        parameters[0].begin());
    };
    ASSERT_LT(column("prob_clean_up"), parameters[0].size());
    EXPECT_EQ(parameters[0][0], "experiment");
    // Row 3 is the third run, p2-s1. It shows the three sources of a value side by side:
    // formant_noise from the varied grid, prob_clean_up from the fixed settings, and
    // step_size_young from the defaults, which the experiment file never mentions.
    EXPECT_EQ(parameters[3][0], "small");
    EXPECT_EQ(parameters[3][1], "p2-s1");
    EXPECT_EQ(parameters[3][column("formant_noise")], "0.2");
    EXPECT_EQ(parameters[3][column("prob_clean_up")], "0.2");
    EXPECT_EQ(parameters[3][column("step_size_young")], "0.03");
    for (const auto& row : parameters)
        EXPECT_EQ(row.size(), parameters[0].size());
    // Tables carry the suffix .part while they are being written. None may be left once all runs
    // have finished, in the run directories or beside the merged tables.
    for (const auto& entry : fs::recursive_directory_iterator(path("a")))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();

    // Each run also leaves its agents, their vowels and the categories over
    // time, for dialects, spatial structure and the order vowels emerge in.
    const auto agents = checkTidyTable(path("a/runs/p2-s1/agents.tsv"), agentHeader());
    // final[2] is the same run, p2-s1, and its column 5, right after the games, is the number of
    // agents at the end. The agents table must have exactly one row for each of them.
    EXPECT_EQ(agents.size(), static_cast<std::size_t>(std::stoi(final[2][5])));
    const auto vowels = checkTidyTable(path("a/runs/p2-s1/vowels.tsv"), vowelHeader());
    EXPECT_FALSE(vowels.empty());
    const auto categories = checkTidyTable(path("a/runs/p2-s1/categories.tsv"), "games\t" + categoryHeader());
    ASSERT_FALSE(categories.empty());
    // The categories are recorded at the measuring points, so the first rows belong to game 100
    // and not to the untouched population at game 0, and the last ones to game 300.
    EXPECT_EQ(categories.front()[0], "100");
    EXPECT_EQ(categories.back()[0], "300");
}

TEST_F(Sweep, EnginesAndWorkerCountsGiveTheSameBytes)
{
    ASSERT_EQ(sweep({path("small.toml"), "-o", path("one"), "-j", "1"}).status, 0);
    const std::string expected = tables(path("one"));
    // With two workers the runs may finish in another order than they were started. Equal bytes
    // show that the merge follows the order of the grid and not the order of finishing.
    const Result two = sweep({path("small.toml"), "-o", path("two"), "-j", "2"});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(tables(path("two")), expected);

    // The shell's command -v gives a non-zero status when the program is not found. The skip
    // leaves the test at once, so it stands after the comparison of worker counts, which needs no
    // extra program and has been made by then.
    if (std::system("command -v parallel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed";
    const Result par = sweep({path("small.toml"), "-o", path("par"), "-j", "2", "--engine", "parallel"});
    ASSERT_EQ(par.status, 0) << par.err;
    EXPECT_EQ(tables(path("par")), expected);
    // Equal tables cannot tell which engine produced them; the job log shows that GNU parallel was
    // really the one at work.
    EXPECT_TRUE(fs::exists(path("par/parallel.joblog")));
}

TEST_F(Sweep, SlurmJobArrayGivesTheSameBytes)
{
    ASSERT_EQ(sweep({path("small.toml"), "-o", path("one"), "-j", "1"}).status, 0);
    // The line is built by hand because the wrapper has to stand before nolva-sweep, whereas
    // sweep() starts its line with the program itself.
    const std::string line = quote(WITH_SLURM) + " " + quote(NOLVA_SWEEP) + " " + quote(path("small.toml")) +
                             " -o " + quote(path("slurm")) + " --engine slurm --chunk 3";
    const Result r = shell(line);
    // The wrapper reports status 77 when it cannot offer a cluster. That must be asked before the
    // status is required to be 0, or a machine without Slurm would fail the test instead of
    // skipping it.
    if (r.status == 77)
        GTEST_SKIP() << "no private Slurm cluster: " << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("submitted job array"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(2 tasks)"), std::string::npos) << r.err;  // 4 runs in chunks of 3
    for (const char* run : {"p1-s1", "p1-s2", "p2-s1", "p2-s2"})  // the last ones too
        EXPECT_NE(r.err.find(std::string("run ") + run + " finished"), std::string::npos) << r.err;
    EXPECT_EQ(tables(path("slurm")), tables(path("one")));
}

TEST_F(Sweep, RerunningFinishesWhatIsMissing)
{
    ASSERT_EQ(sweep({path("small.toml"), "-o", path("a"), "-j", "2"}).status, 0);
    const std::string expected = tables(path("a"));
    // A run that was killed: no final table, a half-written trace.
    fs::remove(path("a/runs/p2-s1/final.tsv"));
    // The trace breaks off in the middle of its second row. If the rerun appended to this file or
    // merged it, the comparison with the tables saved above would fail.
    writeFile(path("a/runs/p2-s1/trace.tsv.part"), "games\tagents\n100\t2");
    // Taken before the second sweep, so that an unchanged time afterwards shows that the file of a
    // finished run was not written again.
    const auto before = fs::last_write_time(path("a/runs/p1-s1/final.tsv"));

    const Result again = sweep({path("small.toml"), "-o", path("a"), "-j", "2"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The count includes the three runs that were already there, so the one run made up now is
    // reported as the fourth of four.
    EXPECT_NE(again.err.find("run p2-s1 finished (4/4)"), std::string::npos) << again.err;
    EXPECT_EQ(again.err.find("run p1-s1"), std::string::npos) << again.err;
    EXPECT_EQ(fs::last_write_time(path("a/runs/p1-s1/final.tsv")), before);
    EXPECT_EQ(tables(path("a")), expected);

    // Runs that would do something else are refused in the same directory.
    std::string changed = smallExperiment;
    // (More games are the same runs made longer.)
    changed.replace(changed.find("games = 300"), 11, "games = 200");
    writeFile(path("other.toml"), changed);
    const Result other = sweep({path("other.toml"), "-o", path("a")});
    EXPECT_EQ(other.status, 1);
    // The message quotes the step line, the script's counterpart of the games setting, with the
    // value the directory's runs were made with first and the new one second. It is compared in
    // full, as it also has to tell the user the way out.
    EXPECT_EQ(other.err, "nolva-sweep: " + path("a") + ": its runs were made with another definition ('step 300' is "
                         "now 'step 200'); choose another directory with -o\n");
}

TEST_F(Sweep, FailedRunsAreReportedAndTheOthersGoOn)
{
    // A runner that fails for seed 2 and says why.
    writeFile(path("flaky-sim"), std::string("#!/bin/sh\n"
                                             "case \" $* \" in *\" --seed 2 \"*) echo 'out of luck' >&2; exit 3;; esac\n"
                                             "exec ") +
                                     quote(NOLVA_SIM) + " \"$@\"\n");
    // The file has to be executable, since the sweep starts it as a program in place of nolva-sim.
    fs::permissions(path("flaky-sim"), fs::perms::owner_all);
    // The variable NOLVA_SIM tells the sweep which runner to start. The script looks for " --seed
    // 2 " in its arguments, with blanks on both sides so that a seed such as 20 would not match,
    // and hands every other call on to the real runner.
    const Result r = sweep({path("small.toml"), "-o", path("a"), "-j", "2"}, "NOLVA_SIM=" + quote(path("flaky-sim")));
    EXPECT_EQ(r.status, 1);
    // The whole command is expected, so that a user can repeat the failed run by hand. The script
    // file is its sixth argument, after --quiet, --seed, 2, --log and the log file; the killing
    // runner in a later test relies on that position.
    EXPECT_NE(r.err.find("nolva-sweep: run p1-s2 failed (exit status 3)\n  command: " + path("flaky-sim") +
                         " --quiet --seed 2 --log " + path("a/runs/p1-s2/game.log") + " " +
                         path("a/runs/p1-s2/script.txt") + "\n  stderr: out of luck\n"),
              std::string::npos)
        << r.err;
    // Seed 2 fails at both values of formantNoise, which makes two of the four runs. The others
    // still finish and are merged, so the final table below has two rows.
    EXPECT_NE(r.err.find("2 of 4 runs finished, 2 failed"), std::string::npos) << r.err;
    EXPECT_EQ(checkTidyTable(path("a/final.tsv"), prefixHeader() + measurementHeader() + "\tgames_asked").size(), 2u);

    // Without the variable the normal runner is back. The failed runs are tried again without any
    // special option, and success has to remove the note of the earlier failure.
    const Result fixed = sweep({path("small.toml"), "-o", path("a"), "-j", "2"});
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_EQ(checkTidyTable(path("a/final.tsv"), prefixHeader() + measurementHeader() + "\tgames_asked").size(), 4u);
    EXPECT_FALSE(fs::exists(path("a/runs/p1-s2/failed.txt")));
}

TEST_F(Sweep, InterruptedSweepStopsCleanlyAndResumes)
{
    // Nothing is varied, so the grid has the single point p1 and the four runs are p1-s1 to p1-s4.
    writeFile(path("long.toml"), "games = 2000\nmeasure_every = 100\nseeds = 4\n");
    ASSERT_EQ(sweep({path("long.toml"), "-o", path("whole"), "-j", "2", "--quiet"}).status, 0);

    // A runner that, from the second run on, says it has started and waits
    // for the test: the sweep is stopped at a known moment, whatever the
    // machine's speed.
    writeFile(path("waiting-sim"), "#!/bin/sh\n"
                                   "case \" $* \" in *\" --seed 1 \"*) ;; *)\n"
                                   "  touch " + quote(path("second-started")) + "\n"
                                   "  while [ ! -e " + quote(path("release")) + " ]; do sleep 0.02; done;;\n"
                                   "esac\n"
                                   "exec " + quote(NOLVA_SIM) + " \"$@\"\n");
    fs::permissions(path("waiting-sim"), fs::perms::owner_all);
    const std::string out = path("cut");
    // The program is started directly and not through sweep(), which returns only when the command
    // has ended. The test needs the process id while the sweep is still running. One worker makes
    // sure that the first run is complete before the second starts.
    std::vector<std::string> words = {NOLVA_SWEEP, path("long.toml"), "-o", out, "-j", "1", "--quiet"};
    std::vector<char*> argv;
    // argv holds pointers into the strings of words, so words must neither change nor go away
    // before the process has been spawned. The list ends with a null pointer, as posix_spawn
    // requires; envp below is built in the same way.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // No shell reads this entry, so the path stands without quotes, unlike in the calls of
    // sweep().
    std::string simulator = "NOLVA_SIM=" + path("waiting-sim");
    std::vector<char*> envp = {simulator.data()};
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, NOLVA_SWEEP, nullptr, nullptr, argv.data(), envp.data()), 0);
    // The limit only keeps the test from waiting for ever if the second run never starts. Normally
    // the loop ends as soon as the runner has created its file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(path("second-started")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(path("second-started")));
    // At this moment seed 1 has finished and seed 2 is held in the waiting loop, so the
    // expectations below do not depend on timing.
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Written only after the sweep has ended: an earlier release could let the second run finish
    // and spoil the check that it has no final table. A runner still in its loop would end its
    // wait now.
    writeFile(path("release"), "");
    // The sweep has to handle the signal and exit by itself; a process killed by SIGINT would not
    // count as exited. The status 130 is the shell convention of 128 plus the signal number, here
    // 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(fs::exists(out + "/runs/p1-s1/final.tsv"));
    EXPECT_FALSE(fs::exists(out + "/runs/p1-s2/final.tsv"));
    // This experiment keeps no checkpoints, so a partial table would be of no use to a later sweep
    // and must be gone after the interruption.
    for (const auto& entry : fs::recursive_directory_iterator(out))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();

    const Result resumed = sweep({path("long.toml"), "-o", out, "-j", "2"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    // The run finished before the interruption must not be reported again. The blank after the
    // name keeps the search from matching a longer run name.
    EXPECT_EQ(resumed.err.find("run p1-s1 "), std::string::npos) << resumed.err;
    EXPECT_EQ(tables(out), tables(path("whole")));
}

TEST_F(Sweep, BadExperimentFilesAreRefusedBeforeAnythingRuns)
{
    const struct {
        const char* what;
        std::string text;
        std::string message;  // after "nolva-sweep: FILE"
    } cases[] = {
        {"unknown parameter", "games = 10\n[vary]\nspeed = [1, 2]\n",
         ":3: vary.speed: unknown parameter (see nolva-sim --help)"},
        {"value outside the dialog's range", "games = 10\n[vary]\nformantNoise = [0.1, 1.5]\n",
         ":3: vary.formantNoise: Please enter a number between 0 and 1."},
        {"range beyond the dialog's range", "games = 10\n[vary]\ndistanceImportance = { from = 8, to = 12, step = 2 }\n",
         ":3: vary.distanceImportance: Please enter a number between 0 and 10."},
        {"fixed value outside the range", "games = 10\n[fixed]\nnumberOfCycles = 0\n",
         ":3: fixed.numberOfCycles: Please enter an integer between 1 and 50000."},
        {"integer parameter with a fraction", "games = 10\n[fixed]\nnumberOfCycles = 1.5\n",
         ":3: fixed.numberOfCycles: Please enter an integer."},
        {"empty list", "games = 10\n[vary]\nlambda = []\n", ":3: vary.lambda: no values: the grid is empty"},
        {"empty range", "games = 10\n[vary]\nlambda = { from = 0.5, to = 0.1, step = 0.1 }\n",
         ":3: vary.lambda: no values: 'to' is below 'from'"},
        {"no seeds", "games = 10\nseeds = []\n", ":2: seeds: no seeds: the grid is empty"},
        {"value that is no number", "games = 10\n[vary]\nlambda = [\"high\"]\n", ":3: vary.lambda: expected a number"},
        {"parameter both varied and fixed", "games = 10\n[vary]\nlambda = [0.1]\n[fixed]\nlambda = 0.2\n",
         ":5: fixed.lambda: is also varied"},
        {"unknown key", "games = 10\ngamez = 3\n", ":2: gamez: unknown key"},
        {"no games", "seeds = 3\n", ": games: missing (the games of each run, or games_per_agent)"},
        {"zero games", "games = 0\n", ":1: games: expected a whole number from 1 to 2147483647"},
        {"measuring beyond the run", "games = 10\nmeasure_every = 11\n",
         ":2: measure_every: expected a whole number from 1 to 10"},
        {"start file missing", "games = 10\nstart = \"nowhere.nolva\"\n",
         ":2: start: " + dir + "/nowhere.nolva: No such file or directory"},
        {"tie to a parameter that is not varied",
         "games = 10\n[tie]\nchanceOfNewAgent = { times = 2, of = \"lambda\" }\n",
         ":3: tie.chanceOfNewAgent: 'lambda' is not a parameter of [vary]"},
        {"tie beyond the dialog's range",
         "games = 10\n[vary]\nchanceOfDying = [0.1, 0.6]\n[tie]\nchanceOfNewAgent = { times = 2, of = \"chanceOfDying\" }\n",
         ":5: tie.chanceOfNewAgent: Please enter a number between 0 and 1."},
        {"tie without a factor", "games = 10\n[vary]\nlambda = [0.1]\n[tie]\nchanceOfDying = { of = \"lambda\" }\n",
         ":5: tie.chanceOfDying: expected { times = NUMBER, of = \"PARAMETER\" }"},
        {"not TOML", "games = \n", ":1: "},
        {"checkpoints beyond the run", "games = 10\ncheckpoint_every = 11\n",
         ":2: checkpoint_every: expected a whole number from 1 to 10"},
        {"no start files", "games = 10\nstart = []\n", ":2: start: no files: the grid is empty"},
        {"a start file twice", "games = 10\nstart = [\"p.nolva\", \"./p.nolva\"]\n",
         ":2: start: " + dir + "/p.nolva is listed twice"},
        {"a varied start file missing", "games = 10\nstart = [\"p.nolva\", \"nowhere.nolva\"]\n",
         ":2: start: " + dir + "/nowhere.nolva: No such file or directory"},
        {"a start that is no path", "games = 10\nstart = [\"p.nolva\", 3]\n",
         ":2: start: expected the path of a vowel-system file or a checkpoint"},
        {"a start file with a backslash", "games = 10\nstart = [\"p.nolva\", \"back\\\\slash.nolva\"]\n",
         ":2: start: " + dir + "/back\\slash.nolva: a backslash cannot go into the tables unchanged; rename the file or its folder"},
        {"start among the parameters", "games = 10\n[vary]\nstart = [\"p.nolva\"]\n",
         ":3: vary.start: not a parameter; several start populations are start = [\"FILE\", ...] at the top"},
        {"tie to the start files",
         "games = 10\nstart = [\"p.nolva\"]\n[tie]\nlambda = { times = 2, of = \"start\" }\n",
         ":4: tie.lambda: 'start' is not a parameter of [vary]"},
    };
    // Several cases name p.nolva as a start file. It has to exist, so that those cases fail for
    // the reason they describe and not because this file is missing.
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " -e " + quote("save " + path("p.nolva"))).status, 0);
    // The file is called back\slash.nolva on disk. In the case above the backslash is doubled once
    // for C++ and once more for TOML, so the sweep reads this same name.
    fs::copy_file(path("p.nolva"), path("back\\slash.nolva"));
    for (const auto& c : cases) {
        writeFile(path("bad.toml"), c.text);
        const Result r = sweep({path("bad.toml"), "-o", path("never")});
        EXPECT_EQ(r.status, 1) << c.what;
        // Only the beginning of the message is compared. That lets the case "not TOML" ask for no
        // more than the file and the line, leaving the parser's own wording open.
        EXPECT_EQ(r.err.rfind("nolva-sweep: " + path("bad.toml") + c.message, 0), 0u) << c.what << ": " << r.err;
        // Exactly one line break means one message of one line: the first problem stops the sweep,
        // with no further errors after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        // The results directory must not even have been created, which shows that the file was
        // checked completely before any output was prepared.
        EXPECT_FALSE(fs::exists(path("never"))) << c.what;
    }

    const Result missing = sweep({path("missing.toml")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "nolva-sweep: " + path("missing.toml") + ": No such file or directory\n");
    const Result folder = sweep({dir});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "nolva-sweep: " + dir + ": Is a directory\n");
}

TEST_F(Sweep, DryRunListsTheRunsAndRunsNothing)
{
    const Result r = sweep({path("small.toml"), "-o", path("a"), "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("run_id\tseed\tformant_noise\tcommand\np1-s1\t1\t0.1\t", 0), 0u) << r.out;
    // One header line and four runs. The summary goes to standard error, so standard output is a
    // clean table that can be passed on to another program.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5);
    EXPECT_EQ(r.err, "nolva-sweep: 4 runs of 300 games, measured every 100; nothing run\n");
    EXPECT_FALSE(fs::exists(path("a")));
}

TEST_F(Sweep, UsageErrorsAndCollect)
{
    // Wrong usage gives status 2, while a bad experiment file gives 1. The pair a.toml and b.toml
    // does not exist, so status 2 for it also shows that the arguments are judged before any file
    // is opened.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--frobnicate"}, {path("small.toml"), "-j", "0"}, {path("small.toml"), "--engine", "cloud"},
             {path("small.toml"), "-o"}, {"a.toml", "b.toml"}}) {
        const Result r = sweep(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.err.rfind("nolva-sweep: ", 0), 0u) << r.err;
    }
    // The scratch directory exists and holds an experiment file, but no sweep has written results
    // into it.
    const Result notASweep = sweep({"collect", dir});
    EXPECT_EQ(notASweep.status, 1);
    EXPECT_NE(notASweep.err.find("not a sweep directory"), std::string::npos) << notASweep.err;

    // collect merges what has finished so far.
    ASSERT_EQ(sweep({path("small.toml"), "-o", path("a")}).status, 0);
    // A run counts as finished by its final.tsv, so removing that file is enough to make p1-s2
    // look as if it had not been run.
    fs::remove(path("a/runs/p1-s2/final.tsv"));
    const Result partial = sweep({"collect", path("a")});
    // The status is 1 because the sweep is incomplete, yet the tables are merged all the same:
    // final.tsv, which had four rows before, now has three.
    EXPECT_EQ(partial.status, 1);
    EXPECT_NE(partial.err.find("3 of 4 runs finished, 1 not run yet"), std::string::npos) << partial.err;
    EXPECT_EQ(checkTidyTable(path("a/final.tsv"), prefixHeader() + measurementHeader() + "\tgames_asked").size(), 3u);

}

TEST_F(Sweep, RunsCanStartFromASavedPopulation)
{
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " --log " + quote(path("log")) + " -e 'multiple 2000' -e " +
                    quote("save " + path("grown.nolva")))
                  .status,
              0);
    writeFile(path("grown.toml"), "games = 100\nmeasure_every = 50\nstart = \"grown.nolva\"\n");
    writeFile(path("fresh.toml"), "games = 100\nmeasure_every = 50\n");
    const Result grown = sweep({path("grown.toml"), "-o", path("grown")});
    ASSERT_EQ(grown.status, 0) << grown.err;
    // The control: the same games, measuring points and default seed, but a new population. Only
    // the start file can make the two results differ.
    ASSERT_EQ(sweep({path("fresh.toml"), "-o", path("fresh")}).status, 0);
    // The run opens the copy the sweep keeps of the file it read.
    const std::string kept = path("grown/start/" + sha256Sum(path("grown.nolva")) + "/grown.nolva");
    EXPECT_EQ(readFile(kept), readFile(path("grown.nolva")));
    // The first line break plus one is the start of the second line, so the script must open the
    // population there, directly after its first line.
    EXPECT_EQ(readFile(path("grown/runs/p1-s1/script.txt")).find("open " + kept + "\n"),
              readFile(path("grown/runs/p1-s1/script.txt")).find('\n') + 1);
    // Nothing is varied here, so no parameter column stands between the seed and the measurements.
    // That moves the games to column 3 and the vowels per agent to column 6.
    const std::string header = "experiment\trun_id\tseed\t" + measurementHeader() + "\tgames_asked";
    const auto fromFile = checkTidyTable(path("grown/final.tsv"), header);
    const auto fromNew = checkTidyTable(path("fresh/final.tsv"), header);
    ASSERT_EQ(fromFile.size(), 1u);
    ASSERT_EQ(fromNew.size(), 1u);
    EXPECT_EQ(fromFile[0][0], "grown");  // no name: the file's
    EXPECT_EQ(fromFile[0][3], "100");  // games since the file was opened
    EXPECT_GT(std::stod(fromFile[0][6]), std::stod(fromNew[0][6]));  // vowels per agent
}

// A run killed half-way goes on from its last checkpoint: what the sweep
// merges is what a sweep never stopped gives, byte for byte. The killing
// runner plays part of the run's script and then dies by SIGKILL, so the
// test knows where it stopped whatever the machine's speed.
TEST_F(Sweep, AKilledRunGoesOnFromItsCheckpoint)
{
    // The tie makes chanceOfNewAgent twice chanceOfDying: 0 at p1, and 0.008 with 0.004 at p2. A
    // tied parameter follows its partner and does not enlarge the grid, so with two seeds there
    // are four runs.
    writeFile(path("long.toml"), "games = 3000\nmeasure_every = 100\ncheckpoint_every = 1000\nseeds = 2\n"
                                 "[vary]\nchanceOfDying = [0, 0.004]\n[tie]\n"
                                 "chanceOfNewAgent = { times = 2, of = \"chanceOfDying\" }\n");
    ASSERT_EQ(sweep({path("long.toml"), "-o", path("whole"), "-j", "2", "--quiet"}).status, 0);

    // Seed 2 plays 2450 of its 3000 games: the checkpoint is at 2000, the
    // traces hold rows up to 2400.
    writeFile(path("killed-sim"), "#!/bin/sh\n"
                                  "case \" $* \" in *\" --seed 2 \"*)\n"
                                  "  sed -e 's/^step .*/step 2450/' -e '/^checkpoint-every off/,$d' \"$6\" > " +
                                      quote(path("cut-$$")) + "\n" +
                                      "  " + quote(NOLVA_SIM) + " \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" " +
                                      quote(path("cut-$$")) + "\n"
                                  "  kill -KILL $$;;\n"
                                  "esac\n"
                                  "exec " + quote(NOLVA_SIM) + " \"$@\"\n");
    // The sed command shortens the step line of the script, the runner's sixth argument, and drops
    // everything from "checkpoint-every off" on, so the run never reaches the part that completes
    // it. The shell then kills itself, and the sweep sees its runner die by a signal.
    fs::permissions(path("killed-sim"), fs::perms::owner_all);
    const std::string out = path("cut");
    const Result killed = sweep({path("long.toml"), "-o", out, "-j", "2"}, "NOLVA_SIM=" + quote(path("killed-sim")));
    EXPECT_EQ(killed.status, 1);
    EXPECT_NE(killed.err.find("run p1-s2 failed (killed by signal Killed)"), std::string::npos) << killed.err;
    EXPECT_TRUE(fs::exists(out + "/runs/p1-s2/checkpoint.nolvack"));
    // Here the partial trace has to stay, because the checkpoint at game 2000 is of use only
    // together with the rows written up to then. The rows for 2100 to 2400 lie beyond it and will
    // be played again, so resuming must not leave them in twice.
    EXPECT_TRUE(fs::exists(out + "/runs/p1-s2/trace.tsv.part"));
    EXPECT_FALSE(fs::exists(out + "/runs/p1-s1/checkpoint.nolvack"));  // kept only while a run runs

    const Result again = sweep({path("long.toml"), "-o", out, "-j", "2"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The two are p1-s2 and p2-s2; both runs with seed 1 had finished.
    EXPECT_NE(again.err.find("2 run(s) go on from their checkpoints"), std::string::npos) << again.err;
    EXPECT_EQ(tables(out), tables(path("whole")));
    // The merged tables do not cover the agents, the vowels or the saved population, so these
    // files of the resumed runs are compared one by one with those of the sweep that was never
    // stopped.
    for (const char* run : {"p1-s2", "p2-s2"})
        for (const char* table : {"trace.tsv", "categories.tsv", "agents.tsv", "vowels.tsv", "population.nolva"})
            EXPECT_EQ(readFile(out + "/runs/" + run + "/" + table), readFile(path("whole/runs/") + run + "/" + table))
                << run << "/" << table;
    // Searches the whole file name and not just the extension, so a checkpoint with a further
    // suffix would be found too.
    for (const auto& entry : fs::recursive_directory_iterator(out))
        EXPECT_EQ(entry.path().filename().string().find("checkpoint.nolvack"), std::string::npos) << entry.path();

    // Keeping checkpoints changes no result: the same directory takes the
    // experiment without them, or with others.
    std::string text = readFile(path("long.toml"));
    // Cuts out exactly the setting and its line break, 24 characters, and leaves the rest of the
    // file as it was.
    text.replace(text.find("checkpoint_every = 1000\n"), 24, "");
    writeFile(path("plain.toml"), text);
    const Result plain = sweep({path("plain.toml"), "-o", out});
    EXPECT_EQ(plain.status, 0) << plain.err;
}

// The start population varied: a vowel-system file and a checkpoint that
// has played 2000 games, in folders whose names a shell would act on.
TEST_F(Sweep, TheStartPopulationCanBeVaried)
{
    fs::create_directories(path("pops/it's $(touch pwned)"));
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " -e " + quote("save " + path("pops/new one.nolva"))).status, 0);
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " -e 'multiple 2000' -e " +
                    quote("checkpoint " + path("pops/it's $(touch pwned)/grown.nolvack")))
                  .status,
              0);
    // Two start populations times two noises give four points with one seed each. The start is the
    // outer loop: p1 and p2 use the new population, p3 and p4 the grown one, with noise 0.1 before
    // 0.15.
    writeFile(path("starts.toml"), "games = 200\nmeasure_every = 100\n"
                                   "start = [\"pops/new one.nolva\", \"pops/it's $(touch pwned)/grown.nolvack\"]\n"
                                   "[vary]\nformantNoise = [0.1, 0.15]\n");
    const Result r = sweep({path("starts.toml"), "-o", path("results")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("fewer than"), std::string::npos) << r.err;
    // This file would appear if a shell had carried out the folder's name instead of taking it as
    // text.
    EXPECT_FALSE(fs::exists(path("pwned")));

    const auto runs = readTable(path("results/runs.tsv"));
    ASSERT_EQ(runs.size(), 5u);
    const std::string grownDigest = sha256Sum(path("pops/it's $(touch pwned)/grown.nolvack"));
    // The digest is kept in runs.tsv only; the merged tables carry the path of the start file but
    // no start_sha256 column, as the header expected below shows.
    EXPECT_EQ(joinColumns(runs[0]), "run_id\tseed\tstart\tformant_noise\tstart_sha256");
    EXPECT_EQ(joinColumns(runs[1]),
              "p1-s1\t1\t" + path("pops/new one.nolva") + "\t0.1\t" + sha256Sum(path("pops/new one.nolva")));
    EXPECT_EQ(joinColumns(runs[4]),
              "p4-s1\t1\t" + path("pops/it's $(touch pwned)/grown.nolvack") + "\t0.15\t" + grownDigest);
    const auto final = checkTidyTable(path("results/final.tsv"), "experiment\trun_id\tseed\tstart\tformant_noise\t" +
                                                                 measurementHeader() + "\tgames_asked");
    ASSERT_EQ(final.size(), 4u);
    for (const auto& row : final) {
        // The start path is in column 3 and, because of this extra column, the games are in column
        // 5. The word "grown" occurs only in the path of the checkpoint.
        const bool grown = row[3].find("grown") != std::string::npos;
        EXPECT_EQ(row[5], grown ? "2200" : "200") << row[1];  // games, counted on from the checkpoint's
        EXPECT_EQ(row.back(), row[5]) << row[1];
    }
    // Each run opened the kept copy of its own file and then set its own noise.
    const std::string script = readFile(path("results/runs/p3-s1/script.txt"));
    EXPECT_NE(script.find("\nstart-from " + path("results/start/" + grownDigest + "/grown.nolvack") +
                          "\nset formantNoise 0.1\n"),
              std::string::npos)
        << script;
}

// A checkpoint brings its own random generator; a sweep's runs take the
// population and the game state from it but go on from their own seeds, so
// each seed is a run of its own.
TEST_F(Sweep, EachSeedIsARunOfItsOwnFromACheckpoint)
{
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " -e 'multiple 2000' -e " + quote("checkpoint " + path("grown.nolvack"))).status, 0);
    writeFile(path("grown.toml"), "games = 300\nmeasure_every = 100\nseeds = 2\nstart = \"grown.nolvack\"\n");
    const Result r = sweep({path("grown.toml"), "-o", path("results")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string one = readFile(path("results/runs/p1-s1/population.nolva"));
    const std::string two = readFile(path("results/runs/p1-s2/population.nolva"));
    EXPECT_NE(one, two);
    // Repeats the second run by hand, in one piece of 300 games and without measuring. Equal bytes
    // show that the sweep's measurements every 100 games do not disturb the game, and that the
    // seed given on the command line decides its course.
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " --seed 2 -e " + quote("start-from " + path("grown.nolvack")) +
                    " -e 'step 300' -e " + quote("save " + path("by-hand.nolva")))
                  .status,
              0);
    EXPECT_EQ(readFile(path("by-hand.nolva")), two);
    // open, unlike start-from, continues the checkpoint's own generator.
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " --seed 2 -e " + quote("open " + path("grown.nolvack")) +
                    " -e 'step 300' -e " + quote("save " + path("continued.nolva")))
                  .status,
              0);
    EXPECT_NE(readFile(path("continued.nolva")), two);
}

#ifdef NOLVA_PLOT
TEST_F(Sweep, TheExperimentColumnHoldsHostileNamesAsText)
{
    // The name is given, or the file's base name: blanks, quotes and $(...)
    // are kept as they are and run nothing.
    const struct {
        const char* file;
        std::string text;
        // The name as it should stand in the table, after TOML has undone its escapes. For the
        // second case it is the file name without .toml.
        std::string expected;
    } cases[] = {
        {"named.toml", "name = \"a b 'c' \\\"d\\\" $(touch pwned)\"\ngames = 20\nmeasure_every = 10\n",
         "a b 'c' \"d\" $(touch pwned)"},
        {"$(touch pwned2) 'x' y.toml", "games = 20\nmeasure_every = 10\n", "$(touch pwned2) 'x' y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(path(c.file), c.text);
        // The results directory takes over the file's name, so blanks, quotes and $(...) also
        // occur in every path the sweep writes to.
        const std::string results = path(std::string("out ") + c.file);
        const Result r = sweep({path(c.file), "-o", results});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* table : {"final.tsv", "trace.tsv", "systems.tsv", "parameters.tsv", "typology.tsv"}) {
            const auto rows = readTable(results + "/" + table);
            // Without at least one row after the header, the loop below would check nothing and
            // the test would pass on an empty table.
            ASSERT_GE(rows.size(), 2u) << table;
            EXPECT_EQ(rows[0][0], "experiment") << table;
            for (std::size_t k = 1; k < rows.size(); ++k)
                EXPECT_EQ(rows[k][0], c.expected) << table;
        }
    }
    EXPECT_FALSE(fs::exists(path("pwned")));
    EXPECT_FALSE(fs::exists(path("pwned2")));
}

TEST_F(Sweep, PlotsArePicturesOfTheResults)
{
    ASSERT_EQ(sweep({path("small.toml"), "-o", path("a"), "--quiet"}).status, 0);
    // Naming a run adds the picture of its vowels, vowels_p2-s2, to those drawn from the merged
    // tables.
    const Result r = sweep({"plot", path("a"), "p2-s2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> names = {"system_size_formant_noise", "success_over_games", "vowels_over_games",
                                            "vowels_p2-s2"};
    // The command prints the path of each picture it made, the SVG before the PNG of the same
    // name, in the order of names.
    std::string expected;
    for (const std::string& name : names)
        expected += path("a/plots/" + name + ".svg") + "\n" + path("a/plots/" + name + ".png") + "\n";
    // The pictures beside the world's languages follow (SweepTypologyTest).
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    for (const std::string& name : names) {
        const std::string png = readFile(path("a/plots/" + name + ".png"));
        // A PNG starts with 8 bytes of signature, then 4 of length and 4 of chunk type; the width
        // follows at byte 16 and the height at byte 20. The last byte read is number 23, so the
        // file must have at least 24.
        ASSERT_GT(png.size(), 24u) << name;
        EXPECT_EQ(png.substr(1, 3), "PNG") << name;
        // Width and height from the header: 960 x 600.
        const auto be32 = [&](std::size_t at) {
            // PNG stores numbers with the high byte first. The casts are needed where char is
            // signed: 960 is 0x03C0, and its byte 0xC0 would otherwise become -64 and fill the
            // upper bits with ones.
            return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
                   (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
        };
        EXPECT_EQ(be32(16), 960) << name;
        EXPECT_EQ(be32(20), 600) << name;
        EXPECT_NE(readFile(path("a/plots/" + name + ".svg")).find("<svg"), std::string::npos) << name;
    }
    // The labels are stored in the SVG as text, so the axes of the vowel picture can be checked by
    // a plain search.
    const std::string vowels = readFile(path("a/plots/vowels_p2-s2.svg"));
    EXPECT_NE(vowels.find("F2' (Bark)"), std::string::npos);
    EXPECT_NE(vowels.find("F1 (Bark)"), std::string::npos);

    // The message begins with nolva-plot although nolva-sweep was called: the drawing is that
    // program's work, and its error and status reach the user unchanged.
    const Result unknown = sweep({"plot", path("a"), "p9-s9"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "nolva-plot: " + path("a") + ": no finished run 'p9-s9'\n");
}
#endif

}  // namespace
