#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "cli/Experiment.h"

// The results directory of a sweep, and running one run in it.
//
//   experiment.toml        the experiment, with the program version on top
//   runs.tsv               every run: run_id, seed, the varied parameters
//   runs/<run-id>/         script.txt, and when the run has finished:
//                          trace.tsv, systems.tsv, population.nolva (the
//                          final population), final.tsv; failed.txt and
//                          stderr.txt when it failed
//   trace.tsv final.tsv systems.tsv   every finished run's rows, merged
//
// A run is finished when runs/<run-id>/final.tsv exists. Its tables are
// written under temporary names and renamed when nolva-sim has ended well,
// final.tsv last, so an interrupted run leaves nothing that looks finished.
// Every engine runs a run the same way, so results do not depend on the
// engine, the order or the number of workers.

struct RunEntry {
    std::string id;
    std::uint32_t seed = 1;
    std::vector<std::string> values;
};

struct RunList {
    std::vector<std::string> columns;  // the varied parameters' columns
    std::vector<RunEntry> runs;
};

class SweepDirectory {
public:
    explicit SweepDirectory(std::string dir);

    const std::string& path() const { return dir; }
    std::string runDir(const std::string& id) const { return dir + "/runs/" + id; }
    bool isFinished(const std::string& id) const;

    // Makes the directory for this experiment and writes its run list and
    // scripts. A directory that holds another experiment is refused.
    bool prepare(const Experiment& experiment, const std::string& version, std::string& error);
    // Reads the run list that prepare wrote.
    bool readRuns(RunList& list, std::string& error) const;

    // The nolva-sim command of a run, as a shell would show it.
    std::vector<std::string> command(const RunEntry& run) const;
    // Starts a run's nolva-sim; -1 and error when it cannot start.
    pid_t start(const RunEntry& run, std::string& error) const;
    // After the process ended: keeps its tables (true), or records why it
    // failed. An interrupted run is cleaned away instead.
    bool finish(const RunEntry& run, int waitStatus, bool interrupted) const;
    // start, wait, finish; a finished run is not run again.
    bool runOne(const RunEntry& run) const;

    // Merges every finished run's tables into the directory's three tables.
    struct Summary {
        std::size_t finished = 0;
        std::vector<std::string> failures;  // one report per failed run
        std::size_t missing = 0;
    };
    bool collect(const RunList& list, Summary& summary, std::string& error) const;

    std::string simulator;  // the nolva-sim to run

private:
    std::string dir;
};

// The whole file; false with errno set when it cannot be read (a directory
// included).
bool readText(const std::string& path, std::string& text);

// The nolva-sim beside this program, unless $NOLVA_SIM names another.
std::string defaultSimulator();
// Words joined for a shell, quoted where needed.
std::string shellLine(const std::vector<std::string>& words);
