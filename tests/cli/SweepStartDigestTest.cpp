// A sweep knows each start file by the SHA-256 digest of its content: a file
// changed under its name is refused with both digests and mixes nothing, a
// file left as it was keeps every run, and the runs start from the bytes the
// sweep read, whatever happens to the file while they run.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "cli/SweepDirectory.h"

namespace fs = std::filesystem;

namespace {

class SweepStartDigest : public ScratchDirectoryTest {
protected:
    Result sweep(const std::string& arguments) { return shell(quote(NOLVA_SWEEP) + " " + arguments); }

    // Two populations that differ: seed 1's and seed 2's after a few games,
    // each as a checkpoint and as a vowel-system file.
    void SetUp() override
    {
        ScratchDirectoryTest::SetUp();
        fs::create_directory(path("pops"));
        for (const char* seed : {"1", "2"}) {
            const std::string stem = path(std::string("pops/pop ") + seed);
            const Result r = shell(quote(NOLVA_SIM) + " --quiet --seed " + seed + " --log " + quote(path("log")) +
                                   " -e 'step 300' -e " + quote("checkpoint " + stem + ".nolvack") + " -e " +
                                   quote("save " + stem + ".nolva"));
            ASSERT_EQ(r.status, 0) << r.err;
        }
    }

    // Every file under dir but the sweep's lock (which holds its process).
    std::map<std::string, std::string> contents(const std::string& results)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(results))
            if (entry.is_regular_file() && entry.path().filename() != "sweep.lock")
                files[entry.path().string()] = readFile(entry.path().string());
        return files;
    }

    void experiment(const std::string& start, int seeds)
    {
        writeFile(path("e.toml"), "games = 200\nmeasure_every = 100\nseeds = " + std::to_string(seeds) +
                                      "\nstart = " + start + "\n");
    }
};

TEST_F(SweepStartDigest, AChangedStartFileIsRefusedWithBothDigestsAndMixesNothing)
{
    const std::string one = path("pops/pop 1.nolvack"), two = path("pops/pop 2.nolvack");
    const std::string oneBytes = readFile(one), twoBytes = readFile(two);
    struct Case {
        const char* what;
        std::string start;    // as the experiment names it
        std::string changed;  // the path whose content changes
        // Changes it to seed 2's population, or puts it back.
        void (*change)(const std::string& path, const std::string& bytes);
    };
    const auto rewrite = [](const std::string& file, const std::string& bytes) { writeFile(file, bytes); };
    const auto retarget = [](const std::string& link, const std::string& bytes) {
        fs::remove(link);
        fs::create_symlink(bytes.empty() ? "pop 1.nolvack" : "pop 2.nolvack", link);
    };
    fs::create_symlink("pop 1.nolvack", path("pops/it's 'current' $(x).nolvack"));
    fs::copy_file(one, path("pops/copy.nolvack"));
    const Case cases[] = {
        {"a start file", "\"pops/copy.nolvack\"", path("pops/copy.nolvack"), rewrite},
        {"one of a list", "[\"pops/pop 2.nolva\", \"pops/copy.nolvack\"]", path("pops/copy.nolvack"), rewrite},
        {"a link whose target changes", "\"pops/it's 'current' $(x).nolvack\"",
         path("pops/it's 'current' $(x).nolvack"), retarget},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string results = path("results");
        fs::remove_all(results);
        experiment(c.start, 1);
        Result r = sweep(quote(path("e.toml")) + " -o " + quote(results) + " -q -j 2");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::map<std::string, std::string> before = contents(results);

        // Another population under the same name, and a seed more.
        c.change(c.changed, twoBytes);
        experiment(c.start, 2);
        r = sweep(quote(path("e.toml")) + " -o " + quote(results) + " -q -j 2");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "nolva-sweep: " + results + ": start file " + c.changed +
                             " is not the one its runs started from (SHA-256 recorded " + sha256Sum(one) + ", now " +
                             sha256Sum(two) + "); put that file back, or choose another directory with -o\n");
        EXPECT_EQ(contents(results), before) << "a refused sweep changed its directory";

        // Put back as it was (a file of its own again, not the same inode),
        // the runs are the same: they keep their ids and only the new seed runs.
        c.change(c.changed, "");
        if (c.change == rewrite)
            writeFile(c.changed, oneBytes);
        r = sweep(quote(path("e.toml")) + " -o " + quote(results) + " -q -j 2");
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& [file, bytes] : before) {
            if (file.find("/runs/p") != std::string::npos) {
                EXPECT_EQ(readFile(file), bytes) << file;
            }
        }
        const auto runs = readTable(results + "/runs.tsv");
        ASSERT_EQ(runs.size(), c.start[0] == '[' ? 5u : 3u);
        EXPECT_EQ(runs[0].back(), "start_sha256");
        EXPECT_EQ(runs.back()[0], c.start[0] == '[' ? "p2-s2" : "p1-s2");
        EXPECT_EQ(runs.back().back(), sha256Sum(one));
        EXPECT_NE(readFile(results + "/experiment.toml").find("\n# start sha256 " + sha256Sum(one) + " " + c.changed + "\n"),
                  std::string::npos)
            << readFile(results + "/experiment.toml");
    }
}

