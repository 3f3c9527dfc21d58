#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "cli/Experiment.h"

// The results directory of a sweep, and running one run in it.
//
//   experiment.toml        the experiment, with the program version, the
//                          defaults and each start file's digest on top
//   runs.tsv               every run: run_id, seed, the varied parameters,
//                          and with a start file start_sha256, the digest of
//                          the file's content the run starts from
//   start/<sha256>/<name>  the start files as the sweep read them; the runs
//                          start from these copies
//   script-template.txt    the runs' scripts, with stand-ins for each run
//   sweep.lock             held by the sweep working in the directory
//   runs/<run-id>/         made when the run starts: script.txt, run.lock
//                          (held while the run runs), checkpoint.nolvack
//                          (kept every checkpoint_every games, if asked),
//                          and when the run has finished: trace.tsv,
//                          systems.tsv, population.nolva (the final
//                          population), final.tsv; failed.txt and stderr.txt
//                          when it failed
//   trace.tsv final.tsv systems.tsv   every finished run's rows, merged, each
//                          row led by the experiment's name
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
    std::string startSha256;  // of the file the run starts from; "" without one
};

// runs.tsv's last column when the runs start from a file: the digest of its
// content, each run's own.
inline constexpr const char* startDigestColumn = "start_sha256";

struct RunList {
    std::string experiment;  // the experiment's name, first column of every merged table
    std::vector<std::string> columns;  // the varied parameters' columns
    std::vector<RunEntry> runs;
};

// A run whose nolva-sim is running: its process and the lock that keeps
// every other process off the run until it has been finished.
struct StartedRun {
    const RunEntry* run = nullptr;
    pid_t pid = -1;
    int lock = -1;
};

class SweepDirectory {
public:
    explicit SweepDirectory(std::string dir);
    ~SweepDirectory();
    SweepDirectory(const SweepDirectory&) = delete;
    SweepDirectory& operator=(const SweepDirectory&) = delete;

    const std::string& path() const { return dir; }
    std::string runDir(const std::string& id) const { return dir + "/runs/" + id; }
    bool isFinished(const std::string& id) const;
    // An unfinished run that kept a checkpoint, which its next start goes on from.
    bool canResume(const std::string& id) const;

    // Takes the directory for this process, so that a second sweep cannot
    // work in it at the same time; false with error naming the holder.
    bool lock(std::string& error);

    // Makes the directory for this experiment and writes its run list and
    // script template where they changed. A directory that holds another
    // experiment is refused.
    bool prepare(const Experiment& experiment, const std::string& version, std::string& error);
    // Reads the run list and the script template that prepare wrote; a run
    // can start only after this.
    bool readRuns(RunList& list, std::string& error);

    // The nolva-sim command of a run, as a list of words.
    std::vector<std::string> command(const RunEntry& run) const;

    enum class Start { Started, Busy, Failed };
    // Starts a run's nolva-sim. Busy when another process holds the run;
    // Failed with error when it cannot start (the caller records it).
    Start start(const RunEntry& run, StartedRun& started, std::string& error) const;
    // After the process ended: keeps its tables (true), or records why it
    // failed. An interrupted run is cleaned away instead. Releases the run.
    bool finish(StartedRun& started, int waitStatus, bool interrupted) const;
    // A run that could not start, recorded as failed with the reason.
    void recordFailure(const RunEntry& run, const std::string& why) const;
    // Removes what an unfinished run's killed process left (partial tables,
    // temporary files), unless another process holds the run.
    void tidy(const RunEntry& run) const;

    // The run played again for its film, in workDir: its own script and
    // seed, its trace turned into a film of snapshots at the same games.
    // The caller writes script to scriptPath and runs command.
    struct FilmReplay {
        std::string script;
        std::string scriptPath;
        std::string snapshots;
        std::vector<std::string> command;
    };
    bool filmReplay(const RunEntry& run, const std::string& workDir, FilmReplay& replay, std::string& error) const;

    // Merges every finished run's tables into the directory's three tables.
    struct Summary {
        std::size_t finished = 0;
        std::vector<std::string> failures;  // one report per failed run
        std::size_t missing = 0;
        std::vector<std::string> shortRuns;  // "ID (games played)"
        std::string gamesAsked;
    };
    bool collect(const RunList& list, Summary& summary, std::string& error) const;

    std::string simulator;  // the nolva-sim to run

    // Where the results directory keeps the start file of that digest, which
    // the runs start from.
    std::string startCopy(const std::string& sha256, const std::string& path) const;

private:
    bool anyRunBegun() const;
    bool keepStartFiles(const Experiment& experiment, std::string& error) const;
    // A run's script: the template filled in, starting from the kept copy
    // of its start file. False when the template is damaged.
    bool scriptOf(const RunEntry& run, std::string& script) const;
    void removeLeftovers(const std::string& runDirectory) const;
    // The games a run's start population had played (a checkpoint's; 0 for
    // a vowel-system file or a new population), each file read once.
    long long startGames(const RunEntry& run, std::map<std::string, long long>& known) const;

    std::string dir;
    std::string pattern;  // the runs' script template
    int lockFd = -1;
};

// The whole file; false with errno set when it cannot be read (a directory,
// a FIFO and a device included).
bool readText(const std::string& path, std::string& text);
// Whether anything is at path, a dangling symbolic link included.
bool entryExists(const std::string& path);

// The nolva-sim beside this program, unless $NOLVA_SIM names another.
std::string defaultSimulator();
// Words joined for a shell, quoted where needed (for showing commands).
std::string shellLine(const std::vector<std::string>& words);

// The end of a runner's error output as a report shows it: at most the last
// few lines, every byte printable.
std::string errorOutputTail(const std::string& text);
