// nolva-sweep attacked as a hostile user would: names and paths that try to
// become commands, a second sweep in the same directory, signals at every
// moment, inputs that are not what they seem. Runners that wait for the
// test's word (a release file) make every moment deterministic.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "document/MeasureTable.h"

#include "SweepHardeningSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// ---------------------------------------------------------------------------
// Names and paths that try to become commands

TEST_F(SweepHardening, NamesAndPathsWithControlCharactersAreRefusedBeforeAnythingRuns)
{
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
    // All cases share bad.toml and the directory "never", which works because a refused sweep
    // leaves no directory for the next case to find.
    for (const auto& c : cases) {
        writeFile(path("bad.toml"), c.text);
        const Result r = sweep({path("bad.toml"), "-o", path("never")});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, "nolva-sweep: " + path("bad.toml") + c.message + "\n") << c.what;
        EXPECT_FALSE(fs::exists(path("never"))) << c.what;
        EXPECT_FALSE(fs::exists(target)) << c.what;
    }
    // Here the line break arrives raw on the command line, without TOML in between. The message
    // must show it as a backslash and an n, so that the error itself stays on one line.
    const Result newline = sweep({path("two.toml"), "-o", path("a\nb")});
    EXPECT_EQ(newline.status, 1);
    EXPECT_EQ(newline.err, "nolva-sweep: results directory " + path("a") +
                               "\\nb: contains a line break; only plain text is allowed in a path\n");
    EXPECT_FALSE(fs::exists(path("a\nb")));

    // The experiment column holds the file's name when the file names none:
    // it must be text a table's reader can decode.
    writeFile(path("latin1 \xe9t\xe9.toml"), "games = 10\n");
    // The byte e9 is an accented e in Latin-1, but in UTF-8 it opens a sequence that the following
    // "t" breaks. The file sets no name, so the sweep would have to fall back on this one.
    const Result latin1 = sweep({path("latin1 \xe9t\xe9.toml"), "-o", path("never")});
    EXPECT_EQ(latin1.status, 1);
    EXPECT_EQ(latin1.err, "nolva-sweep: " + path("latin1 \xe9t\xe9.toml") +
                              ": name: the file's name is not UTF-8 text, which the tables must be; give the "
                              "experiment a name = \"...\"\n");
    EXPECT_FALSE(fs::exists(path("never")));
}

