#include "cli/SweepDirectory.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/Spawn.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"

namespace {

std::string part(const std::string& path)
{
    return path + partSuffix;
}

// The outputs the runner appends to as the games go.
bool isTrace(std::string_view name)
{
    return name == "trace.tsv" || name == "categories.tsv";
}

// Written in place without a flush to the disk: a script is made again from
// the experiment whenever it is missing or differs, so losing one costs
// nothing, and preparing a large sweep must not wait for the disk per run.
bool writeSmallFile(const std::string& path, const std::string& text, std::string& error)
{
    const int fd = openOutputFile(path, O_TRUNC, error);
    if (fd < 0)
        return false;
    const int failure = writeAll(fd, text);
    if (::close(fd) != 0 && failure == 0) {
        error = pathError(path, errno);
        return false;
    }
    if (failure != 0) {
        error = pathError(path, failure);
        return false;
    }
    return true;
}

}  // namespace

void SweepDirectory::removeLeftovers(const std::string& rd) const
{
    // A run that kept a checkpoint goes on from it, and the runner cuts its
    // traces back to it: they stay.
    const bool resumable = entryExists(rd + "/" + runCheckpoint);
    for (const char* name : runOutputs)
        if (!resumable || !isTrace(name))
            ::unlink(part(rd + "/" + name).c_str());
    if (!resumable)
        for (const char* beside : {".step", ".log"})
            ::unlink((rd + "/" + runCheckpoint + beside).c_str());
    // The runner's lock of its checkpoints, left by one that was killed or
    // failed; no runner holds it while the run is ours.
    ::unlink((rd + "/" + runCheckpoint + ".lock").c_str());
    ::unlink((rd + "/game.log").c_str());
    // A save the runner did not finish leaves its temporary file behind.
    if (DIR* folder = ::opendir(rd.c_str())) {
        std::vector<std::string> stale;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.size() == 13 && name.rfind(".nolva-", 0) == 0)
                stale.push_back(rd + "/" + name);
        }
        ::closedir(folder);
        for (const std::string& path : stale)
            ::unlink(path.c_str());
    }
}


bool SweepDirectory::scriptOf(const RunEntry& run, std::string& script) const
{
    if (!fillScript(pattern, run.id, runDir(run.id), run.values, script))
        return false;
    if (run.startSha256.empty())
        return true;
    // The template names the file as the experiment does; the run reads the
    // copy of the content it is known by.
    for (const std::string command : {"\nstart-from ", "\nopen "}) {
        const std::size_t at = script.find(command);
        if (at == std::string::npos)
            continue;
        const std::size_t begin = at + command.size();
        const std::size_t end = script.find('\n', begin);
        const std::string path = script.substr(begin, end - begin);
        script.replace(begin, path.size(), startCopy(run.startSha256, path));
        return true;
    }
    return false;
}

std::vector<std::string> SweepDirectory::command(const RunEntry& run) const
{
    const std::string rd = runDir(run.id);
    return {simulator, "--quiet", "--seed", std::to_string(run.seed), "--log", rd + "/game.log", rd + "/script.txt"};
}

