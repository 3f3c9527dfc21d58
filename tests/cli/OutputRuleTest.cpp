// One rule for every output of every program: a file is written where
// nothing is yet or where a regular file is. A symbolic link (to a file, or
// dangling), a FIFO, a device or a folder where an output goes is refused
// with the reason, left exactly as it was, and no program waits on it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "CliTestSupport.h"

namespace fs = std::filesystem;

namespace {

// What is at a path, as far as an output could change it.
struct Entry {
    bool exists = false;
    mode_t type = 0;
    std::string linkTarget;
    std::string contents;
    std::set<std::string> inside;
    bool operator==(const Entry&) const = default;
};

Entry entryAt(const std::string& p)
{
    Entry e;
    struct stat info {};
    if (::lstat(p.c_str(), &info) != 0)
        return e;
    e.exists = true;
    e.type = info.st_mode & S_IFMT;
    if (S_ISLNK(info.st_mode))
        e.linkTarget = fs::read_symlink(p).string();
    if (S_ISREG(info.st_mode)) {
        std::ifstream in(p, std::ios::binary);
        e.contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (S_ISDIR(info.st_mode))
        for (const auto& entry : fs::directory_iterator(p))
            e.inside.insert(entry.path().filename().string());
    return e;
}

// What an output's place is made into, and what the refusal says.
struct Kind {
    const char* name;
    const char* says;
};
const Kind kinds[] = {
    {"a link to a regular file", ": a symbolic link; no file is written through a link"},
    {"a dangling link", ": a dangling symbolic link; no file is written through a link"},
    {"a FIFO", ": not a regular file"},
    {"a device", ": not a regular file"},
    {"a folder", ": Is a directory"},
};

class OutputRule : public ScratchDirectoryTest {
protected:
    // Makes kind at place; false when this machine cannot (a device node
    // needs the right to make one).
    // A link's target holds what the place held, so that a program that
    // reads its earlier output first reads what it wrote.
    bool make(const Kind& kind, const std::string& place, const std::string& earlier)
    {
        const std::string victims = path("victims");
        fs::create_directories(victims);
        const std::string name = kind.name;
        if (name == "a link to a regular file") {
            writeFile(victims + "/precious", earlier);
            fs::create_symlink(victims + "/precious", place);
        } else if (name == "a dangling link") {
            fs::create_symlink(victims + "/nothing-yet", place);
        } else if (name == "a FIFO") {
            if (::mkfifo(place.c_str(), 0600) != 0)
                return false;
        } else if (name == "a device") {
            // A node of the null device, where a device can be made.
            if (::mknod(place.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                return false;
        } else {
            fs::create_directory(place);
            writeFile(place + "/inside", "mine");
        }
        return true;
    }

    // Runs line with the kind at place and checks the rule: refused with the
    // reason, everything as it was, no temporary file left, nothing waited on.
    // says, where given, is the program's own refusal of anything but a file
    // it wrote there itself, in place of the rule's words.
    void check(const std::string& what, const std::string& place, const std::function<std::string()>& line,
               const char* says = nullptr)
    {
        const std::string earlier = fs::is_regular_file(place) ? readFile(place) : "keep me";
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(what + " to " + kind.name);
            fs::remove_all(place);
            fs::remove_all(path("victims"));
            if (!make(kind, place, earlier)) {
                std::printf("note: %s to %s not tried: this machine cannot make one\n", what.c_str(), kind.name);
                continue;
            }
            const Entry before = entryAt(place);
            const Entry victims = entryAt(path("victims"));
            const std::string command = line();
            // A FIFO that held a program would end the test here, not hang it.
            const Result r = shell("timeout 120 " + command);
            EXPECT_NE(r.status, 0) << command;
            EXPECT_NE(r.status, 124) << "waited on " << kind.name;
            if (says) {
                const auto named = r.err.find(place + ": ");
                EXPECT_TRUE(named != std::string::npos && r.err.find(says, named) != std::string::npos) << r.err;
            } else {
                EXPECT_NE(r.err.find(place + kind.says + "\n"), std::string::npos) << r.err;
            }
            EXPECT_EQ(entryAt(place), before);
            EXPECT_EQ(entryAt(path("victims")), victims);
            EXPECT_EQ(readFile(path("victims/precious")), kind.name == std::string("a link to a regular file") ? earlier : "");
            for (const auto& entry : fs::recursive_directory_iterator(fs::path(place).parent_path())) {
                const std::string n = entry.path().filename().string();
                EXPECT_TRUE(n.rfind(".nolva-", 0) != 0 && entry.path().extension() != ".part") << entry.path();
            }
        }
        fs::remove_all(place);
    }

    std::string sim(const std::vector<std::string>& args)
    {
        std::string line = quote(NOLVA_SIM) + " --quiet --log " + quote(path("games.log"));
        for (const std::string& a : args)
            line += " " + quote(a);
        return line;
    }
};

TEST_F(OutputRule, HoldsForEveryFileTheRunnerWrites)
{
    const std::string p = path("output");
    const struct {
        const char* what;
        std::vector<std::string> script;  // PATH stands for the output
        const char* says = nullptr;
    } outputs[] = {
        {"save", {"save PATH"}},
        {"checkpoint", {"checkpoint PATH"}},
        // Only a path where this script kept its checkpoints before is taken.
        {"checkpoint-every", {"checkpoint-every PATH 10", "step 20"},
         " this script did not keep checkpoints in; remove it or keep the checkpoints elsewhere\n"},
        {"dump", {"dump PATH"}},
        {"params", {"params PATH"}},
        {"wav", {"wav 0.2 0.8 0.1 PATH"}},
        {"measure", {"measure PATH"}},
        {"systems", {"systems PATH"}},
        {"agents", {"agents PATH"}},
        {"vowels", {"vowels PATH"}},
        {"typology", {"typology PATH"}},
        {"trace", {"trace PATH 10", "multiple 20"}},
        {"trace-systems", {"trace-systems PATH 10", "multiple 20"}},
        {"film", {"film PATH 10", "multiple 20"}},
    };
    for (const auto& output : outputs) {
        check(output.what, p, [&] {
            std::vector<std::string> args;
            for (std::string line : output.script) {
                if (const auto at = line.find("PATH"); at != std::string::npos)
                    line.replace(at, 4, p);
                args.insert(args.end(), {"-e", line});
            }
            return sim(args);
        }, output.says);
    }
    // The game log, which warns and fails the run when its lines are lost.
    check("the game log", p, [&] {
        return quote(NOLVA_SIM) + " --quiet --log " + quote(p) + " -e 'log on' -e 'multiple 10'";
    });
}

#ifdef NOLVA_PLOT
TEST_F(OutputRule, HoldsForTheFilmsAndPicturesOfThePlotProgram)
{
    const std::string snapshots = path("film.snap");
    ASSERT_EQ(shell(sim({"-e", "film " + snapshots + " 10", "-e", "multiple 20"})).status, 0);
    const std::string film = path("film.mp4");
    check("a film", film, [&] { return quote(NOLVA_PLOT_PROGRAM) + " film " + quote(snapshots) + " " + quote(film); });

    writeFile(path("tiny.toml"), "games = 100\nmeasure_every = 50\nseeds = 1\n");
    const std::string results = path("results");
    const Result swept = shell(quote(NOLVA_SWEEP) + " " + quote(path("tiny.toml")) + " -o " + quote(results) +
                               " -j 1 --quiet");
    ASSERT_EQ(swept.status, 0) << swept.err;
    fs::create_directories(results + "/plots");
    const std::string picture = results + "/plots/success_over_games.png";
    check("a picture", picture, [&] { return quote(NOLVA_PLOT_PROGRAM) + " " + quote(results); });
}
#endif

TEST_F(OutputRule, HoldsForTheSweepsResults)
{
    writeFile(path("tiny.toml"), "games = 100\nmeasure_every = 50\nseeds = 1\n");
    const std::string results = path("results");
    const auto sweep = [&] {
        return quote(NOLVA_SWEEP) + " " + quote(path("tiny.toml")) + " -o " + quote(results) + " -j 1 --quiet";
    };
    // The list of runs, written before any run, and the merged table, after,
    // both written again when a seed is added.
    const Result first = shell(sweep());
    ASSERT_EQ(first.status, 0) << first.err;
    writeFile(path("tiny.toml"), "games = 100\nmeasure_every = 50\nseeds = 2\n");
    for (const char* name : {"runs.tsv", "final.tsv"}) {
        const std::string table = results + "/" + name;
        const std::string kept = readFile(table);
        check(name, table, sweep);
        writeFile(table, kept);  // for the next
    }
}

}  // namespace