// One plain sweep gives the expected tables, and every available engine must then produce the same
// tables from oddly named paths. The commands hidden in those names would leave marker files if a
// shell anywhere expanded them.
TEST_F(SweepHardening, HostileNamesWorkWithEveryEngine)
{
    // With a single job the runs go one after another. Comparing the two-job sweeps below with
    // this result also shows that the tables do not depend on which run ends first.
    ASSERT_EQ(sweep({path("two.toml"), "-o", path("plain"), "-j", "1"}).status, 0);
    const std::string expected = tables(path("plain"));
    // Blanks, quotes, $(...), backticks, ';', '%' patterns, a backslash and a
    // leading dash, in the results directory and the experiment file's name.
    const std::string hostile = "-a b'c\"$(touch pwned)`touch pwned2`;x%A_%a%%\\y";
    fs::create_directory(path(hostile));
    const std::string experiment = "-e $(touch pwned3) 'q'.toml";
    writeFile(path(hostile + "/" + experiment), twoRuns);
    const std::string withSlurm = quote(WITH_SLURM);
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
        // The output name starts with a dash, holds blanks and carries %j, which Slurm replaces by
        // the job number in its file name patterns. It must come through as literal text.
        const std::string out = std::string("-out ") + e.engine + " %j";
        // The sweep starts inside the odd directory so that both names reach it in relative form,
        // with their leading dash. The "--" keeps the experiment from being read as an option, and
        // quote() keeps the test's own shell from expanding anything.
        const Result r = shell("cd " + quote(path(hostile)) + " && " + e.wrapper + " timeout 300 " +
                               quote(sweepProgram()) + " -j 2 --engine " + e.engine + " -o " + quote(out) + " -- " +
                               quote(experiment));
        // Status 77 is the customary exit code for a skipped test, so the engine is passed over
        // here instead of counted as failed.
        if (r.status == 77) {
            std::printf("engine %s skipped: %s\n", e.engine, r.err.c_str());
            continue;
        }
        EXPECT_EQ(r.status, 0) << e.engine << ": " << r.err;
        EXPECT_NE(r.err.find("2 of 2 runs finished"), std::string::npos) << e.engine << ": " << r.err;
        EXPECT_EQ(tables(path(hostile + "/" + out)), expected) << e.engine;
        // The touch commands name relative files, so a marker lands wherever the shell that ran it
        // was working. Both the scratch directory and the sweep's working directory are searched.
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
    const pid_t first = launch({path("two.toml"), "-o", path("a"), "-j", "2"}, {"NOLVA_SIM=" + path("waiting-sim")},
                               path("first.err"));
    // Both runners have to be up before the second sweep starts. Otherwise it could get to the
    // directory first, and the test would depend on timing.
    ASSERT_GT(startedRunner("1"), 0);
    ASSERT_GT(startedRunner("2"), 0);
    const Result second = sweep({path("two.toml"), "-o", path("a"), "-j", "2"});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "nolva-sweep: " + path("a") + ": another nolva-sweep is working in this directory (process " +
                              std::to_string(first) + "); wait for it to end, or choose another directory with -o\n");

    writeFile(path("release"), "");
    EXPECT_EQ(exitOf(first), 0) << readFile(path("first.err"));
    // Two runs with three measurements each make six rows. A missing or doubled row would mean the
    // refused sweep had disturbed the first one's results.
    EXPECT_EQ(checkTidyTable(path("a/trace.tsv"), "experiment\trun_id\tseed\t" + measurementHeader()).size(), 2u * 3u);
}

