// A sweep's film is the run it names: played again from the run's own script
// and seed, its snapshots fall where the run's trace took its rows and show
// what they show, whatever the run started from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "cli/SweepDirectory.h"
#include "document/FilmSnapshots.h"
#include "io/Tsv.h"

namespace {

class SweepFilmReplay : public ScratchDirectoryTest {
protected:
    // A population that has played and lost two agents, so that a film of a
    // run started anew from the defaults would differ from it at once.
    void makeStartFiles()
    {
        // One run writes both kinds of start file from the same population, so the cases differ
        // only in the kind of file. Of the 20 agents two are removed, which leaves the 18 the
        // cases expect. The commands stand in single quotes for the shell because the file names
        // hold a blank.
        const Result r = shell(quote(NOLVA_SIM) + " --quiet --seed 7 --log " + quote(path("make.log")) +
                               " -e 'step 400' -e 'remove-agent 0' -e 'remove-agent 0' -e " +
                               quote("checkpoint " + path("start pop.nolvack")) + " -e " +
                               quote("save " + path("start pop.nolva")));
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

// Each case runs a small sweep, asks filmReplay for the script and command of every run in it,
// plays them, and compares the snapshots with the trace the run itself left. Agreement in games,
// agents, success and system size means the film took the same course from the same start.
TEST_F(SweepFilmReplay, SnapshotsAreTheTraceRowsOfTheRun)
{
    makeStartFiles();
    struct Case {
        const char* what;
        const char* experiment;
        std::size_t startAgents;
    };
    // The number in each case is the population before the first game: 20 for a new one, 18 for
    // one read from the start files. The last case lists two files and so also covers a start that
    // varies between runs.
    const Case cases[] = {
        // Made anew once the varied values are in effect: the founders take
        // their step size from them.
        {"a new population", "[vary]\nlambda = [0.25]\nchanceOfDying = [0.002]\nchanceOfNewAgent = [0.001]\n", 20},
        {"a start checkpoint", "start = \"start pop.nolvack\"\n[fixed]\nlambda = 0.25\n", 18},
        {"a start vowel-system file", "start = \"start pop.nolva\"\n", 18},
        {"a list of start files", "start = [\"start pop.nolva\", \"start pop.nolvack\"]\n", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 1000 games measured every 100 give ten trace rows, a number the checks below rely on.
        writeFile(path("e.toml"), std::string("games = 1000\nmeasure_every = 100\nseeds = [3]\n") + c.experiment);
        const std::string results = path("results");
        // All cases share one results path, so what the case before left there is removed first.
        std::filesystem::remove_all(results);
        Result r = shell(quote(NOLVA_SWEEP) + " " + quote(path("e.toml")) + " -o " + quote(results) + " -q -j 2");
        ASSERT_EQ(r.status, 0) << r.err;

        SweepDirectory sweep(results);
        sweep.simulator = NOLVA_SIM;
        RunList list;
        std::string error;
        ASSERT_TRUE(sweep.readRuns(list, error)) << error;
        for (const RunEntry& run : list.runs) {
            SCOPED_TRACE(run.id);
            const std::string work = path("work");
            // The work directory is emptied for each run, so a snapshot file of the run before
            // cannot be read in place of a missing new one.
            std::filesystem::remove_all(work);
            std::filesystem::create_directory(work);
            SweepDirectory::FilmReplay replay;
            ASSERT_TRUE(sweep.filmReplay(run, work, replay, error)) << error;
            // A successful filmReplay hands back the script as text and the command to run; the
            // test writes the script to its path itself, and must do so before the command starts.
            writeFile(replay.scriptPath, replay.script);
            r = shell(shellLine(replay.command));
            ASSERT_EQ(r.status, 0) << r.err;
            std::vector<FilmSnapshot> frames;
            std::string warning;
            ASSERT_TRUE(readFilmFile(replay.snapshots, frames, error, warning)) << error;

            TsvTable trace;
            ASSERT_TRUE(readTsvFile(sweep.runDir(run.id) + "/trace.tsv", trace, error)) << error;
            const int games = trace.column("games"), agents = trace.column("agents"),
                      success = trace.column("average_success"), size = trace.column("system_size");
            // The film begins with the start, before the trace's first row.
            ASSERT_EQ(trace.rows.size(), 10u);
            // This has to be an assertion that stops the test, because the loop below reads
            // frames[k + 1] for every row.
            ASSERT_EQ(frames.size(), trace.rows.size() + 1);
            EXPECT_EQ(frames[0].agents(), c.startAgents);
            for (std::size_t k = 0; k < trace.rows.size(); ++k) {
                const TableRow& row = trace.rows[k];
                // The start is frame 0, so row k belongs to frame k + 1: row 0, taken after 100
                // games, is compared with frame 1.
                const FilmSnapshot& frame = frames[k + 1];
                EXPECT_EQ(std::to_string(frame.games), row[games]) << "row " << k;
                EXPECT_EQ(std::to_string(frame.agents()), row[agents]) << "row " << k;
                // The number is turned into text before comparing because the trace's cells are
                // text.
                EXPECT_EQ(tsvNumber(frame.averageSuccess), row[success]) << "row " << k;
                EXPECT_EQ(std::to_string(frame.systemSize), row[size]) << "row " << k;
            }
        }
    }
}

// The film plays the run's script and nothing else: a line it cannot tell
// the effect of is refused rather than dropped.
TEST_F(SweepFilmReplay, ARunScriptItCannotPlayAgainIsRefused)
{
    // No seeds and no varied parameter are given; the run that results is p1-s1, whose script is
    // changed below.
    writeFile(path("e.toml"), "games = 200\nmeasure_every = 100\n");
    const std::string results = path("results");
    Result r = shell(quote(NOLVA_SWEEP) + " " + quote(path("e.toml")) + " -o " + quote(results) + " -q -j 1");
    ASSERT_EQ(r.status, 0) << r.err;
    SweepDirectory sweep(results);
    RunList list;
    std::string error;
    ASSERT_TRUE(sweep.readRuns(list, error)) << error;
    const std::string script = sweep.runDir("p1-s1") + "/script.txt";
    // The script as the sweep wrote it is kept, so that the first case differs from a playable
    // script only by the lines put before it.
    const std::string original = readFile(script);
    struct Case {
        const char* what;
        std::string script;
        const char* error;
    };
    const Case cases[] = {
        {"a command the film does not know", "# x\nremove-agent 3\n" + original, ":2: 'remove-agent 3' is not a command a film plays again"},
        {"no step", "trace t.tsv 100\n", ": no step, so not a run's script a film can play again"},
        {"no trace", "step 100\n", ": no trace, so not a run's script a film can play again"},
    };
    SweepDirectory::FilmReplay replay;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(script, c.script);
        EXPECT_FALSE(sweep.filmReplay(list.runs[0], path("work"), replay, error));
        EXPECT_EQ(error, script + c.error);
    }
    std::filesystem::remove(script);
    // A link to /dev/zero opens like a file but never ends, so the kind of file must be checked
    // before its text is read, or this call would not return.
    std::filesystem::create_symlink("/dev/zero", script);
    EXPECT_FALSE(sweep.filmReplay(list.runs[0], path("work"), replay, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // This removes the link itself and not what it points to. With no script in its place, the run
    // counts as one that has not started, although the run list still names it.
    std::filesystem::remove(script);
    EXPECT_FALSE(sweep.filmReplay(list.runs[0], path("work"), replay, error));
    EXPECT_EQ(error, script + ": the run has not started, so it has no script to play again");
}

// nolva-sweep plot passes the film's own options on.
TEST_F(SweepFilmReplay, FramesPerSecondAndSizePassThrough)
{
#ifndef NOLVA_PLOT
    GTEST_SKIP() << "nolva-plot is not built (no GUI libraries)";
#else
    // The shell's command -v fails for a program that is not installed, and the test is then
    // skipped, not failed.
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg and ffprobe are needed (the ffmpeg package)";
    // 500 games measured every 100 give five trace rows; with the start that makes a film of six
    // frames.
    writeFile(path("e.toml"), "games = 500\nmeasure_every = 100\n");
    const std::string results = path("results");
    Result r = shell(quote(NOLVA_SWEEP) + " " + quote(path("e.toml")) + " -o " + quote(results) + " -q -j 1");
    ASSERT_EQ(r.status, 0) << r.err;
    r = shell(quote(NOLVA_SWEEP) + " plot " + quote(results) + " p1-s1 --film --fps 25 --size 320x180");
    ASSERT_EQ(r.status, 0) << r.err;
    r = shell("ffprobe -v error -count_frames -show_entries stream=nb_read_frames,width,height,r_frame_rate -of "
              "csv=p=0 " + quote(results + "/plots/film_p1-s1.mp4"));
    // ffprobe prints the fields in its own order and not in the one asked for: width, height,
    // frame rate, then the frames it counted by decoding the film.
    EXPECT_EQ(r.out, "320,180,25/1,6\n");
    // A rate of 0 must be turned down as a wrong use of the command, with status 2.
    r = shell(quote(NOLVA_SWEEP) + " plot " + quote(results) + " p1-s1 --film --fps 0");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--fps takes"), std::string::npos) << r.err;
    // Without a run id there is nothing to film. The usage text is nolva-plot's, which shows that
    // its message and status come back through nolva-sweep.
    r = shell(quote(NOLVA_SWEEP) + " plot " + quote(results) + " --film");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: nolva-plot DIR RUN-ID --film"), std::string::npos) << r.err;
#endif
}

}  // namespace
