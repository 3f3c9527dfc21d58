#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/Nolvadoc.h"

// What a runner command gives back: nothing when it did what it was asked,
// otherwise the message to report (printed as `nolva-sim: line N: message`).
using CommandResult = std::optional<std::string>;

// A progress bar on standard error for long batches, when someone watches.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled) : enabled(enabled) {}
    ~ProgressBar() { finish(); }

    void update(long long done, long long total);
    void finish();

private:
    static constexpr long long minimumBatch = 2000;
    bool enabled;
    bool shown = false;
    std::chrono::steady_clock::time_point lastDraw{};
};

// The headless runner: one document driven by command lines, each looked up
// in the command table (cli/RunnerCommands). It owns what lives between
// commands: the document, the progress bar and the open traces.
class Runner {
public:
    // Every document the runner makes plays in sim, which must outlive it.
    Runner(Simulation& sim, bool showProgress) : sim(sim), bar(showProgress) {}

    // Runs one command line. On failure gives the message to report; what
    // the command printed must have reached standard output.
    CommandResult execute(const std::string& line);

    // Without any command the program still starts with a new document.
    void finish();

    // Flushes standard output; a write that failed on the way (a full disk, a
    // closed pipe) is an error like any other.
    static CommandResult checkStandardOutput();

    // For the commands.
    Simulation& simulation() { return sim; }
    CVornixDoc& document() { return *doc; }
    void makeNewDocument();
    CommandResult openDocument(const std::string& path,
                               CVornixDoc::Generator generator = CVornixDoc::Generator::FromFile);
    ProgressBar& progress() { return bar; }
    // After every game step of single, multiple and step: writes the rows of
    // the traces that are due.
    void afterGame();
    // What a trace appends: the measurement's row, or the table of its
    // categories, each row after the games played.
    enum class TraceKind { Measurement, Systems };
    // Starts tracing to path every `every` games, appending; a running trace
    // of that kind stops first.
    CommandResult startTrace(TraceKind kind, const std::string& path, int every);
    void stopTrace(TraceKind kind) { traceOf(kind).stop(); }
    // Why a trace stopped during the last command, if it failed.
    CommandResult traceError();

    // Keeps a checkpoint of the run in path every `every` steps of `step`,
    // so that a run killed half-way need not start again from the
    // beginning: the same script run again finds the checkpoint when its
    // step begins and goes on from there (resumeStep). Beside it, path.step
    // lists the steps the keeping process began, each known by the state it
    // began in and its number of steps, so that a checkpoint is only ever
    // taken up by the step that made it.
    CommandResult keepCheckpoints(const std::string& path, int every);
    void stopCheckpoints() { kept = KeptCheckpoint(); }
    // At the beginning of a step of `steps` steps, gamesBefore games into
    // the document. When an earlier process of the same script began this
    // step, cuts the traces back to where it stood and, when its checkpoint
    // is there, opens it and gives the steps it had played in done (0
    // otherwise). A checkpoint that belongs to another run is an error and
    // changes nothing.
    CommandResult resumeStep(long long gamesBefore, int steps, int& done);
    // After `done` steps of the step: writes the kept checkpoint when due.
    CommandResult afterStep(long long gamesBefore, int done);

    // Something more that follows the games (the film): called after every
    // game step with the document, like the traces; a message stops it and
    // is reported as the traces' errors are.
    using GameFollower = std::function<std::optional<std::string>(const CVornixDoc&)>;
    void setGameFollower(GameFollower f) { follower = std::move(f); }

    // A warning of the command that runs: the program reports it with the
    // line and goes on.
    void warn(const std::string& message) { warnings.push_back(message); }
    std::vector<std::string> takeWarnings() { return std::exchange(warnings, {}); }

private:
    void adopt(std::unique_ptr<CVornixDoc> fresh);

    // An open trace, if any. A failed write stops it; the command that played
    // the game reports why.
    struct Trace {
        std::FILE* file = nullptr;
        std::string path;
        long long every = 0;
        long long sinceRow = 0;
        std::string error;

        ~Trace() { stop(); }
        void write(const std::string& rows);
        void stop();
    };
    Trace& traceOf(TraceKind kind) { return kind == TraceKind::Measurement ? tracing : systemsTracing; }
    // Drops a trace's rows after game `games` (and a row a killed process
    // left half-written); lastRow is the games of the last row kept, -1 when
    // none is.
    CommandResult cutTrace(Trace& trace, long long games, long long& lastRow);

    struct KeptCheckpoint {
        std::string path;  // empty when no checkpoint is kept
        int every = 0;
    };
    // The steps this process began while keeping checkpoints, in order, as
    // path.step lists them; empty until it has written that list.
    std::vector<std::string> stepsBegun;

    Simulation& sim;
    ProgressBar bar;
    Trace tracing;
    Trace systemsTracing;
    KeptCheckpoint kept;
    // The games played when the traces last looked.
    long long seenGames = 0;
    std::vector<std::string> warnings;
    std::unique_ptr<CVornixDoc> doc;
    GameFollower follower;
    std::string followerError;
};

// The words of a command line, split at blanks and tabs.
std::vector<std::string> splitWords(const std::string& line);

// Everything after the first word, without the blanks around it: a path that
// ends a command may hold blanks.
std::string restOfLine(const std::string& line);
