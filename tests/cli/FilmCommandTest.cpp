// The runner's film command: a snapshot at once and every EVERY games after,
// appended like a trace, and clear refusals of what it cannot write to.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CliTestSupport.h"
#include "document/FilmSnapshots.h"

namespace {

// Runs the built nolva-sim as a separate process with film commands and reads the snapshot files
// back with readFilmFile. run quotes the arguments and leaves the rest to the base class, whose
// scratch directory holds the files; snapshots fails the test on an error or a warning. One test
// checks when snapshots are taken and that a second run appends, the other checks the refusals by
// their exact text.
class FilmCommand : public ScratchDirectoryTest {
protected:
    Result run(const std::vector<std::string>& args)
    {
        std::string command = quote(NOLVA_SIM);
        for (const auto& a : args)
            command += " " + quote(a);
        return shell(command);
    }
    std::vector<FilmSnapshot> snapshots(const std::string& file)
    {
        std::vector<FilmSnapshot> read;
        std::string error, warning;
        EXPECT_TRUE(readFilmFile(file, read, error, warning)) << error;
        EXPECT_TRUE(warning.empty()) << warning;
        return read;
    }
};

TEST_F(FilmCommand, TakesASnapshotAtOnceAndEveryEveryGamesAfterAndAppends)
{
    // Quotes, blanks and a dollar sign in the name must survive the shell and the runner's own
    // splitting of the command.
    const std::string film = path("a film \"of\" $(x).snap");
    Result r = run({"--seed", "5", "-e", "film " + film + " 250", "-e", "multiple 1000", "-e", "step 500",
                    "-e", "film off", "-e", "multiple 300"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<FilmSnapshot> s = snapshots(film);
    std::vector<long long> games;
    for (const FilmSnapshot& f : s)
        games.push_back(f.games);
    // Games of multiple and step count alike: 1000 and 500 give the snapshot at the start and six
    // more. The 300 games after film off add none.
    EXPECT_EQ(games, (std::vector<long long>{0, 250, 500, 750, 1000, 1250, 1500}));
    EXPECT_EQ(s.front().agents(), 20u);
    EXPECT_EQ(s.front().f1.size(), 0u);  // a new population has no vowels yet
    EXPECT_GT(s.back().f1.size(), 20u);

    // A second run goes on in the same file.
    r = run({"-e", "film " + film + " 100", "-e", "multiple 200"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The new run adds its snapshots at 0, 100 and 200 games, hence 3.
    EXPECT_EQ(snapshots(film).size(), s.size() + 3);
}

TEST_F(FilmCommand, RefusesWhatItCannotWriteAndSaysWhy)
{
    std::ofstream(path("table.tsv")) << "games\tsystem_size\n";
    // A pipe without a reader would block a plain open for writing, so the refusal has to come
    // before that.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const struct {
        std::string command;
        std::string message;
    } cases[] = {
        {"film " + path("table.tsv") + " 10", path("table.tsv") + ": holds something other than film snapshots"},
        {"film " + path("fifo") + " 10", path("fifo") + ": not a regular file"},
        {"film /dev/null 10", "/dev/null: not a regular file"},
        {"film " + path("no/such/dir/f.snap") + " 10", path("no/such/dir/f.snap") + ": No such file or directory"},
        {"film " + path("f.snap") + " 0", "Please enter an integer between 1 and 2147483647."},
        {"film " + path("f.snap") + " ten", "Please enter an integer."},
        {"film", "usage: film PATH EVERY | film off"},
        {"film " + path("f.snap"), "usage: film PATH EVERY | film off"},
    };
    for (const auto& c : cases) {
        const Result r = run({"-e", c.command});
        EXPECT_EQ(r.status, 1) << c.command;
        // The whole of standard error is compared, so an extra line would fail too.
        EXPECT_EQ(r.err, "nolva-sim: line 1: " + c.message + "\n") << c.command;
    }
    // The table is as it was.
    std::ifstream in(path("table.tsv"));
    // The refused command must not have emptied or replaced the file.
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "games\tsystem_size");
}

}  // namespace
