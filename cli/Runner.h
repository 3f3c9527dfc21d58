#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/RunnerOutput.h"
#include "cli/RunnerSettling.h"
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
    Runner(Simulation& sim, bool showProgress);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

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
    bool hasDocument() const { return doc != nullptr; }
    // While the document is the one made at start-up for a command that
    // needed one, and nothing has drawn since: puts the generator back where
    // it stood before that document drew its places, as if it had never been
    // made (a first start-from then starts the run of its seed). False,
    // changing nothing, otherwise.
    bool undoStartUpDraws();
    CVornixDoc& document() { return *doc; }
    void makeNewDocument(int founders = CVornixDoc::newDocumentAgents);
    CommandResult openDocument(const std::string& path,
                               CVornixDoc::Generator generator = CVornixDoc::Generator::FromFile,
                               CVornixDoc::GameLogAtOpen log = CVornixDoc::GameLogAtOpen::Restart);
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
    // Why a trace or the film stopped during the last command, if it failed.
    CommandResult traceError();

    // Appends a snapshot of the population's vowels to path now and every
    // `every` games after (the film); a film running before stops first.
    CommandResult startFilm(const std::string& path, int every);
    void stopFilm() { film.stop(); }

    // Keeps a checkpoint of the run in path every `every` steps of `step`,
    // so that a run killed half-way need not start again from the
    // beginning: the same script run again finds the checkpoint when the
    // step that made it begins, and goes on from there (resumeStep). Beside
    // it, path.step lists the steps the keeping process began, each known by
    // its place among them and the state it began in; the checkpoint names
    // the step that made it, and path.log holds the game log's lines of that
    // step. One process at a time keeps checkpoints in path: path.lock.
    CommandResult keepCheckpoints(const std::string& path, int every);
    void stopCheckpoints();
    // At the beginning of a step of `steps` steps, gamesBefore games into
    // the document. When an earlier process of the same script made the
    // checkpoint there is, the script's steps up to the one that made it
    // play again, the traces and the film following what that process wrote
    // (RunnerOutput.h), and that step cuts them back to the checkpoint,
    // opens it, gives its game log the lines before it and gives the steps
    // it had played in done (0 otherwise). A checkpoint that belongs to
    // another run is an error and changes nothing.
    CommandResult resumeStep(long long gamesBefore, int steps, int& done);
    // After `done` steps of the step: writes the kept checkpoint when due.
    CommandResult afterStep(long long gamesBefore, int done);
    // At the end of a step, done or stopped.
    void finishStep();
    // Asked after every game of a step: true ends the step there, the
    // command failing with stoppedMessage (a batch that was told to stop).
    void setStopRequest(std::function<bool()> asked) { stopRequest = std::move(asked); }
    bool stopRequested() const { return stopRequest && stopRequest(); }
    static constexpr const char* stoppedMessage = "stopped";

    // Whether the run has settled, measured as the games go (`settle`).
    Settling& settling() { return settled; }
    // Whether checkpoints are kept now.
    bool keepsCheckpoints() const { return kept.active; }

    // A warning of the command that runs: the program reports it with the
    // line and goes on.
    void warn(const std::string& message) { warnings.push_back(message); }
    std::vector<std::string> takeWarnings() { return std::exchange(warnings, {}); }

private:
    void adopt(std::unique_ptr<CVornixDoc> fresh);

    AppendedFile& traceOf(TraceKind kind) { return kind == TraceKind::Measurement ? tracing : systemsTracing; }

    // Keeping checkpoints (cli/RunnerCheckpoints.cpp).
    struct KeptCheckpoint {
        std::string path;  // the last path given; empty before any
        bool active = false;
        int every = 0;
        int lock = -1;  // path.lock, held while active
    };
    CommandResult lockCheckpoints(const std::string& path);
    void unlockCheckpoints();
    CommandResult lookForEarlierSteps(long long gamesBefore);
    CommandResult readEarlierSteps();
    CommandResult beginStep(const std::string& identity);
    CommandResult goOnFromCheckpoint(const std::string& identity, long long gamesBefore, int steps, int& done);
    // Ends following an earlier process: what the traces and the film hold
    // beyond where they stand goes.
    CommandResult stopFollowing();
    std::string removeToStartAgain() const;
    CommandResult flushLogCopy();
    void closeLogCopy();

    std::function<bool()> stopRequest;
    Simulation& sim;
    ProgressBar bar;
    AppendedFile tracing;
    AppendedFile systemsTracing;
    AppendedFile film;
    Settling settled;
    KeptCheckpoint kept;
    // The document made at start-up, and the generator before and after it.
    struct StartUp {
        bool made = false;
        std::uint32_t state = 0;
        std::uint64_t drawsBefore = 0;
        std::uint64_t drawsAfter = 0;
    } startUp;
    // The steps this process began while keeping checkpoints in kept.path,
    // in order, as path.step lists them.
    std::vector<std::string> stepsBegun;
    // Whether this process has read what an earlier one left in kept.path.
    bool lookedForEarlier = false;
    // While this process plays again the steps of an earlier process of its
    // script: the steps that process began, and the step that made its
    // checkpoint (empty when there is none) at game resumeGames.
    bool followingEarlier = false;
    std::vector<std::string> earlierSteps;
    std::string resumeFrom;
    long long resumeGames = 0;
    // The step under way keeps checkpoints as this step.
    std::string keepingStep;
    // Its game log lines, on their way to path.log.
    int logCopy = -1;
    std::string logLines;
    // The games played when the traces last looked.
    long long seenGames = 0;
    std::vector<std::string> warnings;
    std::unique_ptr<CVornixDoc> doc;
};

// The words of a command line, split at blanks and tabs.
std::vector<std::string> splitWords(const std::string& line);

// Everything after the first word, without the blanks around it: a path that
// ends a command may hold blanks.
std::string restOfLine(const std::string& line);
