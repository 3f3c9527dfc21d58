#pragma once

// The fixture of the tests that attack nolva-sweep as a hostile user would:
// a scratch directory with a two-run experiment and a runner that waits for
// the test's word (a release file), so that every moment is deterministic;
// sweeps started in the foreground or the background, and their runners
// found and killed afterwards whatever happened.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "CliTestSupport.h"

extern char** environ;

// The program under test; NOLVA_TEST_SWEEP runs these tests against another
// build (to show that they fail there).
inline std::string sweepProgram()
{
    const char* other = std::getenv("NOLVA_TEST_SWEEP");
    return other && *other ? other : NOLVA_SWEEP;
}

inline const char* const twoRuns = "name = \"two\"\n"
                            "games = 300\n"
                            "measure_every = 100\n"
                            "seeds = 2\n";

inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline bool alive(pid_t pid)
{
    return pid > 0 && kill(pid, 0) == 0;
}

class SweepHardening : public ScratchDirectoryTest {
protected:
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
        std::filesystem::permissions(path("waiting-sim"), std::filesystem::perms::owner_all);
    }

    void TearDown() override
    {
        // Nothing this test started may outlive it.
        writeFile(path("release"), "");
        for (pid_t pid : launched)
            if (alive(pid)) {
                kill(pid, SIGKILL);
                int status = 0;
                waitpid(pid, &status, 0);
            }
        for (const char* seed : {"1", "2", "3", "4"}) {
            const std::string file = path(std::string("started.") + seed);
            if (std::filesystem::exists(file))
                kill(std::atoi(readFile(file).c_str()), SIGKILL);
        }
        ScratchDirectoryTest::TearDown();
    }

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
        std::vector<std::string> words = {sweepProgram()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int failure = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(failure, 0);
        launched.push_back(pid);
        return pid;
    }

    // The exit status of a launched sweep, or -1 when it did not end in time.
    static int exitOf(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        int status = 0;
        const bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!ended)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t startedRunner(const std::string& seed)
    {
        const std::string file = path("started." + seed);
        if (!waitFor([&] { return std::filesystem::exists(file) && !readFile(file).empty(); }))
            return -1;
        const pid_t pid = std::atoi(readFile(file).c_str());
        launched.push_back(pid);
        return pid;
    }

    std::string tables(const std::string& results)
    {
        return readFile(results + "/trace.tsv") + "\n--\n" + readFile(results + "/final.tsv") + "\n--\n" +
               readFile(results + "/systems.tsv");
    }

    std::vector<std::string> leftovers(const std::string& results)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(results)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".part" || name.rfind(".nolva-", 0) == 0)
                found.push_back(entry.path().string());
        }
        return found;
    }

    std::vector<pid_t> launched;
};
