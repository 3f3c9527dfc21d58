#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// An experiment: which parameters to vary over which values, which to fix,
// how many seeds, how many games, and how often to measure. Read from a
// small TOML file:
//
//   name = "noise"
//   games = 20000                 # or games_per_agent = 1000: games are
//                                 # that times the run's founders
//   measure_every = 1000          # optional, default games / 20
//   seeds = 8                     # seeds 1..8, or a list: [1, 5, 9]
//   start = "population.nolva"    # optional, relative to this file; a
//                                 # checkpoint, or a list of files to vary
//   checkpoint_every = 100000     # optional: a killed run goes on from its
//                                 # last checkpoint instead of from the start
//   until = "settled"             # optional: a run ends once its system
//                                 # settled, games are then a cap
//   settle_window = 5             # optional: measurements that tell it
//
//   [vary]
//   formantNoise = { from = 0.05, to = 0.2, step = 0.05 }
//   lambda = [0.2, 0.3]
//
//   [tie]                         # moves with a varied parameter
//   chanceOfNewAgent = { times = 2, of = "chanceOfDying" }
//   speedOfAging = { of = "lambda", values = [0.01, 0.02] }   # pairs
//
//   [fixed]
//   probCleanUp = 0.2
//   agents = 50                   # founders of the new population (2..5000;
//                                 # also in [vary] and [tie], column founders)
//
// Parameter names are those `set` accepts, values what their dialogs accept.

struct VariedParameter {
    std::string name;    // as `set` spells it
    std::string column;  // its column in the tables, snake_case
    std::vector<std::string> values;  // as `set` reads them
    // A tied parameter follows varied parameter `tiedTo` (an index): in
    // every run it is `factor` times its value, or, when it has values, the
    // one in the same place as its value (pairs).
    int tiedTo = -1;
    double factor = 1.0;
    // The start population varied: values are the files' absolute paths.
    bool isFile = false;
    // The founders of the new population (`agents`), fixed or varied: made
    // by `new N` instead of set.
    bool isFounders = false;
    // A value the tables record, which no command sets (games_per_agent).
    bool isRecord = false;
};

// A start file as the experiment read it, once: every run starts from these
// very bytes (a copy the results directory keeps), and the sweep knows the
// file by their digest, so that a file changed under the same name is
// refused instead of mixed.
struct StartFile {
    std::string path;    // absolute
    std::string sha256;  // of bytes
    std::string bytes;
};

struct Experiment {
    std::string path;
    std::string text;  // the file as read
    std::string name;
    // The games of each run; with gamesPerAgent, those of the run with the
    // fewest founders (each run plays gamesPerAgent times its founders).
    long long games = 0;
    long long gamesPerAgent = 0;  // 0: every run plays games
    long long measureEvery = 0;   // 0: each run's games / 20
    long long checkpointEvery = 0;  // 0: no checkpoints
    // Whether each run is followed until it settled: over the last
    // settleWindow measurements (0: not followed), and whether its games
    // are then only a cap.
    long long settleWindow = 0;
    bool untilSettled = false;
    std::vector<std::uint32_t> seeds;
    std::string start;  // absolute, or empty (also when varied)
    std::vector<VariedParameter> varied;
    std::vector<std::pair<std::string, std::string>> fixed;
    std::vector<StartFile> startFiles;  // the start file, or every one of a list, in its order
};

// One run: a combination of the varied values and a seed.
struct SweepRun {
    std::string id;  // "p<combination>-s<seed>"
    std::uint32_t seed = 1;
    std::vector<std::string> values;  // one per varied parameter
};

// Reads and checks an experiment. On failure error holds one message that
// names the file, the line and the key ("noise.toml:7: vary.lambda: Please
// enter a number between 0 and 1.").
bool loadExperiment(const std::string& path, Experiment& experiment, std::string& error);
// The same from text already read; path only names it in messages and
// anchors a relative start file.
bool parseExperiment(const std::string& path, const std::string& text, Experiment& experiment,
                     std::string& error);

// Every run, the first varied parameter outermost and the seeds innermost.
std::vector<SweepRun> sweepRuns(const Experiment& experiment);
// The same one run at a time, without holding them all.
void forEachRun(const Experiment& experiment, const std::function<void(const SweepRun&)>& visit);

// The varied parameters that cannot act under the other values of every
// run (speedOfAging while stepSizeYoung equals stepSizeOld), each as a
// sentence saying why; empty when all can.
std::vector<std::string> idleParameters(const Experiment& experiment);

// What a run leaves in its directory, in the order in which they are kept:
// final.tsv last, since it marks a finished run. The runner writes each under
// its name with ".part" added.
inline constexpr const char* runOutputs[] = {"trace.tsv",  "categories.tsv",   "systems.tsv", "agents.tsv",
                                             "vowels.tsv", "parameters.tsv",   "population.nolva",
                                             "final.tsv"};
inline constexpr const char* partSuffix = ".part";
// A run's kept checkpoint, while it runs; a run that finds it goes on from it.
inline constexpr const char* runCheckpoint = "checkpoint.nolvack";
// A finished run's state at its end (the last kept checkpoint, with its
// .step and .log): asked for more games, the run goes on from it.
inline constexpr const char* runFinalState = "final.nolvack";

// The runner script of one run, writing its outputs into runDir.
std::string runScript(const Experiment& experiment, const SweepRun& run, const std::string& runDir);
// The scripts of all runs as one text with stand-ins for the run's id, its
// directory and its values; a results directory keeps it, so that whoever
// starts a run (on this machine or a cluster node) writes its script then.
std::string scriptTemplate(const Experiment& experiment);
// One run's script from the template; false when the template is damaged.
bool fillScript(const std::string& pattern, const std::string& runId, const std::string& runDir,
                const std::vector<std::string>& values, std::string& script);

// Each run is measured this many times unless measure_every says otherwise.
inline constexpr long long defaultMeasurements = 20;
// A run has settled once its system stayed the same over this many
// measurements, unless settle_window says otherwise.
inline constexpr long long defaultSettleWindow = 5;

// An experiment file is a few lines; anything far larger is not one.
inline constexpr std::size_t largestExperimentBytes = 1 << 20;

// Why text cannot go into a runner script or a command line as it is (a
// control character: a line break would start a new command), or "".
std::string plainTextProblem(std::string_view text);
// The same for a path the runner reads from a script line, which also loses
// blanks at its ends.
std::string scriptPathProblem(std::string_view path);

// factor times value, rid of the rounding of the product as a range's
// values are (3 x 0.1 is 0.3, not 0.30000000000000004).
double tiedValue(double factor, double value);

// "formantNoise" -> "formant_noise".
std::string snakeCase(const std::string& name);