// A finished sweep is altered by hand into the state that interrupted attempts leave, then run
// again. The rerun must complete the unfinished run, clear the leftovers and leave the finished
// run's script as it was.
TEST_F(SweepHardening, RerunsTidyWhatEarlierAttemptsLeftAndTouchNothingFinished)
{
    ASSERT_EQ(sweep({path("two.toml"), "-o", path("a")}).status, 0);
    // A finished run with the record of an earlier failure, and an unfinished
    // one with a temporary file of a save that was cut short.
    writeFile(path("a/runs/p1-s1/failed.txt"), "exit status 3\ncommand\n");
    // Without final.tsv the run counts as unfinished, so the rerun has to do p1-s2 again while
    // p1-s1 keeps its results.
    fs::remove(path("a/runs/p1-s2/final.tsv"));
    writeFile(path("a/runs/p1-s2/.nolva-Ab3dE9"), "half a population");
    struct stat before {};
    ASSERT_EQ(stat(path("a/runs/p1-s1/script.txt").c_str(), &before), 0);

    const Result again = sweep({path("two.toml"), "-o", path("a")});
    EXPECT_EQ(again.status, 0) << again.err;
    // The old failed.txt belongs to a run that has since finished, so the rerun must not report it
    // as a failure either.
    EXPECT_EQ(again.err.find("failed"), std::string::npos) << again.err;
    EXPECT_FALSE(fs::exists(path("a/runs/p1-s1/failed.txt")));
    EXPECT_EQ(leftovers(path("a")), std::vector<std::string>{});
    // The finished run's script was not written again.
    struct stat after {};
    ASSERT_EQ(stat(path("a/runs/p1-s1/script.txt").c_str(), &after), 0);
    // A script replaced through a temporary file would have another inode, and one rewritten in
    // place another modification time, so both are compared.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// ---------------------------------------------------------------------------
// Signals and failures

TEST_F(SweepHardening, StoppedSweepsStopTheirRunsWithEveryEngine)
{
    const bool haveParallel = std::system("command -v parallel >/dev/null 2>&1") == 0;
    const struct {
        const char* what;
        const char* engine;
        int signal;
        // Both SIGINT and SIGTERM give 130, that is 128 + 2, the status of an interrupted command.
        // SIGKILL cannot be caught, so there the expected value is 128 + 9 = 137, a death by
        // signal.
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
        // The files still hold the process ids of the previous case. Left in place, they would
        // make startedRunner() return runners that are long gone.
        for (const char* seed : {"1", "2"})
            fs::remove(path(std::string("started.") + seed));
        const std::string out = path(std::string("out-") + c.engine + std::to_string(c.signal));
        const pid_t sweepPid = launch({path("two.toml"), "-o", out, "-j", "2", "--engine", c.engine},
                                      {"NOLVA_SIM=" + path("waiting-sim")}, path("sweep.err"));
        const pid_t one = startedRunner("1");
        const pid_t two = startedRunner("2");
        ASSERT_GT(one, 0) << c.what;
        ASSERT_GT(two, 0) << c.what;
        // The signal goes to the sweep's process alone, whereas a terminal would send Ctrl-C to
        // the whole foreground group. The runners therefore end only if the sweep or its engine
        // sees to it.
        kill(sweepPid, c.signal);
        EXPECT_EQ(exitOf(sweepPid), c.status) << c.what << ": " << readFile(path("sweep.err"));
        EXPECT_TRUE(waitFor([&] { return !alive(one) && !alive(two); }, 10s)) << c.what << ": runners left going";
        // A sweep killed by SIGKILL has no chance to print its summary or remove temporary files,
        // so only the end of its runners is required of it.
        if (c.signal != SIGKILL) {
            EXPECT_NE(readFile(path("sweep.err")).find("interrupted: 0 of 2 runs finished"), std::string::npos)
                << c.what << ": " << readFile(path("sweep.err"));
            EXPECT_EQ(leftovers(out), std::vector<std::string>{}) << c.what;
        }
        // If a check above failed, a runner may still be waiting. It is killed here so that it
        // does not outlive its case.
        kill(one, SIGKILL);
        kill(two, SIGKILL);
    }
}

// The runner ignores both stop signals, so only SIGKILL ends it. The first half gets there by a
// second SIGINT, the second half by a single SIGTERM and a short --kill-after.
TEST_F(SweepHardening, ARunnerThatIgnoresStopIsKilledAtASecondCtrlCOrAfterTheTimeout)
{
    // An empty trap makes the shell ignore the signals, and its sleep children inherit that, so
    // the loop goes on undisturbed. The shell writes its process id first, for startedRunner() to
    // find.
    writeFile(path("stubborn-sim"), "#!/bin/sh\ntrap '' TERM INT\necho $$ > " + quote(path("started.1")) +
                                        "\nwhile :; do sleep 0.02; done\n");
    fs::permissions(path("stubborn-sim"), fs::perms::owner_all);
    writeFile(path("one.toml"), "games = 10\n");
    const std::vector<std::string> env = {"NOLVA_SIM=" + path("stubborn-sim")};

    pid_t sweepPid = launch({path("one.toml"), "-o", path("a")}, env, path("a.err"));
    pid_t runner = startedRunner("1");
    ASSERT_GT(runner, 0);
    kill(sweepPid, SIGINT);
    // Here -1 means the sweep had not ended within 300 ms: one SIGINT must leave the run time to
    // stop by itself.
    EXPECT_EQ(exitOf(sweepPid, 300ms), -1) << "the sweep should wait a while for its run";
    kill(sweepPid, SIGINT);
    EXPECT_EQ(exitOf(sweepPid, 10s), 130) << readFile(path("a.err"));
    EXPECT_TRUE(waitFor([&] { return !alive(runner); }, 5s));

    // The file still names the runner killed above, and startedRunner() must wait for the new one.
    fs::remove(path("started.1"));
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
    fs::permissions(path("fading-sim"), fs::perms::owner_all);
    writeFile(path("four.toml"), "games = 300\nmeasure_every = 100\nseeds = 4\n");
    const pid_t sweepPid =
        launch({path("four.toml"), "-o", path("a"), "-j", "2"}, {"NOLVA_SIM=" + path("fading-sim")}, path("a.err"));
    ASSERT_GT(startedRunner("1"), 0);
    ASSERT_GT(startedRunner("2"), 0);
    writeFile(path("release"), "");
    EXPECT_EQ(exitOf(sweepPid), 1);
    const std::string err = readFile(path("a.err"));
    EXPECT_NE(err.find("stopped starting runs: " + path("fading-sim") + ": Permission denied"), std::string::npos)
        << err;
    // With two jobs at a time, seeds 1 and 2 run and finish, seed 3 fails to start, and seed 4 is
    // not tried any more: 2 + 1 + 1 = 4.
    EXPECT_NE(err.find("2 of 4 runs finished, 1 failed, 1 not run yet"), std::string::npos) << err;
    EXPECT_EQ(checkTidyTable(path("a/final.tsv"), "experiment\trun_id\tseed\t" + measurementHeader() + "\tgames_asked").size(), 2u);
    // rfind() with position 0 matches only at the very start, so this tests a prefix: the reason
    // comes first in failed.txt and anything may follow.
    EXPECT_EQ(readFile(path("a/runs/p1-s3/failed.txt")).rfind(path("fading-sim") + ": Permission denied\n", 0), 0u);
    EXPECT_EQ(leftovers(path("a")), std::vector<std::string>{});
}

TEST_F(SweepHardening, OnlyTheEndOfANoisyRunnersErrorOutputIsShown)
{
    // Three million bytes go to standard output and as many to standard error, the latter between
    // an early line with control characters and one last line. Only that last line is close enough
    // to the end to be shown.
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
    // The escape byte was printed ahead of the three million y's, far outside any tail that fits
    // into 6000 bytes.
    EXPECT_EQ(r.err.find('\033'), std::string::npos);
    EXPECT_GT(fs::file_size(path("a/runs/p1-s1/stderr.txt")), 3000000u);
}

// ---------------------------------------------------------------------------
// Inputs that are not what they seem

TEST_F(SweepHardening, AStartThatOpenWouldRefuseIsRefusedBeforeAnythingRuns)
{
    // Opening a FIFO for reading blocks until a writer comes, and none does here, so the sweep has
    // to look at the file's type first.
    ASSERT_EQ(mkfifo(path("fifo.nolva").c_str(), 0600), 0);
    writeFile(path("broken.nolva"), "NOLVA but not quite");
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
            // Only the beginning of the message is compared. For broken.nolva the expected text
            // ends after the path and colon, which leaves the wording of the parse error free.
            EXPECT_EQ(r.err.rfind("nolva-sweep: " + path("bad.toml") + ":2: start: " + c.message, 0), 0u)
                << c.start << ": " << r.err;
            EXPECT_FALSE(fs::exists(path("never"))) << c.start;
        }
}

TEST_F(SweepHardening, TheExperimentFileMustBeASmallRegularFile)
{
    ASSERT_EQ(mkfifo(path("fifo.toml").c_str(), 0600), 0);
    // The padding of 3 << 20 = 3145728 bytes is one long TOML comment, so size is the only thing
    // wrong with this file.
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
        // The limits turn a wrong approach into a failure instead of a hang: reading /dev/zero to
        // its end would exhaust about 1 GB of address space, and waiting on the FIFO would end
        // with timeout's status 124, not 1.
        const Result r = shell("ulimit -v 1000000; timeout 20 " + quote(sweepProgram()) + " " + quote(c.file) +
                               " -o " + quote(path("never")) + " --dry-run");
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.err, "nolva-sweep: " + c.message + "\n") << c.file;
    }
}

}  // namespace
