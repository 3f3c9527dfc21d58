/*
 * Holds what the engines share: stop signals, progress on standard error and the closing reports.
 * Signal handlers do no work of their own beyond counting stop requests, and pauseBriefly gives a
 * waiting loop its chance to look at that count and at its children. Progress is told of each
 * ended run and either redraws one terminal line or notes a line per run. At the end the results
 * directory, not the progress count, decides what is reported and which exit status is returned.
 */
#include "cli/SweepEngine.h"
#include "cli/SweepTypology.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

volatile std::sig_atomic_t stopRequested = 0;

namespace {

void onStopSignal(int)
{
    // A handler may do very little safely, so it only raises the count; stopping the runs is left
    // to the code that reads it.
    stopRequested = stopRequested + 1;
}

// Empty but needed: SIGCHLD is ignored by default, and an ignored signal does not cut nanosleep
// short.
void onChildEnded(int) {}

}  // namespace

void note(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", sweepProgram, message.c_str());
}

void fatal(const std::string& message, int status)
{
    note(message);
    // std::exit does not unwind the stack, so destructors of the callers' local objects do not
    // run; files they hold open, and the locks on them, go when the process ends.
    std::exit(status);
}

// Ctrl-C and kill ask the sweep to stop; waiting calls are interrupted.
void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, so a blocking call may fail with EINTR once these handlers are in place, and
    // code that makes one has to expect that.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A child's end interrupts the pause between looks at the children.
    struct sigaction child {};
    child.sa_handler = onChildEnded;
    sigemptyset(&child.sa_mask);
    // Only a child's end matters here; one that is merely stopped or continued sends no signal.
    child.sa_flags = SA_NOCLDSTOP;
    sigaction(SIGCHLD, &child, nullptr);
}

void pauseBriefly()
{
    // Never an indefinite wait: a signal that arrives just before a
    // blocking wait would otherwise go unnoticed until a child ends, and a
    // child that ignores SIGTERM never does.
    const timespec pause{0, 50 * 1000 * 1000};
    // The rest of an interrupted pause is not slept: waking early is the point, and the caller
    // looks again.
    nanosleep(&pause, nullptr);
}

std::string duration(double seconds)
{
    // Rounds to the nearest second first, so that the parts carry properly: 59.6 becomes 60 and
    // shows as "1:00", and 3725 shows as "1:02:05".
    const long long s = static_cast<long long>(seconds + 0.5);
    char buffer[32];
    if (s >= 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
    return buffer;
}

Progress::Progress(std::size_t total, std::size_t alreadyDone, bool quiet)
    : total(total), done(alreadyDone), startedWith(alreadyDone), quiet(quiet),
      terminal(::isatty(STDERR_FILENO) != 0), began(std::chrono::steady_clock::now())
{
}

void Progress::finished(const std::string& id, bool ok, std::size_t running)
{
    // A failed run is not counted as done, so with failures the bar stays short of full.
    if (ok)
        ++done;
    if (quiet)
        return;
    if (!terminal) {
        note("run " + id + (ok ? " finished" : " failed") + " (" + std::to_string(done) + "/" +
             std::to_string(total) + ")");
        return;
    }
    draw(running);
}

void Progress::draw(std::size_t running)
{
    if (quiet || !terminal)
        return;
    constexpr int width = 30;
    // No runs at all gives a full bar instead of a division by zero; 7 of 20 fills 7 * 30 / 20 =
    // 10 places.
    const int filled = total ? static_cast<int>(done * width / total) : width;
    std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(width - filled), '-') + "] " + std::to_string(done) +
                       "/" + std::to_string(total) + " runs, " + std::to_string(running) + " running";
    // Runs finished before this process began took none of its time, so they are left out of the
    // average. With 4 done here in 40 seconds and 6 to go, the estimate is 10 * 6 = 60 seconds,
    // "1:00".
    const std::size_t doneHere = done - startedWith;
    if (doneHere > 0 && done < total) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        line += ", " + duration(elapsed / static_cast<double>(doneHere) * static_cast<double>(total - done)) + " left";
    }
    line += "   ";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    shown = true;
}

void Progress::close()
{
    // The bar ends without a newline, so one is due before other output, but only if a bar was
    // drawn; clearing shown makes a second call harmless.
    if (shown)
        std::fputs("\n", stderr);
    shown = false;
}

double Progress::seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

std::string selfPath()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(sweepProgram) : self.string();
}

int reportInterrupted(const SweepDirectory& sweep, const RunList& list)
{
    std::size_t finished = 0;
    // Counted from the disk, so runs finished by earlier sweeps in this directory are included.
    for (const RunEntry& run : list.runs)
        finished += sweep.isFinished(run.id) ? 1 : 0;
    note("interrupted: " + std::to_string(finished) + " of " + std::to_string(list.runs.size()) +
         " runs finished; run the same command again to finish the others");
    return exitInterrupted;
}

int collectAndReport(const SweepDirectory& sweep, const RunList& list)
{
    SweepDirectory::Summary summary;
    std::string error;
    // Comes first because it fills the summary that everything below reports from; if it fails,
    // the program ends here.
    if (!sweep.collect(list, summary, error))
        fatal(error);
    writeSweepTypologyAfterCollect(sweep, list);
    for (const std::string& failure : summary.failures)
        note(failure);
    if (!summary.shortRuns.empty()) {
        std::string runs;
        // Names at most ten runs, with the full count in front: 12 short runs show ten names and
        // ", ...".
        for (std::size_t k = 0; k < summary.shortRuns.size() && k < 10; ++k)
            runs += (k ? ", " : "") + summary.shortRuns[k];
        if (summary.shortRuns.size() > 10)
            runs += ", ...";
        note(std::to_string(summary.shortRuns.size()) + " run(s) played fewer than the " +
             (summary.gamesAsked.empty() ? std::string() : summary.gamesAsked + " ") +
             "games asked (fewer than two agents were left): " + runs + "; see games and games_asked in final.tsv");
    }
    note(std::to_string(summary.finished) + " of " + std::to_string(list.runs.size()) + " runs finished" +
         (summary.failures.empty() ? "" : ", " + std::to_string(summary.failures.size()) + " failed") +
         (summary.missing ? ", " + std::to_string(summary.missing) + " not run yet" : "") + "; tables in " +
         sweep.path());
    // Runs not yet run also make the status exitFailed, not just failed ones; short runs are
    // reported but not looked at here.
    return summary.finished == list.runs.size() ? 0 : exitFailed;
}
