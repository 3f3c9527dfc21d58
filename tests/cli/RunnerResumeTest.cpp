// Runs killed while they keep checkpoints, and run again: every step goes on
// from the checkpoint it made, the traces, the film and the game log are cut
// back to it and go on, and a checkpoint that is not the step's, or a second
// process in the same place, is refused. The processes are killed for real
// (SIGKILL), at points the script reaches: the test reads the script's
// output until the point and kills the process while it waits for its next
// line.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "document/Checkpoint.h"
#include "document/FilmSnapshots.h"

#include "CliTestSupport.h"

extern char** environ;

namespace {

// The run: births, deaths and ageing, games played between the steps, a
// parameter changed between them, every output that follows the games.
// `steps` are the three steps' counts; a step of -1 and what follows are
// left out.
std::string resumeScript(const std::string& dir, const std::vector<int>& steps, bool finish)
{
    std::string script = "set chanceOfNewAgent 0.01\nset chanceOfDying 0.005\nset speedOfAging 0.01\nlog on\n"
                         "trace " + dir + "/t.tsv 70\ntrace-systems " + dir + "/c.tsv 300\n"
                         "film " + dir + "/f.film 150\ncheckpoint-every " + dir + "/kept.nolvack 500\n";
    const char* between[] = {"set lambda 0.32\nmultiple 300\n", "set formantNoise 0.1\n", ""};
    for (std::size_t k = 0; k < steps.size() && steps[k] >= 0; ++k)
        script += "step " + std::to_string(steps[k]) + "\n" + between[k];
    if (finish)
        script += "checkpoint-every off\nstate\nstats\nsave " + dir + "/pop.nolva\nmeasure " + dir + "/final.tsv\n";
    return script;
}

const std::vector<int> wholeRun = {1200, 1800, 900};
const char* const outputs[] = {"t.tsv", "c.tsv", "f.film", "log", "pop.nolva", "final.tsv"};

class Resume : public ScratchDirectoryTest {
protected:
    Result run(const std::string& dir, const std::string& script)
    {
        writeFile(dir + "/script.txt", script);
        return shell(quote(NOLVA_SIM) + " --seed 5 --log " + quote(dir + "/log") + " " + quote(dir + "/script.txt"));
    }

