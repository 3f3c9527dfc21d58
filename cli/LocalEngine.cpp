// The local engine: the runs as child processes on this machine's cores.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cli/SweepEngine.h"
#include "io/FileReplacement.h"

namespace fs = std::filesystem;

int runLocal(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o)
{
    std::vector<const RunEntry*> pending;
    std::size_t alreadyDone = 0;
    for (const RunEntry& run : list.runs) {
        if (sweep.isFinished(run.id))
            ++alreadyDone;
        else
            pending.push_back(&run);
    }
    Progress progress(list.runs.size(), alreadyDone, o.quiet);
    catchStopSignals();
    std::map<pid_t, const RunEntry*> running;
    std::size_t next = 0;
    bool stopping = false;
    progress.draw(0);
    while (next < pending.size() || !running.empty()) {
        // Ctrl-C reaches the runs from the terminal too; a kill reaches only
        // this process, so the runs are stopped here as well.
        if (stopRequested && !stopping) {
            stopping = true;
            for (const auto& [child, run] : running)
                kill(child, SIGTERM);
        }
        while (!stopRequested && next < pending.size() && running.size() < static_cast<std::size_t>(o.jobs)) {
            const RunEntry& run = *pending[next++];
            std::string error;
            const pid_t pid = sweep.start(run, error);
            if (pid < 0) {
                progress.close();
                fatal(error);
            }
            running[pid] = &run;
            progress.draw(running.size());
        }
        if (stopRequested && next < pending.size())
            next = pending.size();
        if (running.empty())
            break;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR)
                continue;
            progress.close();
            fatal(std::string("waiting for the runs: ") + std::strerror(errno));
        }
        const auto found = running.find(pid);
        if (found == running.end())
            continue;
        const RunEntry& run = *found->second;
        running.erase(found);
        const bool cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const bool ok = sweep.finish(run, status, stopRequested && !cleanExit);
        if (!stopRequested || ok)
            progress.finished(run.id, ok, running.size());
    }
    progress.close();
    if (stopRequested) {
        std::size_t finished = 0;
        for (const RunEntry& run : list.runs)
            finished += sweep.isFinished(run.id) ? 1 : 0;
        note("interrupted: " + std::to_string(finished) + " of " + std::to_string(list.runs.size()) +
             " runs finished; run the same command again to finish the others");
        return exitInterrupted;
    }
    if (!o.quiet)
        note("took " + duration(progress.seconds()));
    return collectAndReport(sweep, list);
}
