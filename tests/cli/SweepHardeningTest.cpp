// nolva-sweep attacked as a hostile user would: names and paths that try to
// become commands, a second sweep in the same directory, signals at every
// moment, inputs that are not what they seem. Runners that wait for the
// test's word (a release file) make every moment deterministic.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "document/MeasureTable.h"

#include "CliTestSupport.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The program under test; NOLVA_TEST_SWEEP runs these tests against another
// build (to show that they fail there).
std::string sweepProgram()
{
    // An empty NOLVA_TEST_SWEEP counts as unset, so the program path fixed at build time is used
    // then.
    const char* other = std::getenv("NOLVA_TEST_SWEEP");
    return other && *other ? other : NOLVA_SWEEP;
}

// One parameter point with seeds 1 and 2 gives the runs p1-s1 and p1-s2. With 300 games measured
// every 100, each run has three trace rows, which is where the count 2 * 3 in a later test comes
// from. The file names its experiment itself, so the tables do not depend on what the file is
// called.
const char* const twoRuns = "name = \"two\"\n"
                            "games = 300\n"
                            "measure_every = 100\n"
                            "seeds = 2\n";

// Polls every 10 ms and looks at the clock only after the condition has failed, so the condition
// is tried at least once even with a tiny limit. It is not called again once it has held, which
// matters for conditions with a side effect, such as the waitpid in exitOf. Returns false when the
// limit passes; the caller has to check that.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Signal 0 delivers nothing and only asks whether the process can be signalled. The test for pid >
// 0 keeps out the -1 that startedRunner returns on a timeout, because kill treats zero and
// negative numbers as groups of processes. A child that has ended but has not been waited for
// still counts as alive.
bool alive(pid_t pid)
{
    return pid > 0 && kill(pid, 0) == 0;
}

// Base of the sweep tests: it offers a foreground call (sweep), a background start (launch with
// exitOf) and a way to meet a runner while it is at work (startedRunner). Processes that a test
// learns of go into launched, which TearDown empties of survivors.
class SweepHardening : public ScratchDirectoryTest {
protected:
    // The runner script puts blanks around its arguments so that the sed pattern finds the seed
    // even in last place: "--seed 2" leads to the file started.2. Its last step is exec, which
    // keeps the process id, so the pid written at the start still names the process once nolva-sim
    // has taken over.
    void SetUp() override
    {
        ScratchDirectoryTest::SetUp();
        writeFile(path("two.toml"), twoRuns);
        // A runner that says it started (its pid, by seed), waits for the
        // test's release file, then is the real nolva-sim.
        writeFile(path("waiting-sim"), "#!/bin/sh\n"
                                       "seed=$(echo \" $* \" | sed 's/.* --seed \\([0-9]*\\) .*/\\1/')\n"
                                       "echo $$ > " + quote(path("started.")) + "$seed\n"
                                       "while [ ! -e " + quote(path("release")) + " ]; do sleep 0.02; done\n"
                                       "exec " + quote(NOLVA_SIM) + " \"$@\"\n");
        // The sweep is given this file as the program to run through NOLVA_SIM, so it needs the
        // execute bit, which a plainly written file lacks.
        fs::permissions(path("waiting-sim"), fs::perms::owner_all);
    }

    // The release file comes first, so that waiting runners can leave their loop; what still lives
    // is then killed. The base class tears down last because the pid files in the scratch
    // directory are read here.
    void TearDown() override
    {
        // Nothing this test started may outlive it.
        writeFile(path("release"), "");
        // launched mixes sweeps, which are children of this process, with runners, which are
        // children of a sweep or of its engine. waitpid collects the former after the kill; for
        // the latter it fails at once, so the loop does not block on them.
        for (pid_t pid : launched)
            if (alive(pid)) {
                kill(pid, SIGKILL);
                int status = 0;
                waitpid(pid, &status, 0);
            }
        // Finds runners whose pid no test asked for through startedRunner. Four seeds are the most
        // that a test with a waiting runner uses (four.toml).
        for (const char* seed : {"1", "2", "3", "4"}) {
            const std::string file = path(std::string("started.") + seed);
            if (fs::exists(file))
                kill(std::atoi(readFile(file).c_str()), SIGKILL);
        }
        ScratchDirectoryTest::TearDown();
    }

    // Runs the sweep to its end through the shell. Each argument is quoted here, but environment
    // is pasted in as it is, so a caller has to quote the values in it, as in NOLVA_SIM='...'. A
    // sweep that hangs is ended by timeout after 120 seconds with status 124, which no test
    // expects.
    Result sweep(const std::vector<std::string>& args, const std::string& environment = "")
    {
        std::string line = environment + " timeout 120 " + quote(sweepProgram());
        for (const std::string& a : args)
            line += " " + quote(a);
        return shell(line);
    }

    // Starts the sweep in the background, its error output in errFile.
    pid_t launch(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 const std::string& errFile)
    {
        // The program is called directly and not through a shell, so the pid returned is that of
        // the sweep itself. The tests rely on this when they send it signals and when they look
        // for its number in an error message.
        std::vector<std::string> words = {sweepProgram()};
        words.insert(words.end(), args.begin(), args.end());
        // argv will point into the strings of words, so words must be complete before the first
        // pointer is taken: a later insert could move the strings. The same holds for env and envp
        // below.
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        // posix_spawn finds the end of the arguments, and of the environment below, by a null
        // pointer.
        argv.push_back(nullptr);
        // The test's variables go in front of the inherited ones. A lookup that stops at the first
        // match, as getenv in glibc does, then sees the test's PATH or NOLVA_SIM even if the
        // surrounding environment has one too.
        std::vector<std::string> env = environment;
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // The sweep reads nothing and its standard output is dropped; only its error output is
        // kept. The file is truncated at each start, so a test that reuses a name, as the signal
        // cases do with sweep.err, reads the messages of the latest sweep alone.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        // No attributes are given, so the child stays in the process group of the test. A later
        // kill on its pid reaches that one process, unlike Ctrl-C at a terminal, which reaches the
        // whole foreground group. Runners that stop afterwards therefore did so because the sweep,
        // or its end, made them.
        const int failure = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(failure, 0);
        launched.push_back(pid);
        return pid;
    }

    // The exit status of a launched sweep, or -1 when it did not end in time.
    static int exitOf(pid_t pid, std::chrono::milliseconds limit = 30s)
    {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs and its pid once it has ended. That
        // success also collects the child, so exitOf can report an exit once per pid; asking again
        // would wait out the limit and give -1. After a timeout nothing has been collected, and a
        // later call can still get the status.
        const bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!ended)
            return -1;
        // Follows the shell's convention for death by a signal: SIGKILL is 9, so such a sweep
        // gives 128 + 9 = 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Waits until the pid file of this seed has content and not just until it exists, because the
    // shell creates the file for the redirection before echo writes to it. Returns -1 if no runner
    // reports in time, so callers assert a result above 0 before they use it. A pid file left by
    // an earlier sweep is taken at its word and must be removed first.
    pid_t startedRunner(const std::string& seed)
    {
        const std::string file = path("started." + seed);
        if (!waitFor([&] { return fs::exists(file) && !readFile(file).empty(); }))
            return -1;
        const pid_t pid = std::atoi(readFile(file).c_str());
        launched.push_back(pid);
        return pid;
    }

    // Joins the three result tables into one text for comparing whole sweeps. The separators make
    // a line that moved from the end of one table to the start of the next show up as a
    // difference.
    std::string tables(const std::string& results)
    {
        return readFile(results + "/trace.tsv") + "\n--\n" + readFile(results + "/final.tsv") + "\n--\n" +
               readFile(results + "/systems.tsv");
    }

    // Lists files that look like unfinished writes anywhere under the results: names that end in
    // .part or begin with .nolva-. Tests compare the list with an empty one, so a failure prints
    // the paths themselves. The directory has to exist, since the iterator throws otherwise.
    std::vector<std::string> leftovers(const std::string& results)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(results)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".part" || name.rfind(".nolva-", 0) == 0)
                found.push_back(entry.path().string());
        }
        return found;
    }

    // Sweeps from launch and runners from startedRunner, in the order they became known. Entries
    // stay after a process has ended; TearDown asks alive() before it acts on one.
    std::vector<pid_t> launched;
};

// ---------------------------------------------------------------------------
// Names and paths that try to become commands

