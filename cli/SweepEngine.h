#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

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

// Set by SIGINT, SIGTERM and SIGHUP once catchStopSignals has run.
extern volatile std::sig_atomic_t stopRequested;
void catchStopSignals();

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
// Runs a program (no shell) and waits for it; its exit status, or -1 when it
// could not start or was killed. Standard output goes to out when given.
int runProgram(const std::vector<std::string>& words, std::string* out = nullptr);
// Whether a program of that name is on the PATH.
bool haveProgram(const std::string& name);

// Merges the finished runs' tables, reports failures; the exit status.
int collectAndReport(const SweepDirectory& sweep, const RunList& list);

int runLocal(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o);
int runParallel(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o);
int runSlurm(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o, const std::string& name);
