// The local engine: the runs as child processes on this machine's cores. The
// workers of the other engines run their share of the runs the same way.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "cli/SweepEngine.h"

// Keeps up to jobs runs going as child processes and reaps them one by one until none is left.
// runLocal picks the unfinished runs, hands them to runRuns, then merges and reports. Each pass of
// runRuns hands stop requests on to the children, fills the free places, then collects at most one
// ended child; the map of running children links these steps. The sweep directory decides what
// counts as finished. jobs must be at least 1, or the loop ends with nothing started.
RunOutcome runRuns(const SweepDirectory& sweep, const std::vector<const RunEntry*>& pending, int jobs,
                   double killAfter, Progress& progress)
{
    using Clock = std::chrono::steady_clock;
    RunOutcome outcome;
    catchStopSignals();
    // A child stays in here until waitpid() has reaped it, so its pid cannot yet belong to another
    // process when it is signalled.
    std::map<pid_t, StartedRun> running;
    std::size_t next = 0;
    int stopsSeen = 0;
    bool killed = false;
    Clock::time_point stoppedAt;
    progress.draw(0);
    for (;;) {
        // Ctrl-C reaches the runs from the terminal too; a kill reaches only
        // this process, so the runs are stopped here as well. A run that
        // does not end when asked is killed after a while, or at once when
        // asked a second time.
        const int stops = static_cast<int>(stopRequested);
        // stopRequested is a count: if it goes from 0 to 2 between two passes, SIGTERM and SIGKILL
        // are both sent in this one.
        if (stops > stopsSeen) {
            if (stopsSeen == 0) {
                stoppedAt = Clock::now();
                for (const auto& [child, run] : running)
                    kill(child, SIGTERM);
            }
            if (stops > 1 && !killed) {
                killed = true;
                for (const auto& [child, run] : running)
                    kill(child, SIGKILL);
            }
            stopsSeen = stops;
        }
        const bool stopping = stopsSeen > 0;
        if (stopping && !killed &&
            std::chrono::duration<double>(Clock::now() - stoppedAt).count() >= killAfter) {
            killed = true;
            for (const auto& [child, run] : running)
                kill(child, SIGKILL);
        }
        while (!stopping && outcome.startFailure.empty() && next < pending.size() &&
               running.size() < static_cast<std::size_t>(jobs)) {
            const RunEntry& run = *pending[next++];
            // Asked again because the run may have finished since the list was made, and
            // nolva-sweep's worker passes runs it has not checked. A finished or busy run takes no
            // place.
            if (sweep.isFinished(run.id))
                continue;
            StartedRun started;
            std::string error;
            switch (sweep.start(run, started, error)) {
            case SweepDirectory::Start::Started:
                running[started.pid] = started;
                progress.draw(running.size());
                break;
            case SweepDirectory::Start::Busy:
                ++outcome.busy;
                break;
            case SweepDirectory::Start::Failed:
                // The next run would most likely fail the same way: start
                // nothing more, but let the running ones finish.
                sweep.recordFailure(run, error);
                outcome.startFailure = error;
                ++outcome.failed;
                progress.finished(run.id, false, running.size());
                break;
            }
        }
        if (running.empty())
            break;
        int status = 0;
        // Polls rather than blocks, so that a stop request or the end of killAfter is noticed
        // while runs are still going.
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid == 0 || (pid < 0 && errno == EINTR)) {
            pauseBriefly();
            continue;
        }
        if (pid < 0) {
            progress.close();
            fatal(std::string("waiting for the runs: ") + std::strerror(errno));
        }
        const auto found = running.find(pid);
        if (found == running.end())
            continue;
        // Copied first, since the erase destroys the map's entry; erased before the progress call,
        // so that its count leaves this run out.
        StartedRun started = found->second;
        running.erase(found);
        const bool cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // During a stop, a run that exits with 0 is still handed over as a normal end; any other
        // end is marked as interrupted and not counted as failed.
        const bool ok = sweep.finish(started, status, stopping && !cleanExit);
        if (!ok && !stopping)
            ++outcome.failed;
        if (!stopping || ok)
            progress.finished(started.run->id, ok, running.size());
    }
    outcome.interrupted = stopsSeen > 0;
    return outcome;
}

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
    const RunOutcome outcome = runRuns(sweep, pending, o.jobs, o.killAfter, progress);
    progress.close();
    if (outcome.busy)
        note(std::to_string(outcome.busy) + " run(s) skipped: another process is running them");
    if (outcome.interrupted)
        return reportInterrupted(sweep, list);
    if (!outcome.startFailure.empty())
        note("stopped starting runs: " + outcome.startFailure);
    else if (!o.quiet)
        note("took " + duration(progress.seconds()));
    return collectAndReport(sweep, list);
}