TEST_F(SweepHardening, NamesAndPathsWithControlCharactersAreRefusedBeforeAnythingRuns)
{
    // The file that a "dump" line would write if text from a name got into a run's script as a
    // command of its own. Each case checks that it has not appeared.
    const std::string target = path("written-by-injection");
    writeFile(path("pop\ndump " + target), "");
    const struct {
        const char* what;
        std::string text;
        std::string message;  // after "nolva-sweep: FILE"
    } cases[] = {
        {"line break in the name", "name = \"x\\ndump " + target + "\"\ngames = 10\n",
         ":1: name: contains a line break; only plain text is allowed"},
        {"carriage return in the name", "name = \"x\\rdump " + target + "\"\ngames = 10\n",
         ":1: name: contains a carriage return; only plain text is allowed"},
        {"escape sequence in the name", "name = \"x\\u001b[2J\"\ngames = 10\n",
         ":1: name: contains a control character; only plain text is allowed"},
        {"line break in start", "games = 10\nstart = \"pop\\ndump " + target + "\"\n",
         ":2: start: " + dir + "/pop\\ndump " + target + ": contains a line break; only plain text is allowed in a path"},
    };
    // Besides the exact message, each case checks that the results directory was not made, so the
    // refusal came before anything was written there.
    for (const auto& c : cases) {
        writeFile(path("bad.toml"), c.text);
        const Result r = sweep({path("bad.toml"), "-o", path("never")});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, "nolva-sweep: " + path("bad.toml") + c.message + "\n") << c.what;
        EXPECT_FALSE(fs::exists(path("never"))) << c.what;
        EXPECT_FALSE(fs::exists(target)) << c.what;
    }
    // Here the shell's quoting hands the program a real line break in the -o argument. The
    // expected message spells it as a backslash and an n.
    const Result newline = sweep({path("two.toml"), "-o", path("a\nb")});
    EXPECT_EQ(newline.status, 1);
    EXPECT_EQ(newline.err, "nolva-sweep: results directory " + path("a") +
                               "\\nb: contains a line break; only plain text is allowed in a path\n");
    EXPECT_FALSE(fs::exists(path("a\nb")));

    // The experiment column holds the file's name when the file names none:
    // it must be text a table's reader can decode.
    writeFile(path("latin1 \xe9t\xe9.toml"), "games = 10\n");
    // The byte 0xe9 followed by a plain letter or a dot is not valid UTF-8. The file sets no name
    // of its own, so its file name would have to go into the experiment column, and the sweep
    // refuses. The path in the message keeps its raw bytes.
    const Result latin1 = sweep({path("latin1 \xe9t\xe9.toml"), "-o", path("never")});
    EXPECT_EQ(latin1.status, 1);
    EXPECT_EQ(latin1.err, "nolva-sweep: " + path("latin1 \xe9t\xe9.toml") +
                              ": name: the file's name is not UTF-8 text, which the tables must be; give the "
                              "experiment a name = \"...\"\n");
    EXPECT_FALSE(fs::exists(path("never")));
}

// Each engine must give the same tables as a plain sweep, although the folder, the experiment file
// and the results directory have names that a shell, a job pattern or an option parser would read
// differently. The touch commands in the names act as probes: if a layer evaluates one, a file
// pwned, pwned2 or pwned3 appears.
TEST_F(SweepHardening, HostileNamesWorkWithEveryEngine)
{
    // The reference is made with one job under a simple name. Comparing whole tables works because
    // the experiment is called "two" in the file, whatever the file's own name is.
    ASSERT_EQ(sweep({path("two.toml"), "-o", path("plain"), "-j", "1"}).status, 0);
    const std::string expected = tables(path("plain"));
    // Blanks, quotes, $(...), backticks, ';', '%' patterns, a backslash and a
    // leading dash, in the results directory and the experiment file's name.
    const std::string hostile = "-a b'c\"$(touch pwned)`touch pwned2`;x%A_%a%%\\y";
    fs::create_directory(path(hostile));
    const std::string experiment = "-e $(touch pwned3) 'q'.toml";
    writeFile(path(hostile + "/" + experiment), twoRuns);
    const std::string withSlurm = quote(WITH_SLURM);
    // The local engine needs nothing more, GNU parallel has to be installed, and Slurm is reached
    // through a wrapper command placed in front of the call. Whether Slurm can be used is known
    // only when the wrapper has run.
    const struct {
        const char* engine;
        bool available;
        std::string wrapper;
    } engines[] = {
        {"local", true, ""},
        {"parallel", std::system("command -v parallel >/dev/null 2>&1") == 0, ""},
        {"slurm", true, withSlurm},
    };
    for (const auto& e : engines) {
        if (!e.available) {
            std::printf("engine %s skipped: not installed\n", e.engine);
            continue;
        }
        // A leading dash, a blank and %j, which Slurm replaces by a job number in its file name
        // patterns. The engine's name keeps the three results directories apart.
        const std::string out = std::string("-out ") + e.engine + " %j";
        // The call is made from inside the oddly named folder with relative names, so their
        // leading dashes reach the program. The word after -o is taken as its value, and -- ends
        // the options, so "-e ..." is read as the experiment file.
        const Result r = shell("cd " + quote(path(hostile)) + " && " + e.wrapper + " timeout 300 " +
                               quote(sweepProgram()) + " -j 2 --engine " + e.engine + " -o " + quote(out) + " -- " +
                               quote(experiment));
        // Status 77 is taken to mean that this engine cannot be tested here; the case is reported
        // as skipped and the loop goes on.
        if (r.status == 77) {
            std::printf("engine %s skipped: %s\n", e.engine, r.err.c_str());
            continue;
        }
        EXPECT_EQ(r.status, 0) << e.engine << ": " << r.err;
        EXPECT_NE(r.err.find("2 of 2 runs finished"), std::string::npos) << e.engine << ": " << r.err;
        EXPECT_EQ(tables(path(hostile + "/" + out)), expected) << e.engine;
        // A touch would write into the working directory of the shell that ran it, so the markers
        // are looked for both in the scratch directory and in the folder the sweep was started
        // from.
        for (const char* marker : {"pwned", "pwned2", "pwned3"}) {
            EXPECT_FALSE(fs::exists(path(marker))) << e.engine << " ran " << marker;
            EXPECT_FALSE(fs::exists(path(hostile + "/" + marker))) << e.engine << " ran " << marker;
        }
    }
}

// ---------------------------------------------------------------------------
// Two sweeps, one directory

TEST_F(SweepHardening, ASecondSweepInTheSameDirectoryIsRefused)
{
    // With -j 2 both runs are under way and held by the missing release file. Once both have
    // reported, the first sweep is certain to be at work in the directory while the second one
    // tries.
    const pid_t first = launch({path("two.toml"), "-o", path("a"), "-j", "2"}, {"NOLVA_SIM=" + path("waiting-sim")},
                               path("first.err"));
    ASSERT_GT(startedRunner("1"), 0);
    ASSERT_GT(startedRunner("2"), 0);
    const Result second = sweep({path("two.toml"), "-o", path("a"), "-j", "2"});
    EXPECT_EQ(second.status, 1);
    // The message must name the pid that launch returned, so the whole text can be compared.
    EXPECT_EQ(second.err, "nolva-sweep: " + path("a") + ": another nolva-sweep is working in this directory (process " +
                              std::to_string(first) + "); wait for it to end, or choose another directory with -o\n");

    writeFile(path("release"), "");
    EXPECT_EQ(exitOf(first), 0) << readFile(path("first.err"));
    // The refused attempt must not have disturbed the first sweep: its trace has both runs with
    // three measurements each.
    EXPECT_EQ(checkTidyTable(path("a/trace.tsv"), "experiment\trun_id\tseed\t" + measurementHeader()).size(), 2u * 3u);
}

TEST_F(SweepHardening, RerunsTidyWhatEarlierAttemptsLeftAndTouchNothingFinished)
{
    ASSERT_EQ(sweep({path("two.toml"), "-o", path("a")}).status, 0);
    // A finished run with the record of an earlier failure, and an unfinished
    // one with a temporary file of a save that was cut short.
    writeFile(path("a/runs/p1-s1/failed.txt"), "exit status 3\ncommand\n");
    // Without its final.tsv the run counts as unfinished and is played again. The file written
    // next carries the .nolva- prefix that leftovers looks for.
    fs::remove(path("a/runs/p1-s2/final.tsv"));
    writeFile(path("a/runs/p1-s2/.nolva-Ab3dE9"), "half a population");
    struct stat before {};
    ASSERT_EQ(stat(path("a/runs/p1-s1/script.txt").c_str(), &before), 0);

    const Result again = sweep({path("two.toml"), "-o", path("a")});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("failed"), std::string::npos) << again.err;
    EXPECT_FALSE(fs::exists(path("a/runs/p1-s1/failed.txt")));
    EXPECT_EQ(leftovers(path("a")), std::vector<std::string>{});
    // The finished run's script was not written again.
    struct stat after {};
    ASSERT_EQ(stat(path("a/runs/p1-s1/script.txt").c_str(), &after), 0);
    // Two signs together: a file replaced by a rename has a new inode, and one rewritten in place
    // has a new modification time.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// ---------------------------------------------------------------------------
// Signals and failures