// The runs start from the copy of the bytes the sweep read: a file replaced
// after the sweep was prepared (a Slurm job waiting in the queue, a run on
// another machine, a run failed and started again) changes none of them.
TEST_F(SweepStartDigest, RunsStartFromTheBytesTheSweepRead)
{
    for (const char* start : {"pop 1.nolvack", "pop 1.nolva"}) {
        SCOPED_TRACE(start);
        const std::string file = path(std::string("pops/") + start);
        const std::string kept = readFile(file);
        const std::string results = path("results");
        fs::remove_all(results);
        experiment("\"" + std::string("pops/") + start + "\"", 1);
        Result r = sweep(quote(path("e.toml")) + " -o " + quote(results) + " -q -j 1");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string finalRow = readFile(results + "/runs/p1-s1/final.tsv");

        fs::remove(file);
        fs::copy_file(path(std::string("pops/pop 2") + fs::path(start).extension().string()), file);
        fs::remove_all(results + "/runs/p1-s1");
        r = sweep("run " + quote(results) + " p1-s1");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(results + "/runs/p1-s1/final.tsv"), finalRow);
        writeFile(file, kept);
    }
}

// A film plays the run again from the copy its run started from, and only
// while that copy is what the run is known by.
TEST_F(SweepStartDigest, AFilmRefusesACopyThatIsNoLongerTheRunsStart)
{
    const std::string results = path("results");
    experiment("\"pops/pop 1.nolvack\"", 1);
    Result r = sweep(quote(path("e.toml")) + " -o " + quote(results) + " -q -j 1");
    ASSERT_EQ(r.status, 0) << r.err;
    SweepDirectory sweep(results);
    RunList list;
    std::string error;
    ASSERT_TRUE(sweep.readRuns(list, error)) << error;
    SweepDirectory::FilmReplay replay;
    EXPECT_TRUE(sweep.filmReplay(list.runs[0], path("work"), replay, error)) << error;
    const std::string one = sha256Sum(path("pops/pop 1.nolvack"));
    const std::string copy = results + "/start/" + one + "/pop 1.nolvack";
    EXPECT_NE(replay.script.find("\nstart-from " + copy + "\n"), std::string::npos) << replay.script;

    writeFile(copy, readFile(path("pops/pop 2.nolvack")));
    EXPECT_FALSE(sweep.filmReplay(list.runs[0], path("work"), replay, error));
    EXPECT_EQ(error, copy + ": not the start file run p1-s1 started from (SHA-256 recorded " + one + ", now " +
                         sha256Sum(path("pops/pop 2.nolvack")) + ")");
}

// A results directory of a nolva-sweep that did not record digests: its runs
// cannot be told from runs of a changed file, so it is taken on only while
// none of them has begun.
TEST_F(SweepStartDigest, ADirectoryWithoutDigestsIsTakenOnOnlyBeforeAnyRunBegan)
{
    const std::string results = path("results");
    experiment("\"pops/pop 1.nolva\"", 1);
    Result r = sweep(quote(path("e.toml")) + " -o " + quote(results) + " -q -j 1");
    ASSERT_EQ(r.status, 0) << r.err;
    // As the earlier nolva-sweep wrote it: no digest column, no record.
    const auto forget = [&] {
        std::string runs = readFile(results + "/runs.tsv"), cut;
        for (std::size_t at = 0; at < runs.size();) {
            const std::size_t end = runs.find('\n', at);
            const std::string line = runs.substr(at, end - at);
            cut += line.substr(0, line.rfind('\t')) + "\n";
            at = end + 1;
        }
        writeFile(results + "/runs.tsv", cut);
        std::string toml = readFile(results + "/experiment.toml");
        const std::size_t record = toml.find("# start sha256 ");
        toml.erase(record, toml.find('\n', record) + 1 - record);
        writeFile(results + "/experiment.toml", toml);
    };
    forget();
    const std::map<std::string, std::string> before = contents(results);
    experiment("\"pops/pop 1.nolva\"", 2);
    r = sweep(quote(path("e.toml")) + " -o " + quote(results) + " -q -j 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nolva-sweep: " + results + ": its runs were made by an earlier nolva-sweep that did not record "
                                                 "what " + path("pops/pop 1.nolva") +
                         " held, so they cannot be told from runs of a changed file; choose another directory with -o\n");
    EXPECT_EQ(contents(results), before);

    fs::remove_all(results + "/runs");
    r = sweep(quote(path("e.toml")) + " -o " + quote(results) + " -q -j 1");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto runs = readTable(results + "/runs.tsv");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(joinColumns(runs[1]), "p1-s1\t1\t" + sha256Sum(path("pops/pop 1.nolva")));
}

}  // namespace
