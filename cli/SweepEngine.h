#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "cli/Spawn.h"
#include "cli/SweepDirectory.h"

// The engines that run a sweep's runs (local cores, GNU parallel, a Slurm job
// array) and what they share: the options, progress on standard error,
// stopping on a signal, and the closing merge and report. Each engine lives
// in a file of its own; nolva-sweep's main chooses one.

struct SweepOptions {
    std::string experiment;
    std::string dir;
    int jobs = 0;
    std::string engine = "local";
    int chunk = 1;
    bool noWait = false;
    bool dryRun = false;
    bool quiet = false;
    double killAfter = 10.0;  // seconds a stopped run gets before SIGKILL
    std::vector<std::string> sshLogins;
};

inline constexpr const char* sweepProgram = "nolva-sweep";
inline constexpr int exitFailed = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitInterrupted = 130;

// "nolva-sweep: message" on standard error.
void note(const std::string& message);
// The same, then the program ends with status.
[[noreturn]] void fatal(const std::string& message, int status = exitFailed);

// Counts SIGINT, SIGTERM and SIGHUP once catchStopSignals has run: the
// first asks the runs to stop, a second one kills them.
extern volatile std::sig_atomic_t stopRequested;
void catchStopSignals();
// Waits up to 50 ms, less when a signal or a child's end comes first; the
// engines look at their children and the stop requests between pauses.
void pauseBriefly();

// "1:02:03" or "2:03".
std::string duration(double seconds);

// Progress on standard error: a bar with an estimate on a terminal, one line
// per finished run otherwise.
class Progress {
public:
    Progress(std::size_t total, std::size_t alreadyDone, bool quiet);
    void finished(const std::string& id, bool ok, std::size_t running);
    void draw(std::size_t running);
    void close();
    double seconds() const;

private:
    std::size_t total;
    std::size_t done;
    std::size_t startedWith;
    bool quiet;
    bool terminal;
    bool shown = false;
    std::chrono::steady_clock::time_point began;
};

// This program's own path, for the workers the engines start.
std::string selfPath();

// Runs the given runs, at most jobs at once, as the local engine and every
// worker of the other engines do. A stop signal stops them (SIGTERM, then
// SIGKILL after killAfter seconds or at a second signal); a run that cannot
// start is recorded as failed and no further run starts, but the running ones
// finish. Busy runs (another process holds them) are skipped.
struct RunOutcome {
    std::size_t failed = 0;
    std::size_t busy = 0;
    bool interrupted = false;
    std::string startFailure;  // why a run could not start, or ""
};
RunOutcome runRuns(const SweepDirectory& sweep, const std::vector<const RunEntry*>& runs, int jobs,
                   double killAfter, Progress& progress);

// Merges the finished runs' tables, reports failures; the exit status.
int collectAndReport(const SweepDirectory& sweep, const RunList& list);
// Says how many of the list's runs finished before a stop signal, and that
// the same command finishes the others; the exit status (exitInterrupted).
int reportInterrupted(const SweepDirectory& sweep, const RunList& list);

int runLocal(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o);
int runParallel(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o);
int runSlurm(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o, const std::string& name);