SweepDirectory::Start SweepDirectory::start(const RunEntry& run, StartedRun& started, std::string& error) const
{
    const std::string rd = runDir(run.id);
    started = StartedRun();
    started.run = &run;
    if (::mkdir(rd.c_str(), 0755) != 0 && errno != EEXIST) {
        error = pathError(rd, errno);
        return Start::Failed;
    }
    const std::string lockPath = rd + "/run.lock";
    const int fd = openOutputFile(lockPath, O_RDWR, error);
    if (fd < 0)
        return Start::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (errno == EWOULDBLOCK) {
            error = "run " + run.id + " is being run by another process";
            return Start::Busy;
        }
        error = pathError(lockPath, errno);
        return Start::Failed;
    }
    // Finished by another process while we waited for it.
    if (isFinished(run.id)) {
        ::close(fd);
        error = "run " + run.id + " has finished meanwhile";
        return Start::Busy;
    }
    // What an earlier, interrupted attempt left goes first (the trace
    // appends); only now, with the run ours, is that safe.
    removeLeftovers(rd);
    ::unlink((rd + "/failed.txt").c_str());
    std::string script;
    if (!scriptOf(run, script)) {
        ::close(fd);
        error = printablePath(dir) + "/script-template.txt: damaged";
        return Start::Failed;
    }
    if (!writeSmallFile(rd + "/script.txt", script, error)) {
        ::close(fd);
        return Start::Failed;
    }

    ChildSetup setup;
    setup.errors = rd + "/stderr.txt";
    if (!checkOutputPath(setup.errors, error)) {
        ::close(fd);
        return Start::Failed;
    }
    // nolva-sim cannot tidy up after itself anyway; what it leaves, the next
    // attempt removes.
    setup.deathSignal = SIGKILL;
    const pid_t pid = spawnProgram(command(run), setup, error);
    if (pid < 0) {
        ::close(fd);
        return Start::Failed;
    }
    started.pid = pid;
    started.lock = fd;
    return Start::Started;
}

bool SweepDirectory::finish(StartedRun& started, int waitStatus, bool interrupted) const
{
    const RunEntry& run = *started.run;
    const std::string rd = runDir(run.id);
    ::unlink((rd + "/game.log").c_str());
    const bool ended = WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
    bool complete = ended && !interrupted;
    for (const char* name : runOutputs)
        complete = complete && entryExists(part(rd + "/" + name));
    bool kept = false;
    if (complete) {
        kept = true;
        for (const char* name : runOutputs)
            if (kept && ::rename(part(rd + "/" + name).c_str(), (rd + "/" + name).c_str()) != 0)
                kept = false;
        if (kept) {
            // The checkpoint, made at the end, stays as the run's state there
            // (with the steps it belongs to), under a name no rerun takes for
            // a killed run's: asked for more games, the run goes on from it.
            // A run followed until it settled keeps none.
            for (const char* beside : {"", ".step", ".log"}) {
                const std::string from = rd + "/" + runCheckpoint + beside;
                const std::string to = rd + "/" + runFinalState + beside;
                if (::rename(from.c_str(), to.c_str()) != 0)
                    ::unlink(to.c_str());
            }
            ::unlink((rd + "/" + runCheckpoint + ".lock").c_str());
            ::unlink((rd + "/final.tsv.shorter").c_str());
            struct stat info {};
            if (::stat((rd + "/stderr.txt").c_str(), &info) == 0 && info.st_size == 0)
                ::unlink((rd + "/stderr.txt").c_str());
            ::unlink((rd + "/failed.txt").c_str());
        }
    }
    if (!kept) {
        removeLeftovers(rd);
        if (interrupted) {
            ::unlink((rd + "/stderr.txt").c_str());
        } else {
            std::string why;
            if (WIFEXITED(waitStatus))
                why = "exit status " + std::to_string(WEXITSTATUS(waitStatus));
            else if (WIFSIGNALED(waitStatus))
                why = std::string("killed by signal ") + strsignal(WTERMSIG(waitStatus));
            if (ended)
                why = "its tables are missing";
            recordFailure(run, why);
        }
    }
    if (started.lock >= 0)
        ::close(started.lock);
    started.lock = -1;
    started.pid = -1;
    return kept;
}


void SweepDirectory::recordFailure(const RunEntry& run, const std::string& why) const
{
    std::string error;
    writeSmallFile(runDir(run.id) + "/failed.txt", printableText(why) + "\n" + shellLine(command(run)) + "\n", error);
}

void SweepDirectory::tidy(const RunEntry& run) const
{
    const std::string rd = runDir(run.id);
    const int fd = ::open((rd + "/run.lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && !isFinished(run.id))
        removeLeftovers(rd);
    ::close(fd);
}