TEST_F(SweepHardening, StoppedSweepsStopTheirRunsWithEveryEngine)
{
    const bool haveParallel = std::system("command -v parallel >/dev/null 2>&1") == 0;
    // The sweep handles both SIGINT and SIGTERM by stopping its runs and exits with 130 for
    // either. SIGKILL cannot be handled, so there the status is the one exitOf builds, 137. The
    // runners have to end in that case as well.
    const struct {
        const char* what;
        const char* engine;
        int signal;
        int status;  // of the sweep
    } cases[] = {
        {"Ctrl-C, local", "local", SIGINT, 130},
        {"SIGTERM, local", "local", SIGTERM, 130},
        {"SIGKILL, local", "local", SIGKILL, 128 + SIGKILL},
        {"Ctrl-C, GNU parallel", "parallel", SIGINT, 130},
        {"SIGTERM, GNU parallel", "parallel", SIGTERM, 130},
        {"SIGKILL, GNU parallel", "parallel", SIGKILL, 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        if (std::string(c.engine) == "parallel" && !haveParallel) {
            std::printf("%s skipped: GNU parallel is not installed\n", c.what);
            continue;
        }
        // The pid files of the previous case must go, or startedRunner would return at once with
        // the pids of runners that are already dead.
        for (const char* seed : {"1", "2"})
            fs::remove(path(std::string("started.") + seed));
        // One results directory for each engine and signal, such as out-local2 for SIGINT, so no
        // case meets what another one left there.
        const std::string out = path(std::string("out-") + c.engine + std::to_string(c.signal));
        const pid_t sweepPid = launch({path("two.toml"), "-o", out, "-j", "2", "--engine", c.engine},
                                      {"NOLVA_SIM=" + path("waiting-sim")}, path("sweep.err"));
        const pid_t one = startedRunner("1");
        const pid_t two = startedRunner("2");
        ASSERT_GT(one, 0) << c.what;
        ASSERT_GT(two, 0) << c.what;
        kill(sweepPid, c.signal);
        EXPECT_EQ(exitOf(sweepPid), c.status) << c.what << ": " << readFile(path("sweep.err"));
        // The release file is never written in this test, so a runner that is gone was stopped and
        // did not finish its work by itself. Ten seconds allow for the stop to pass through GNU
        // parallel.
        EXPECT_TRUE(waitFor([&] { return !alive(one) && !alive(two); }, 10s)) << c.what << ": runners left going";
        // A sweep ended by SIGKILL has no chance to print a summary or to remove temporary files,
        // so these two checks are for the signals it can handle.
        if (c.signal != SIGKILL) {
            EXPECT_NE(readFile(path("sweep.err")).find("interrupted: 0 of 2 runs finished"), std::string::npos)
                << c.what << ": " << readFile(path("sweep.err"));
            EXPECT_EQ(leftovers(out), std::vector<std::string>{}) << c.what;
        }
        // Ends runners that a failed check found alive, so that they do not run on beside the next
        // case.
        kill(one, SIGKILL);
        kill(two, SIGKILL);
    }
}

TEST_F(SweepHardening, ARunnerThatIgnoresStopIsKilledAtASecondCtrlCOrAfterTheTimeout)
{
    // The empty trap makes the script ignore SIGTERM and SIGINT, and its loop does not look at the
    // release file, so SIGKILL is what ends it. It writes started.1 whatever its arguments are.
    writeFile(path("stubborn-sim"), "#!/bin/sh\ntrap '' TERM INT\necho $$ > " + quote(path("started.1")) +
                                        "\nwhile :; do sleep 0.02; done\n");
    fs::permissions(path("stubborn-sim"), fs::perms::owner_all);
    writeFile(path("one.toml"), "games = 10\n");
    const std::vector<std::string> env = {"NOLVA_SIM=" + path("stubborn-sim")};

    pid_t sweepPid = launch({path("one.toml"), "-o", path("a")}, env, path("a.err"));
    pid_t runner = startedRunner("1");
    ASSERT_GT(runner, 0);
    kill(sweepPid, SIGINT);
    // Here the -1 is the wanted answer: after one Ctrl-C the sweep must still be waiting 300 ms
    // later. As nothing was collected, exitOf can be asked again after the second signal.
    EXPECT_EQ(exitOf(sweepPid, 300ms), -1) << "the sweep should wait a while for its run";
    kill(sweepPid, SIGINT);
    EXPECT_EQ(exitOf(sweepPid, 10s), 130) << readFile(path("a.err"));
    EXPECT_TRUE(waitFor([&] { return !alive(runner); }, 5s));

    // Otherwise the second half would pick up the pid of the runner killed in the first half.
    fs::remove(path("started.1"));
    // With --kill-after 1 a single SIGTERM is enough: the sweep must kill the runner by itself and
    // be gone within the ten seconds allowed below, with the same status 130.
    sweepPid = launch({path("one.toml"), "-o", path("b"), "--kill-after", "1"}, env, path("b.err"));
    runner = startedRunner("1");
    ASSERT_GT(runner, 0);
    kill(sweepPid, SIGTERM);
    EXPECT_EQ(exitOf(sweepPid, 10s), 130) << readFile(path("b.err"));
    EXPECT_TRUE(waitFor([&] { return !alive(runner); }, 5s));
}

TEST_F(SweepHardening, ARunThatCannotStartIsRecordedAndTheRunningOnesAreKept)
{
    // The runner takes its own execute permission away: the first two runs
    // are already running, the third cannot start.
    writeFile(path("fading-sim"), "#!/bin/sh\n"
                                  "seed=$(echo \" $* \" | sed 's/.* --seed \\([0-9]*\\) .*/\\1/')\n"
                                  "echo $$ > " + quote(path("started.")) + "$seed\n"
                                  "[ -s " + quote(path("started.1")) + " ] && [ -s " + quote(path("started.2")) +
                                  " ] && chmod a-x \"$0\"\n"
                                  "while [ ! -e " + quote(path("release")) + " ]; do sleep 0.02; done\n"
                                  "exec " + quote(NOLVA_SIM) + " \"$@\"\n");
    // The script later takes this bit away through $0, its own path. It does so once both pid
    // files have content, so the runner that reports last finds both and acts, and it does so
    // before it starts waiting for the release file.
    fs::permissions(path("fading-sim"), fs::perms::owner_all);
    writeFile(path("four.toml"), "games = 300\nmeasure_every = 100\nseeds = 4\n");
    const pid_t sweepPid =
        launch({path("four.toml"), "-o", path("a"), "-j", "2"}, {"NOLVA_SIM=" + path("fading-sim")}, path("a.err"));
    // Both runners must have reported before the release, since the permission goes only after the
    // second report. Without the release neither place of -j 2 would become free and the third
    // start would not be tried.
    ASSERT_GT(startedRunner("1"), 0);
    ASSERT_GT(startedRunner("2"), 0);
    writeFile(path("release"), "");
    EXPECT_EQ(exitOf(sweepPid), 1);
    const std::string err = readFile(path("a.err"));
    EXPECT_NE(err.find("stopped starting runs: " + path("fading-sim") + ": Permission denied"), std::string::npos)
        << err;
    // The four seeds add up as 2 + 1 + 1: seeds 1 and 2 go on to finish, seed 3 fails to start and
    // seed 4 is not tried after that.
    EXPECT_NE(err.find("2 of 4 runs finished, 1 failed, 1 not run yet"), std::string::npos) << err;
    EXPECT_EQ(checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\t" + measurementHeader() + "\tgames_asked").size(), 2u);
    // rfind with position 0 can match at the start alone, so a result of 0 means "begins with".
    // The first line of the record must be the reason; what follows is left open. The same idiom
    // is used for messages further down.
    EXPECT_EQ(readFile(path("a/runs/p1-s3/failed.txt")).rfind(path("fading-sim") + ": Permission denied\n", 0), 0u);
    EXPECT_EQ(leftovers(path("a")), std::vector<std::string>{});
}

TEST_F(SweepHardening, OnlyTheEndOfANoisyRunnersErrorOutputIsShown)
{
    // The runner writes 3,000,000 bytes to each of its two outputs, with control bytes in between
    // on the error output, and then fails. The sweep has to show the last line and the path of the
    // full text while its own output stays below 6000 bytes.
    writeFile(path("noisy-sim"), "#!/bin/sh\nhead -c 3000000 /dev/zero | tr '\\0' 'x'\n"
                                 "printf '\\nbinary \\033[2J\\001 here\\nthe last words\\n' >&2\n"
                                 "head -c 3000000 /dev/zero | tr '\\0' 'y' >&2; echo >&2; echo 'really the last' >&2\n"
                                 "exit 3\n");
    fs::permissions(path("noisy-sim"), fs::perms::owner_all);
    const Result r = sweep({path("two.toml"), "-o", path("a")}, "NOLVA_SIM=" + quote(path("noisy-sim")));
    EXPECT_EQ(r.status, 1);
    EXPECT_LT(r.err.size(), 6000u);
    EXPECT_NE(r.err.find("really the last"), std::string::npos) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("all of it in " + path("a/runs/p1-s1") + "/stderr.txt"), std::string::npos)
        << r.err.substr(0, 2000);
    // An escape byte that got through could move the cursor or clear the reader's terminal.
    EXPECT_EQ(r.err.find('\033'), std::string::npos);
    EXPECT_GT(fs::file_size(path("a/runs/p1-s1/stderr.txt")), 3000000u);
}

// ---------------------------------------------------------------------------
// Inputs that are not what they seem

TEST_F(SweepHardening, AStartThatOpenWouldRefuseIsRefusedBeforeAnythingRuns)
{
    // Opening a named pipe for reading blocks until somebody writes to it, and nobody does here. A
    // sweep that opened it before looking at its type would hang until the timeout in sweep()
    // ended it with another status.
    ASSERT_EQ(mkfifo(path("fifo.nolva").c_str(), 0600), 0);
    writeFile(path("broken.nolva"), "NOLVA but not quite");
    // A relative start is resolved against the folder of the experiment file, so "." appears as
    // the scratch directory itself. For broken.nolva only the beginning of the message is fixed,
    // as the text after the path depends on how the reader describes the damage.
    const struct {
        const char* start;
        std::string message;  // after "nolva-sweep: FILE:2: start: "
    } cases[] = {
        {"fifo.nolva", path("fifo.nolva") + ": not a regular file"},
        {".", dir + ": Is a directory"},
        {"/dev/null", "/dev/null: not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {"broken.nolva", path("broken.nolva") + ": "},
    };
    for (const auto& c : cases)
        for (bool dryRun : {true, false}) {
            writeFile(path("bad.toml"), std::string("games = 10\nstart = \"") + c.start + "\"\n");
            std::vector<std::string> args = {path("bad.toml"), "-o", path("never")};
            if (dryRun)
                args.push_back("--dry-run");
            const Result r = sweep(args);
            EXPECT_EQ(r.status, 1) << c.start;
            EXPECT_EQ(r.err.rfind("nolva-sweep: " + path("bad.toml") + ":2: start: " + c.message, 0), 0u)
                << c.start << ": " << r.err;
            EXPECT_FALSE(fs::exists(path("never"))) << c.start;
        }
}

TEST_F(SweepHardening, TheExperimentFileMustBeASmallRegularFile)
{
    ASSERT_EQ(mkfifo(path("fifo.toml").c_str(), 0600), 0);
    // The padding is 3 * 1048576 = 3145728 characters of comment behind a valid experiment, so
    // size is the one thing wrong with it: the limit in the message is 1048576 bytes.
    writeFile(path("huge.toml"), std::string(twoRuns) + std::string(3 << 20, '#'));
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {path("fifo.toml"), path("fifo.toml") + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {path("huge.toml"), path("huge.toml") + ": too large (" + std::to_string(fs::file_size(path("huge.toml"))) +
                                " bytes; at most 1048576)"},
    };
    for (const auto& c : cases) {
        // The limits turn a wrong read into a quick failure: /dev/zero has no end and would run
        // into the memory limit of about 1 GB, and the pipe would block until timeout steps in
        // after 20 seconds.
        const Result r = shell("ulimit -v 1000000; timeout 20 " + quote(sweepProgram()) + " " + quote(c.file) +
                               " -o " + quote(path("never")) + " --dry-run");
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.err, "nolva-sweep: " + c.message + "\n") << c.file;
    }
}

// ---------------------------------------------------------------------------
// Slurm, with stand-ins for its commands: jobs that wait for the test, a
// controller that fails now and then, an array limit.

class SweepOnFakeSlurm : public SweepHardening {
protected:
    // Sets up a small queue made of files: a marker in queue stands for a waiting or running task,
    // hold keeps tasks from starting, max_array sets the array limit and squeue_failures says how
    // many queries are to fail. A test steers Slurm by writing or removing these files.
    void SetUp() override
    {
        SweepHardening::SetUp();
        fs::create_directories(path("bin"));
        fs::create_directories(path("slurm-state/queue"));
        const std::string state = path("slurm-state");
        // Spreads the array ranges into tasks ("0-2,5" gives 0, 1, 2 and 5) and refuses an index
        // at or above the limit before it logs anything. Each accepted call adds one log line, and
        // the job number is 100 plus the lines so far, so the first is 101. A task's marker is
        // made before its process starts, so squeue sees it at once, and it goes when the job
        // script has ended. The tasks run in sessions of their own and outlive this command.
        install("sbatch", R"(#!/usr/bin/python3
import os, subprocess, sys
state = os.environ['FAKE_SLURM']
args = sys.argv[1:]
ranges = [a.split('=', 1)[1] for a in args if a.startswith('--array=')][0]
output = [a.split('=', 1)[1] for a in args if a.startswith('--output=')][0]
tasks = []
for part in ranges.split(','):
    first, _, last = part.partition('-')
    tasks += range(int(first), int(last or first) + 1)
limit = int(open(state + '/max_array').read()) if os.path.exists(state + '/max_array') else 1001
if max(tasks) >= limit:
    sys.exit('sbatch: error: Batch job submission failed: Invalid job array specification')
with open(state + '/sbatch.log', 'a') as log:
    log.write(' '.join(args) + '\n')
job = str(100 + sum(1 for _ in open(state + '/sbatch.log')))
for t in tasks:
    marker = '%s/queue/%s_%d' % (state, job, t)
    open(marker, 'w').close()
    subprocess.Popen(['sh', '-c', 'while [ -e "$2" ]; do sleep 0.02; done; sh "$0"; rm -f "$1"',
                      args[-1], marker, state + '/hold'],
                     env=dict(os.environ, SLURM_ARRAY_TASK_ID=str(t), SLURM_ARRAY_JOB_ID=job),
                     stdout=open(output, 'w'), stderr=subprocess.STDOUT, start_new_session=True)
print(job)
)");
        // While the counter is above zero each call lowers it by one and fails; the last failing
        // call also removes hold. Otherwise it prints a line for each marker, with 101_0 becoming
        // "101 0". The test for existence covers an empty queue, where the shell leaves the
        // pattern as it is.
        install("squeue", R"(#!/bin/sh
state=$FAKE_SLURM
failures=$(cat "$state/squeue_failures" 2>/dev/null || echo 0)
if [ "$failures" -gt 0 ]; then
  echo $((failures - 1)) > "$state/squeue_failures"
  [ "$failures" -eq 1 ] && rm -f "$state/hold"
  echo 'squeue: error: slurm_load_jobs error: Socket timed out on send/recv operation' >&2
  exit 1
fi
for m in "$state"/queue/*_*; do [ -e "$m" ] && basename "$m" | tr _ ' '; done
exit 0
)");
        // Reads the same max_array file as sbatch and has the same default of 1001, so the limit
        // that the sweep is told and the one that is enforced agree.
        install("scontrol", "#!/bin/sh\necho \"MaxArraySize            = $(cat \"$FAKE_SLURM/max_array\" 2>/dev/null "
                            "|| echo 1001)\"\n");
        install("scancel", "#!/bin/sh\nrm -f \"$FAKE_SLURM\"/queue/\"$1\"_*\n");
        environment = {"FAKE_SLURM=" + state, "PATH=" + path("bin") + ":" + std::getenv("PATH")};
    }

    // Tasks run detached, so they are let go and waited for first, by way of their markers. After
    // that the scratch directory can be taken down without a task still writing into it.
    void TearDown() override
    {
        fs::remove(path("slurm-state/hold"));
        waitFor([&] { return fs::is_empty(path("slurm-state/queue")); }, 20s);
        SweepHardening::TearDown();
    }

    void install(const std::string& name, const std::string& text)
    {
        writeFile(path("bin/" + name), text);
        fs::permissions(path("bin/" + name), fs::perms::owner_all);
    }

    // The same settings as environment, but as text to put in front of a shell command for
    // sweep(); launch takes the list itself. Only the part after the first = is quoted, because
    // the shell does not accept an assignment whose name is quoted. A value may hold further =
    // signs.
    std::string env() const
    {
        std::string line;
        for (const std::string& e : environment)
            line += e.substr(0, e.find('=') + 1) + quote(e.substr(e.find('=') + 1)) + " ";
        return line;
    }

    std::size_t submissions() { return readTable(path("slurm-state/sbatch.log")).size(); }

    std::vector<std::string> environment;
};

TEST_F(SweepOnFakeSlurm, ARerunSubmitsNothingThatALiveJobHolds)
{
    // With hold in place the submitted tasks stay in the queue, so the second sweep meets them
    // while they are alive.
    writeFile(path("slurm-state/hold"), "");
    const Result submitted = sweep({path("two.toml"), "-o", path("a"), "--engine", "slurm", "--no-wait"}, env());
    ASSERT_EQ(submitted.status, 0) << submitted.err;
    EXPECT_EQ(submissions(), 1u);

    const pid_t rerun = launch({path("two.toml"), "-o", path("a"), "--engine", "slurm"}, environment, path("re.err"));
    // The jobs may go on only when the second sweep has said that it found its runs held by them.
    // Releasing them earlier could let them finish first, and the test would then show nothing
    // about live jobs.
    EXPECT_TRUE(waitFor([&] { return readFile(path("re.err")).find("held by earlier jobs") != std::string::npos; }))
        << readFile(path("re.err"));
    fs::remove(path("slurm-state/hold"));
    EXPECT_EQ(exitOf(rerun), 0) << readFile(path("re.err"));
    // The second sweep ended with success and a complete table, yet the log still has one line: it
    // waited for the earlier job's results and did not submit the runs again.
    EXPECT_EQ(submissions(), 1u) << readFile(path("slurm-state/sbatch.log"));
    EXPECT_EQ(checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\t" + measurementHeader() + "\tgames_asked").size(), 2u);
}

TEST_F(SweepOnFakeSlurm, SqueueIsAskedAgainBeforeRunsAreGivenUp)
{
    // The jobs wait until squeue has failed twice.
    writeFile(path("slurm-state/hold"), "");
    // The first query lowers the count from 2 to 1, the second from 1 to 0, and only then are the
    // jobs let go. No run can have finished while squeue is failing, so a sweep that gave up at an
    // error would report missing runs.
    writeFile(path("slurm-state/squeue_failures"), "2");
    const Result r = sweep({path("two.toml"), "-o", path("a"), "--engine", "slurm"}, env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("2 of 2 runs finished"), std::string::npos) << r.err;
}

TEST_F(SweepOnFakeSlurm, TooManyArrayTasksAreRefusedWithAHint)
{
    // A limit of 4 allows indices up to 3. Nine runs as nine tasks do not fit, and two runs to a
    // task still need five tasks; with three to a task there are three, which gives the 3 in the
    // hint.
    writeFile(path("slurm-state/max_array"), "4");
    writeFile(path("many.toml"), "games = 10\nseeds = 9\n");
    const Result r = sweep({path("many.toml"), "-o", path("a"), "--engine", "slurm"}, env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("use --chunk 3"), std::string::npos) << r.err;
    // The log comes into being with the first accepted submission, so its absence shows that no
    // job was queued for the refused attempt.
    EXPECT_FALSE(fs::exists(path("slurm-state/sbatch.log")));
    const Result chunked = sweep({path("many.toml"), "-o", path("a"), "--engine", "slurm", "--chunk", "3"}, env());
    EXPECT_EQ(chunked.status, 0) << chunked.err;
}

}  // namespace

#ifdef NOLVA_PLOT
namespace {

// A test on its own copy of a sweep that its suite (Suite::shared) made
// once, and the plot program run on that copy.
template <typename Suite>
class SweepCopyTest : public ScratchDirectoryTest {
protected:
    // The suite's sweep is copied and not used in place, since the tests damage tables and draw
    // pictures into the results. Suite::shared has to be filled by SetUpTestSuite, which runs
    // before the first test of the suite.
    void SetUp() override
    {
        ScratchDirectoryTest::SetUp();
        results = path("sweep");
        fs::copy(Suite::shared + "/sweep", results, fs::copy_options::recursive);
    }

    // Runs in the scratch directory, so a command hidden in a name would leave its file where the
    // test looks. extra is added without quoting, so it may hold several options and has to begin
    // with a blank. Memory and time are limited, so runaway drawing ends in a failed status and
    // does not tie up the machine.
    Result plot(const std::string& extra = "")
    {
        const char* other = std::getenv("NOLVA_TEST_PLOT");
        const std::string program = other && *other ? other : NOLVA_PLOT_PROGRAM;
        return shell("cd " + quote(path("")) + " && ulimit -v 4000000 && timeout 60 " + quote(program) + " " +
                     quote(results) + extra);
    }

    // This test's own copy of the sweep, and the directory that plot() hands to the program.
    std::string results;
};

// The plot program given tables and a plots folder a hostile user prepared.
// One small sweep is run once; each case draws from a copy of it.
class PlotHardening : public SweepCopyTest<PlotHardening> {
public:
    // Folder of the one sweep made for the suite. It is public because SweepCopyTest, the base,
    // reads it through its template parameter.
    static std::string shared;

protected:
    static void SetUpTestSuite()
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be an array that
        // can be changed and not a pointer to a literal.
        char pattern[] = "/tmp/nolva-plot-test.XXXXXX";
        shared = mkdtemp(pattern);
        // The stream is a temporary object and closes at the end of the statement, so the file is
        // complete before the sweep reads it.
        std::ofstream(shared + "/small.toml") << "games = 200\nmeasure_every = 100\nseeds = 2\n"
                                                 "[vary]\nformantNoise = [0.1, 0.2]\n";
        const std::string line = quote(NOLVA_SWEEP) + " " + quote(shared + "/small.toml") + " -o " +
                                 quote(shared + "/sweep") + " --quiet 2>/dev/null";
        ASSERT_EQ(std::system(line.c_str()), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(shared); }

    // Replaces every occurrence of from by to in a file of the copy.
    void edit(const std::string& name, const std::string& from, const std::string& to)
    {
        std::string text = readFile(results + "/" + name);
        // The search goes on behind the inserted text, so a replacement that contains the searched
        // text does not make the loop endless.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        writeFile(results + "/" + name, text);
    }

    // The final table with its system_size cells of row `row` (from 1) set.
    void setSystemSize(std::size_t row, const std::string& value)
    {
        std::vector<TableRow> rows = readTable(results + "/final.tsv");
        const std::size_t column = static_cast<std::size_t>(
            std::find(rows[0].begin(), rows[0].end(), "system_size") - rows[0].begin());
        rows[row][column] = value;
        std::string text;
        for (const TableRow& r : rows)
            text += joinColumns(r) + "\n";
        writeFile(results + "/final.tsv", text);
    }

    // Accepts line breaks and bytes that UTF-8 text can hold, and refuses other control
    // characters, DEL and bytes from 0xf8 up, which do not occur in UTF-8. Messages that quote a
    // damaged cell have to pass this, so they must show such bytes in escaped form.
    static bool printable(const std::string& text)
    {
        for (unsigned char c : text)
            if ((c < 0x20 && c != '\n') || c == 0x7f || c >= 0xf8)
                return false;
        return true;
    }
};
std::string PlotHardening::shared;

TEST_F(PlotHardening, TicksComeFromTheAxisRangeNotTheGapsBetweenValues)
{
    edit("final.tsv", "\t0.1\t", "\t0.100001\t");
    // One row keeps 0.1 again: values 0.1, 0.100001 and 0.2.
    std::string text = readFile(results + "/final.tsv");
    // The replaced piece is 10 characters long: the eight of 0.100001 and the tab on either side.
    // Only the first match is changed back, which leaves the other row of that noise with the new
    // value.
    text.replace(text.find("\t0.100001\t"), 10, "\t0.1\t");
    writeFile(results + "/final.tsv", text);
    const Result r = plot();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = readFile(results + "/plots/system_size_formant_noise.svg");
    // Counts the places where "<text " begins. The callback ignores the character it is given and
    // steps its own position along, comparing six characters at each.
    const std::size_t labels = static_cast<std::size_t>(std::count_if(
        svg.begin(), svg.end(), [&, at = std::size_t(0)](char) mutable { return svg.compare(at++, 6, "<text ") == 0; }));
    // The smallest gap between values is 0.000001 on an axis about 0.1 long, so ticks at that
    // distance would need some 100,000 labels.
    EXPECT_LT(labels, 60u);
}

TEST_F(PlotHardening, PicturesAreWrittenOnlyAsNewRegularFilesAndEveryFailureIsReported)
{
    writeFile(path("precious"), "keep me");
    // Three names that the plot program wants to write are already taken by something else: a
    // folder, a symbolic link to a file that must survive, and a named pipe, where opening for
    // writing could block because nobody reads.
    fs::create_directories(results + "/plots/system_size_formant_noise.png");
    fs::create_symlink(path("precious"), results + "/plots/success_over_games.png");
    ASSERT_EQ(mkfifo((results + "/plots/vowels_over_games.svg").c_str(), 0600), 0);
    const Result r = plot();
    // The program goes on after a failure: all three are reported, other pictures are written, and
    // the status still tells that something went wrong.
    EXPECT_EQ(r.status, 1);
    const std::string plots = results + "/plots/";
    for (const std::string& expected :
         {plots + "system_size_formant_noise.png: Is a directory",
          plots + "success_over_games.png: a symbolic link; a picture is not written through it",
          plots + "vowels_over_games.svg: not a regular file"})
        EXPECT_NE(r.err.find("nolva-plot: " + expected + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(path("precious")), "keep me");
    // What could be written was.
    EXPECT_NE(r.out.find(plots + "vowels_p1-s1.png\n"), std::string::npos) << r.out;
}

TEST_F(PlotHardening, TablesThatAreNoSweepsResultsAreRefusedBeforeAnythingIsDrawn)
{
    const std::string final = results + "/final.tsv";
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string message;  // the start of the error output
    } cases[] = {
        {"a system size no run reaches", [&] { setSystemSize(2, "1e9"); },
         "nolva-plot: " + final + ":3: system_size: '1e9' is not a count of categories (0 to 10000)\n"},
        {"binary garbage in a cell", [&] { setSystemSize(3, "\x1b[2J\x01\xff"); },
         "nolva-plot: " + final + ":4: system_size: '\\x1b[2J\\x01\\xff' is not a count of categories"},
        {"a row narrower than the header", [&] { writeFile(final, readFile(final) + "p9-s9\t1\n"); },
         "nolva-plot: " + final + ":6: 2 cells where the header has 15\n"},
        {"a huge column name",
         [&] {
             const std::string huge(100000, 'x');
             for (const char* table : {"runs.tsv", "final.tsv", "trace.tsv"})
                 edit(table, "formant_noise", huge);
         },
         "nolva-plot: " + results + "/runs.tsv: column 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... (100000 bytes)' "
                                    "is not a parameter's column\n"},
        {"a truncated population",
         [&] { fs::resize_file(results + "/runs/p1-s1/population.nolva", 100); },
         "nolva-plot: " + results + "/runs/p1-s1/population.nolva: "},
    };
    for (const auto& c : cases) {
        fs::remove_all(results);
        fs::copy(shared + "/sweep", results, fs::copy_options::recursive);
        c.damage();
        const Result r = plot();
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err.substr(0, 300);
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.what << ": " << r.err.substr(0, 300);
        EXPECT_LT(r.err.size(), 400u) << c.what;
        EXPECT_TRUE(printable(r.err)) << c.what;
        // This also covers the truncated population, which belongs to a single picture: it has to
        // be found before the first picture is begun, so the plots folder does not exist.
        EXPECT_FALSE(fs::exists(results + "/plots")) << c.what << ": pictures drawn before the inputs were checked";
    }
}

TEST_F(PlotHardening, TheTopOfTheSuccessAxisIsLabelled)
{
    // Success from 0.63 up: ticks every 0.05 from 0.60, where adding the
    // step eight times passes 1.00 by a rounding error.
    std::vector<TableRow> rows = readTable(results + "/trace.tsv");
    const std::size_t column = static_cast<std::size_t>(
        std::find(rows[0].begin(), rows[0].end(), "average_success") - rows[0].begin());
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The header row keeps its name, or the program would not find the column.
        if (r > 0)
            rows[r][column] = "0.63";
        text += joinColumns(rows[r]) + "\n";
    }
    writeFile(results + "/trace.tsv", text);
    const Result r = plot();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = readFile(results + "/plots/success_over_games.svg");
    // The brackets are part of the search so that a whole label is matched and not digits inside a
    // coordinate. The first label is 0.60, and 0.60 + 8 * 0.05 is the 1.00 at the top.
    EXPECT_NE(svg.find(">0.60<"), std::string::npos);
    EXPECT_NE(svg.find(">1.00<"), std::string::npos);
}

// A sweep whose first varied column holds start files, as a list of start
// files in an experiment gives it: the runs' absolute paths, names with
// blanks, quotes, $(...), markup, a backslash, a byte that is no UTF-8 and
// a character that changes the direction of the text.
class StartFilePlot : public SweepCopyTest<StartFilePlot> {
public:
    static std::string shared;

protected:
    struct Start {
        std::string cell;      // in runs.tsv and the merged tables
        std::string label;     // as the picture's SVG spells it
    };
    // The seven entries stand in the order of the experiment's list, and SetUpTestSuite pairs
    // entry k with the k-th lambda. A label is the cell's text as it appears in the SVG: without
    // the folder unless two names are equal, with markup characters as entities, the second of two
    // blanks as a no-break space, and undecodable bytes as escapes.
    static const std::vector<Start>& starts()
    {
        static const std::vector<Start> table = {
            {"/tmp/pops/zeta founders.nolva", "zeta founders.nolva"},
            // One file name in two folders: the folder tells them apart.
            {"/tmp/a/same.nolva", "a/same.nolva"},
            {"/tmp/b/same.nolva", "b/same.nolva"},
            // A backslash as a cell escapes it; two blanks stay two.
            {"/tmp/pops/x\\\\y  z.nolva", "x\\y \u00a0z.nolva"},
            {"/tmp/pops/bad\xff.nolva", "bad\\xff.nolva"},
            {"/tmp/pops/it's $(touch pwned) & <i>x<i>.nolvack",
             "it's $(touch pwned) &amp; &lt;i&gt;x&lt;i&gt;.nolvack"},
            // A direction mark would turn the name around: shown escaped.
            {"/tmp/pops/Größe, \"q\"\u202e.nolvack", "Größe, &quot;q&quot;\\u202e.nolvack"},
        };
        return table;
    }

    // Makes one real sweep and then turns its lambda column into a start column in five tables, so
    // the plot tests need no real start files at those paths. Seven lambdas with two noise values
    // give 14 parameter points, which is why the run ids have two digits, as in p01-s1.
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/nolva-start-plot-test.XXXXXX";
        shared = mkdtemp(pattern);
        // Seven lambdas stand for seven start files until the tables are
        // rewritten below.
        std::ofstream(shared + "/starts.toml") << "games = 100\nmeasure_every = 50\nseeds = 1\n[vary]\n"
                                                  "lambda = [0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8]\n"
                                                  "formantNoise = [0.1, 0.2]\n";
        const std::string line = quote(NOLVA_SWEEP) + " " + quote(shared + "/starts.toml") + " -o " +
                                 quote(shared + "/sweep") + " --quiet 2>/dev/null";
        ASSERT_EQ(std::system(line.c_str()), 0);
        // These texts have to match the table cells character for character, since the rows are
        // paired by comparing text and not numbers.
        const std::vector<std::string> lambdas = {"0.5", "0.55", "0.6", "0.65", "0.7", "0.75", "0.8"};
        for (const char* table : {"runs.tsv", "final.tsv", "trace.tsv", "systems.tsv", "typology.tsv"}) {
            std::vector<TableRow> rows = readTable(shared + "/sweep/" + table);
            const auto at = [&](const char* name) {
                return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), name) - rows[0].begin());
            };
            // The new column goes directly behind seed, which makes it the first varied one. The
            // position is looked up for each table because the tables do not begin with the same
            // columns.
            const std::size_t lambda = at("lambda"), first = at("seed") + 1;
            ASSERT_LT(lambda, rows[0].size()) << table;
            std::string text;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                std::string cell = r == 0 ? std::string("start") : std::string();
                for (std::size_t k = 0; r > 0 && k < lambdas.size(); ++k)
                    if (rows[r][lambda] == lambdas[k])
                        cell = starts()[k].cell;
                // Stops the suite's setup if a lambda was written in a form that the list above
                // does not have; otherwise an empty start cell would get into the tables.
                ASSERT_FALSE(cell.empty()) << table << " row " << r;
                // lambda is one of the columns behind seed, so taking it out first does not shift
                // the place where the new cell goes in.
                rows[r].erase(rows[r].begin() + static_cast<std::ptrdiff_t>(lambda));
                rows[r].insert(rows[r].begin() + static_cast<std::ptrdiff_t>(first), cell);
                text += joinColumns(rows[r]) + "\n";
            }
            std::ofstream(shared + "/sweep/" + table, std::ios::binary) << text;
        }
    }
    static void TearDownTestSuite() { fs::remove_all(shared); }

    std::string picture(const std::string& name) { return readFile(results + "/plots/" + name + ".svg"); }
};
std::string StartFilePlot::shared;

TEST_F(StartFilePlot, StartFilesAreCategoriesNamedByTheirFilesInTheExperimentsOrder)
{
    // Wide enough that every name fits on one line under its place.
    const Result r = plot(" p01-s1 --size 800x300");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(results + "/plots/system_size_start.svg\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(results + "/plots/system_size_formant_noise.svg\n"), std::string::npos) << r.out;
    const std::string svg = picture("system_size_start");
    // Each name has to be found further on than the one before it, so the loop checks the order
    // along the axis as well as the presence of each label.
    std::size_t previous = 0;
    for (const Start& start : starts()) {
        // In the run list's order, not sorted as text (zeta first).
        const std::size_t at = svg.find(">" + start.label + "<");
        ASSERT_NE(at, std::string::npos) << start.label;
        EXPECT_GT(at, previous) << start.label;
        previous = at;
    }
    EXPECT_NE(svg.find(">Start file<"), std::string::npos);
    // That note belongs to numbers drawn at equal distances although their gaps differ. File names
    // have no distances, so it must be missing here.
    EXPECT_EQ(svg.find("evenly spaced"), std::string::npos);
    EXPECT_NE(picture("vowels_p01-s1").find("(Start file zeta founders.nolva, Formant noise 0.1, seed 1)"),
              std::string::npos);
    // Dots would show that a text was shortened, and a literal <i> that the markup in a file name
    // was taken over without escaping.
    for (const char* name : {"system_size_start", "system_size_formant_noise", "success_over_games",
                             "vowels_over_games", "vowels_p01-s1"}) {
        EXPECT_EQ(picture(name).find("..."), std::string::npos) << name << ": a text was cut short";
        EXPECT_EQ(picture(name).find("<i>"), std::string::npos) << name << ": a name was read as markup";
    }
    EXPECT_FALSE(fs::exists(path("pwned")));
}

TEST_F(StartFilePlot, StartFilesAreSeriesBesideANumberAndManySeriesKeepTheirNames)
{
    // The options begin with a blank because plot() adds them straight after the results
    // directory. With --x and --by one column becomes the axis and the other the series; without
    // options the legend holds all 7 * 2 = 14 combinations.
    const struct {
        const char* options;
        const char* picture;
        std::vector<std::string> texts;
    } cases[] = {
        {" --x formant_noise --by start", "system_size_formant_noise",
         {">Start file zeta founders.nolva<", ">Start file a/same.nolva<", ">Start file b/same.nolva<"}},
        {" --x start --by formant_noise", "system_size_start",
         {">Formant noise 0.1<", ">Formant noise 0.2<", ">Start file<"}},
        // Fourteen series of a start file and a noise each, in the default
        // size: the legend breaks the long names into lines and no entry is
        // cut short or left out.
        {"",
         "success_over_games",
         {">Start file a/same.nolva, Formant noise 0.1<", ">Start file bad\\xff.nolva, Formant noise 0.2<"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Result r = plot(c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string svg = picture(c.picture);
        for (const std::string& text : c.texts)
            EXPECT_NE(svg.find(text), std::string::npos) << text;
        EXPECT_EQ(svg.find("..."), std::string::npos) << "a text was cut short";
    }
    const std::string svg = picture("success_over_games");
    for (const char* name : {"zeta founders", "a/same", "b/same", "bad\\xff", "Größe"})
        EXPECT_NE(svg.find(name), std::string::npos) << name;
}

TEST_F(StartFilePlot, TextWhereNoneBelongsIsRefused)
{
    const struct {
        const char* table;
        std::string from, to;
        std::string message;
    } cases[] = {
        // A start file no run names.
        {"final.tsv", "\t/tmp/b/same.nolva\t", "\t/tmp/c/same.nolva\t",
         "/final.tsv:6: start: '/tmp/c/same.nolva' is not a value of any run in runs.tsv\n"},
        // A parameter's column holds numbers only.
        {"runs.tsv", "\t0.2\n", "\tlots\n", "/runs.tsv: formant_noise: 'lots' is not a parameter's value\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Each case damages another table, so the copy is made new to leave just one fault for the
        // program to find.
        fs::remove_all(results);
        fs::copy(shared + "/sweep", results, fs::copy_options::recursive);
        std::string text = readFile(results + "/" + c.table);
        for (std::size_t at = text.find(c.from); at != std::string::npos; at = text.find(c.from, at + c.to.size()))
            text.replace(at, c.from.size(), c.to);
        writeFile(results + "/" + c.table, text);
        const Result r = plot();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "nolva-plot: " + results + c.message);
        EXPECT_FALSE(fs::exists(results + "/plots"));
    }
}

TEST_F(StartFilePlot, TheTypologyTableKeepsTheStartCellsAsTheRunListHasThem)
{
    const Result r = shell(quote(sweepProgram()) + " typology " + quote(results));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<TableRow> runs = readTable(results + "/runs.tsv"), typology = readTable(results + "/typology.tsv");
    ASSERT_EQ(typology.size(), runs.size());
    // Starts at 1 to pass over the headers. The start is cell 3 in typology.tsv, behind
    // experiment, run_id and seed, but cell 2 in runs.tsv, which has no experiment column.
    for (std::size_t k = 1; k < runs.size(); ++k)
        EXPECT_EQ(typology[k][3], runs[k][2]) << runs[k][0];
}

}  // namespace
#endif

namespace {

TEST_F(SweepHardening, EveryParameterActsOnTheFoundersOfANewPopulation)
{
    // The founders take their step size when the population is made: the
    // sweep makes it once every value is in effect.
    writeFile(path("steps.toml"), "games = 400\nmeasure_every = 400\nseeds = 1\n"
                                  "[vary]\nstepSizeYoung = [0.001, 0.3]\n[fixed]\nstepSizeOld = 0.3\n");
    const Result r = sweep({path("steps.toml"), "-o", path("a")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\tstep_size_young\t" + measurementHeader() + "\tgames_asked");
    ASSERT_EQ(rows.size(), 2u);
    // The first four cells hold the experiment, run id, seed and step size, and would differ
    // anyway. Both runs use seed 1 and the same other settings, so a difference in the
    // measurements has to come from stepSizeYoung.
    EXPECT_NE(std::vector<std::string>(rows[0].begin() + 4, rows[0].end()),
              std::vector<std::string>(rows[1].begin() + 4, rows[1].end()));
}

}  // namespace

namespace {

TEST_F(SweepHardening, ARerunRunsOnlyWhatIsNewAndACommentChangesNothing)
{
    writeFile(path("grow.toml"), "games = 200\nmeasure_every = 100\nseeds = 2\n[vary]\nformantNoise = [0.1, 0.2]\n");
    ASSERT_EQ(sweep({path("grow.toml"), "-o", path("a")}).status, 0);
    const std::string before = readFile(path("a/final.tsv"));

    // A comment, another name, keys in another order: nothing to run.
    writeFile(path("grow.toml"), "# the same runs\nname = \"renamed\"\nseeds = 2\nmeasure_every = 100\ngames = 200\n"
                                 "[vary]\nformantNoise = [0.1, 0.2]\n");
    const Result same = sweep({path("grow.toml"), "-o", path("a")});
    EXPECT_EQ(same.status, 0) << same.err;
    // No " finished (" in the error output is taken as the sign that no run was played again.
    EXPECT_EQ(same.err.find(" finished ("), std::string::npos) << same.err;
    // Only the experiment column follows the new name.
    std::string renamed = before;
    // The file gave no name at first, so the column held "grow" from grow.toml. The pattern of six
    // characters takes in the line break and the tab, so it matches just the first cell of a row.
    // The position needs no step forward, because the replaced text no longer matches.
    for (std::size_t at = 0; (at = renamed.find("\ngrow\t", at)) != std::string::npos;)
        renamed.replace(at, 6, "\nrenamed\t");
    EXPECT_EQ(readFile(path("a/final.tsv")), renamed);

    // A third seed and a value between the two: only those runs run, and the
    // earlier runs keep their ids.
    writeFile(path("grow.toml"), "games = 200\nmeasure_every = 100\nseeds = 3\n[vary]\nformantNoise = [0.1, 0.15, 0.2]\n");
    // The value 0.15 stands second in the list but gets the next free id, p3, while 0.2 keeps p2.
    // Four of the nine runs exist already, which leaves p1-s3, p2-s3 and the three seeds of p3.
    const Result grown = sweep({path("grow.toml"), "-o", path("a"), "-j", "1"});
    ASSERT_EQ(grown.status, 0) << grown.err;
    for (const char* run : {"p1-s3", "p3-s1", "p3-s2", "p3-s3", "p2-s3"})
        EXPECT_NE(grown.err.find(std::string("run ") + run + " finished"), std::string::npos) << run << grown.err;
    // The blank after the id ends the match there, so a longer id that begins with the same
    // characters would not count.
    for (const char* run : {"p1-s1", "p1-s2", "p2-s1", "p2-s2"})
        EXPECT_EQ(grown.err.find(std::string("run ") + run + " "), std::string::npos) << run << grown.err;
    EXPECT_NE(grown.err.find("9 of 9 runs finished"), std::string::npos) << grown.err;
    const auto rows = checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\tformant_noise\t" + measurementHeader() + "\tgames_asked");
    // Three values with three seeds. The rows follow the experiment's order of values: p1 in rows
    // 0 to 2, p3 in rows 3 to 5 and p2 in rows 6 to 8.
    ASSERT_EQ(rows.size(), 9u);
    // In the experiment's order, each id with the values it always had.
    EXPECT_EQ(joinColumns({rows[3][1], rows[3][3]}), "p3-s1\t0.15");
    EXPECT_EQ(joinColumns({rows[6][1], rows[6][3]}), "p2-s1\t0.2");
    // The earlier runs' rows are the same bytes as before.
    const std::string firstRows = before.substr(before.find('\n') + 1);
    const std::string now = readFile(path("a/final.tsv"));
    // The file has no name again, so the column is back to "grow" and the old bytes can be
    // compared. The piece cut before "p2-s1" holds the rows of p1-s1 and p1-s2 and the "grow" cell
    // of the next row; it must come directly after the header line.
    EXPECT_EQ(now.find(firstRows.substr(0, firstRows.find("p2-s1"))), now.find('\n') + 1);
}

}  // namespace

#ifdef NOLVA_PLOT
namespace {

TEST_F(SweepHardening, PicturesFitUnevenGridsManySeriesAndAChosenSize)
{
    writeFile(path("grid.toml"), "games = 100\nmeasure_every = 50\nseeds = 1\n"
                                 "[vary]\nformantNoise = [0, 0.001, 0.1]\ndistanceImportance = [10, 9]\n");
    ASSERT_EQ(sweep({path("grid.toml"), "-o", path("a"), "--quiet"}).status, 0);
    // The parameters are given once as the experiment file spells them (formantNoise) and once as
    // the tables do (distance_importance); both spellings have to work.
    const Result r = sweep({"plot", path("a"), "--x", "formantNoise", "--by", "distance_importance", "--dpi", "192",
                            "--size", "127x80"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("system_size_formant_noise.png"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("system_size_distance_importance"), std::string::npos) << r.out;

    const std::string svg = readFile(path("a/plots/system_size_formant_noise.svg"));
    EXPECT_NE(svg.find("width=\"127mm\""), std::string::npos);
    // Uneven values evenly spaced, labelled as people write them.
    EXPECT_NE(svg.find("evenly spaced"), std::string::npos);
    EXPECT_NE(svg.find(">0.001<"), std::string::npos);
    // Series in the order of their values, not of their texts.
    const std::size_t nine = svg.find("distance 9<"), ten = svg.find("distance 10<");
    ASSERT_NE(nine, std::string::npos);
    ASSERT_NE(ten, std::string::npos);
    EXPECT_LT(nine, ten);
    EXPECT_EQ(svg.find("..."), std::string::npos) << "a text was cut short";

    const std::string png = readFile(path("a/plots/system_size_formant_noise.png"));
    ASSERT_GT(png.size(), 24u);
    // A PNG begins with 8 bytes of signature, then the length and type of the IHDR chunk, 4 bytes
    // each. Width and height follow at 16 and 20 with the high byte first. The casts keep bytes
    // from 0x80 up from turning negative before the shift.
    const auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 960);  // 127 mm at 192 dpi
    // 80 mm are 80 / 25.4 * 192 = 604.7 pixels, and the fraction is dropped.
    EXPECT_EQ(be32(20), 604);

    // lambda is a known parameter that this sweep does not vary, so the request fails on the data
    // with status 1. A size that cannot be read is a wrong command line and gives 2.
    const Result unknown = sweep({"plot", path("a"), "--by", "lambda"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "nolva-plot: 'lambda' is not a varied parameter of this sweep\n");
    const Result badSize = sweep({"plot", path("a"), "--size", "huge"});
    EXPECT_EQ(badSize.status, 2);
}

}  // namespace
#endif

namespace {

TEST_F(SweepHardening, ARunThatPlayedFewerGamesThanAskedSaysSo)
{
    // Founders of a saved population, all dying fast and none born.
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " --log " + quote(path("log")) + " -e " + quote("save " + path("pop.nolva")))
                  .status,
              0);
    writeFile(path("dying.toml"), "games = 1000\nmeasure_every = 500\nseeds = 1\nstart = \"pop.nolva\"\n"
                                  "[fixed]\nchanceOfDying = 0.9\nchanceOfNewAgent = 0\nspeedOfAging = 1\n");
    const Result r = sweep({path("dying.toml"), "-o", path("a")});
    // Running out of agents is a result and not a failure: the sweep still succeeds, but it has to
    // tell how many runs fell short and which.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("1 run(s) played fewer than the 1000 games asked (fewer than two agents were left): p1-s1 ("),
              std::string::npos)
        << r.err;
    const auto rows = checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\t" + measurementHeader() + "\tgames_asked");
    ASSERT_EQ(rows.size(), 1u);
    // The last column is games_asked, which keeps the number from the experiment. Nothing is
    // varied, so cell 3, right behind the seed, is the first measurement, the games actually
    // played.
    EXPECT_EQ(rows[0].back(), "1000");
    EXPECT_LT(std::stoi(rows[0][3]), 1000);
}

}  // namespace

namespace {

TEST_F(SweepHardening, ATiedParameterMovesWithItsSource)
{
    // A turnover study: twice as many births as deaths in every run.
    writeFile(path("turnover.toml"), "games = 200\nmeasure_every = 100\nseeds = 1\n"
                                     "[vary]\nchanceOfDying = [0.01, 0.015]\n"
                                     "[tie]\nchanceOfNewAgent = { times = 2, of = \"chanceOfDying\" }\n");
    const Result r = sweep({path("turnover.toml"), "-o", path("a")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\tchance_of_dying\tchance_of_new_agent\t" +
                                                              measurementHeader() + "\tgames_asked");
    ASSERT_EQ(rows.size(), 2u);
    // The tied parameter gets a column of its own: 2 * 0.01 is 0.02 and 2 * 0.015 is 0.03, written
    // without rounding digits.
    EXPECT_EQ(joinColumns({rows[0][3], rows[0][4]}), "0.01\t0.02");
    EXPECT_EQ(joinColumns({rows[1][3], rows[1][4]}), "0.015\t0.03");
    // The value has to reach the run's script as well as the table, or the table would state
    // something that was not played.
    EXPECT_NE(readFile(path("a/runs/p2-s1/script.txt")).find("set chanceOfNewAgent 0.03\n"), std::string::npos);
}

TEST_F(SweepHardening, TiedPairsGoTogetherAcrossTheGrid)
{
    // (dying, new) pairs, crossed with the noise: the pair follows its
    // source's place in the list, whichever parameter varies fastest.
    writeFile(path("pairs.toml"), "games = 20\nmeasure_every = 10\nseeds = 1\n"
                                  "[vary]\nchanceOfDying = [0.01, 0.02, 0.004]\nformantNoise = [0.1, 0.2]\n"
                                  "[tie]\nchanceOfNewAgent = { of = \"chanceOfDying\", values = [0.011, 0.05, 0.004] }\n");
    const Result r = sweep({path("pairs.toml"), "-o", path("a"), "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string pairs;
    // A dry run prints the run list, which is read back here from the captured output. Cells 0 and
    // 1 are the run id and seed and are left out.
    for (const auto& row : readTable(path("out")))
        pairs += row[2] + " " + row[3] + " " + row[4] + "\n";
    // Three pairs with two noise values give six rows. The values keep the order of the file, with
    // 0.004 last, and the tied column comes behind the varied ones.
    EXPECT_EQ(pairs, "chance_of_dying formant_noise chance_of_new_agent\n"
                     "0.01 0.1 0.011\n0.01 0.2 0.011\n0.02 0.1 0.05\n0.02 0.2 0.05\n0.004 0.1 0.004\n0.004 0.2 0.004\n");

    const struct {
        const char* what;
        const char* tie;
        const char* message;
    } refused[] = {
        {"a value short", "{ of = \"chanceOfDying\", values = [0.1, 0.2] }",
         ":6: tie.chanceOfNewAgent: expected 3 values, one for each value of chanceOfDying"},
        {"a value outside the dialog's range", "{ of = \"chanceOfDying\", values = [0.1, 0.2, 1.5] }",
         ":6: tie.chanceOfNewAgent: Please enter a number between 0 and 1."},
        {"both a factor and values", "{ of = \"chanceOfDying\", times = 2, values = [0.1, 0.2, 0.3] }",
         ":6: tie.chanceOfNewAgent: expected { times = NUMBER, of = \"PARAMETER\" } or { of = \"PARAMETER\", values = [...] }"},
    };
    for (const auto& c : refused) {
        writeFile(path("bad.toml"), std::string("games = 20\n[vary]\nchanceOfDying = [0.01, 0.02, 0.004]\n"
                                                "formantNoise = [0.1, 0.2]\n[tie]\nchanceOfNewAgent = ") +
                                        c.tie + "\n");
        const Result bad = sweep({path("bad.toml"), "-o", path("never")});
        EXPECT_EQ(bad.status, 1) << c.what;
        EXPECT_EQ(bad.err, "nolva-sweep: " + path("bad.toml") + c.message + "\n") << c.what;
    }
}

}  // namespace