    // Starts nolva-sim on the script from a pipe and gives it the lines;
    // after them it waits for more.
    pid_t start(const std::string& dir, const std::string& script, int& output)
    {
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, (dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        const std::string log = dir + "/log";
        std::vector<std::string> args = {NOLVA_SIM, "--seed", "5", "--log", log, "-"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, NOLVA_SIM, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        EXPECT_EQ(::write(in[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
        // in[1] stays open: the runner waits for the next line.
        output = out[0];
        return pid;
    }

    // Reads the runner's output until it holds `mark`.
    static std::string readUntil(int output, const std::string& mark)
    {
        std::string text;
        char buffer[4096];
        while (text.find(mark) == std::string::npos) {
            const ssize_t n = ::read(output, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    static void kill(pid_t pid)
    {
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    // Plays the run up to `steps` (the step the kill falls in cut short) and
    // kills it there, with everything it wrote as it was.
    void killAfter(const std::string& dir, const std::vector<int>& steps)
    {
        int output = -1;
        const pid_t pid = start(dir, resumeScript(dir, steps, false) + "measure\n", output);
        const std::string said = readUntil(output, "average success");
        ::close(output);
        kill(pid);
        ASSERT_NE(said.find("average success"), std::string::npos) << readFile(dir + "/stderr");
    }

    // The run never stopped, in its own directory.
    std::string reference()
    {
        const std::string rd = path("reference");
        if (!std::filesystem::exists(rd)) {
            std::filesystem::create_directory(rd);
            const Result whole = run(rd, resumeScript(rd, wholeRun, true));
            EXPECT_EQ(whole.status, 0) << whole.err;
            writeFile(rd + "/out", whole.out);
        }
        return rd;
    }

    // Keeps the snapshots of a film up to game `games`.
    static void cutFilmAfter(const std::string& file, long long games)
    {
        std::vector<FilmSnapshot> snapshots;
        std::string error, warning;
        ASSERT_TRUE(readFilmFile(file, snapshots, error, warning)) << error;
        std::string kept = filmFileHeader();
        for (const FilmSnapshot& s : snapshots)
            if (s.games <= games)
                kept += encodeFilmSnapshot(s);
        writeFile(file, kept);
    }

    std::string freshDirectory(const std::string& name)
    {
        const std::string rd = path(name);
        std::filesystem::create_directory(rd);
        return rd;
    }
};

// Killed anywhere, run again, the run gives what it gives unstopped, every
// output to the byte: the film and the game log as well as the traces.
TEST_F(Resume, AKilledRunGoesOnInTheStepItWasInAndEndsAsIfNeverStopped)
{
    const std::string ref = reference();
    struct Case {
        const char* name;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"in the first step, rows after its last checkpoint", {1100}},
        {"in the second step, between checkpoints", {1200, 700}},
        {"in the second step, right at a checkpoint", {1200, 1000}},
        {"in the third step, before its first checkpoint", {1200, 1800, 250}},
        {"after the last step, its checkpoint 400 games back", {1200, 1800, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rd = freshDirectory("run-" + std::to_string(&c - cases));
        killAfter(rd, c.steps);
        const Result again = run(rd, resumeScript(rd, wholeRun, true));
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, readFile(ref + "/out"));
        for (const char* name : outputs)
            EXPECT_TRUE(readFile(rd + "/" + name) == readFile(ref + "/" + name)) << name;
    }
}

// The run does go on from the checkpoint, rather than play the step again:
// a checkpoint changed where only `stats` shows it (the counters play no
// part in the games) is taken up, and its change shows.
TEST_F(Resume, TheStepThatMadeTheCheckpointIsTheOneThatTakesItUp)
{
    const std::string ref = reference();
    for (const std::vector<int>& steps : {std::vector<int>{900}, std::vector<int>{1200, 700}}) {
        SCOPED_TRACE(steps.size());
        const std::string rd = freshDirectory("changed-" + std::to_string(steps.size()));
        killAfter(rd, steps);
        CheckpointContents contents;
        std::string error;
        ASSERT_TRUE(readCheckpointFile(rd + "/kept.nolvack", contents, error)) << error;
        contents.statistics.imitatedPhonemesAdded += 1000;
        writeFile(rd + "/kept.nolvack", writeCheckpoint(contents));

        const Result again = run(rd, resumeScript(rd, wholeRun, true));
        ASSERT_EQ(again.status, 0) << again.err;
        const auto imitated = [](const std::string& out) {
            const std::size_t at = out.find("imitated=");
            return at == std::string::npos ? -1 : std::stoi(out.substr(at + 9));
        };
        EXPECT_EQ(imitated(again.out), imitated(readFile(ref + "/out")) + 1000);
        EXPECT_TRUE(readFile(rd + "/f.film") == readFile(ref + "/f.film"));
    }
}

// What is not this step's checkpoint, or cannot give the step what it
// needs, is refused with what to do, and changes nothing.
TEST_F(Resume, ACheckpointThatIsNotTheStepsIsRefusedAndChangesNothing)
{
    // Another run (seed 6) of the same script, killed in its second step.
    const std::string other = freshDirectory("other");
    writeFile(other + "/script.txt", resumeScript(other, {1200, 700}, false));
    ASSERT_EQ(shell(quote(NOLVA_SIM) + " --seed 6 --log " + quote(other + "/log") + " " + quote(other + "/script.txt"))
                  .status,
              0);

    struct Case {
        const char* name;
        std::function<void(const std::string& rd)> damage;
        std::string message;  // after "nolva-sim: line N: "
    };
    const auto kept = [](const std::string& rd) { return rd + "/kept.nolvack"; };
    const Case cases[] = {
        {"damaged",
         [&](const std::string& rd) {
             std::string bytes = readFile(kept(rd));
             bytes[bytes.size() / 2] ^= 0x10;
             writeFile(kept(rd), bytes);
         },
         "kept.nolvack: damaged: its checksum does not match; remove {dir}/kept.nolvack and "
         "{dir}/kept.nolvack.step to play the run from the beginning"},
        {"another run's, copied in",
         [&](const std::string& rd) { std::filesystem::copy_file(kept(other), kept(rd),
                                                                 std::filesystem::copy_options::overwrite_existing); },
         "kept.nolvack: the checkpoint of another run (made by step 2 from game 1500, state "},
        {"written by the checkpoint command",
         [&](const std::string& rd) {
             CheckpointContents contents;
             std::string error;
             ASSERT_TRUE(readCheckpointFile(kept(rd), contents, error)) << error;
             contents.madeBy.clear();
             writeFile(kept(rd), writeCheckpoint(contents));
         },
         "kept.nolvack: the checkpoint of another run (made by no step of a script, which "},
        {"a dangling symbolic link",
         [&](const std::string& rd) {
             std::filesystem::remove(kept(rd));
             std::filesystem::create_symlink(rd + "/nowhere", kept(rd));
         },
         "kept.nolvack: a symbolic link to nothing, not a checkpoint; remove "},
        {"the game log's lines cut short",
         [&](const std::string& rd) {
             const std::string lines = readFile(kept(rd) + ".log");
             writeFile(kept(rd) + ".log", lines.substr(0, lines.size() / 3));
         },
         "kept.nolvack.log: holds "},
        {"the film cut short in an earlier step",
         [&](const std::string& rd) { cutFilmAfter(rd + "/f.film", 600); },
         "f.film: not what this run wrote there before it was stopped (from byte "},
        {"the film without the snapshots of the step",
         [&](const std::string& rd) { cutFilmAfter(rd + "/f.film", 1500); },
         "f.film: its last snapshot is at game -1, not at game 1950 as the checkpoint {dir}/kept.nolvack needs; "
         "remove "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rd = freshDirectory("refused-" + std::to_string(&c - cases));
        killAfter(rd, {1200, 700});
        c.damage(rd);
        std::vector<std::string> before;
        for (const char* name : {"kept.nolvack", "kept.nolvack.step", "kept.nolvack.log", "t.tsv", "c.tsv", "f.film"})
            before.push_back(readFile(rd + "/" + name));
        const Result again = run(rd, resumeScript(rd, wholeRun, true));
        EXPECT_EQ(again.status, 1);
        std::string message = c.message;
        for (std::size_t at; (at = message.find("{dir}")) != std::string::npos;)
            message.replace(at, 5, rd);
        EXPECT_NE(again.err.find(": " + rd + "/" + message), std::string::npos) << again.err;
        std::size_t k = 0;
        for (const char* name : {"kept.nolvack", "kept.nolvack.step", "kept.nolvack.log", "t.tsv", "c.tsv", "f.film"})
            EXPECT_TRUE(readFile(rd + "/" + name) == before[k++]) << name;
        EXPECT_FALSE(std::filesystem::exists(rd + "/final.tsv"));
    }
}

// One process at a time keeps checkpoints in a path, and appends to a trace
// or a film: a second copy of the run is refused before it writes anything,
// and once the first is killed the files are free again.
TEST_F(Resume, ASecondProcessOnTheSameFilesIsRefusedAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* firstHolds;  // the first process's lines, {dir} its directory
        const char* secondRuns;  // the second's, or "" for the whole run
        std::string message;     // after "nolva-sim: line N: {dir}/"
    };
    const Case cases[] = {
        {"the checkpoints", "checkpoint-every {dir}/kept.nolvack 500\n",
         "checkpoint-every {dir}/kept.nolvack 100\nstep 300\n",
         "kept.nolvack: another process keeps its checkpoints here (process {pid}); wait for it to end, or keep the "
         "checkpoints elsewhere"},
        {"the traces and the film", "trace {dir}/t.tsv 70\nfilm {dir}/f.film 150\nmultiple 400\n", "",
         "t.tsv: another process appends to it; wait for it to end, or write elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rd = freshDirectory("locked-" + std::to_string(&c - cases));
        const auto fill = [&](std::string text, pid_t pid) {
            for (const auto& [key, value] : {std::pair<std::string, std::string>{"{dir}", rd}, {"{pid}", std::to_string(pid)}})
                for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                    text.replace(at, key.size(), value);
            return text;
        };
        int output = -1;
        const pid_t first = start(rd, fill(c.firstHolds, 0) + "state\n", output);
        ASSERT_NE(readUntil(output, "agents=").find("agents="), std::string::npos);
        std::vector<std::string> before;
        for (const char* name : {"t.tsv", "f.film"})
            before.push_back(readFile(rd + "/" + name));

        const Result second = run(rd, *c.secondRuns ? fill(c.secondRuns, 0) : resumeScript(rd, wholeRun, true));
        EXPECT_EQ(second.status, 1);
        EXPECT_NE(second.err.find(": " + rd + "/" + fill(c.message, first) + "\n"), std::string::npos) << second.err;
        std::size_t k = 0;
        for (const char* name : {"t.tsv", "f.film"})
            EXPECT_TRUE(readFile(rd + "/" + name) == before[k++]) << name;
        EXPECT_FALSE(std::filesystem::exists(rd + "/kept.nolvack.step"));

        ::close(output);
        kill(first);
        for (const char* name : {"t.tsv", "f.film"})
            std::filesystem::remove(rd + "/" + name);
        const Result after = run(rd, resumeScript(rd, wholeRun, true));
        EXPECT_EQ(after.status, 0) << after.err;
        EXPECT_EQ(after.out, readFile(reference() + "/out"));
        EXPECT_FALSE(std::filesystem::exists(rd + "/kept.nolvack.lock"));
    }
}

}  // namespace
