// nolva-sweep: runs an experiment, a grid of parameter values times seeds,
// as one nolva-sim process per run, on this machine's cores, through GNU
// parallel, or as a Slurm job array (the engines, each in a file of its own),
// and merges the results into tidy tables. Here: the command line, the hidden
// worker the engines start, collect, plot and the dry run.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "cli/Experiment.h"
#include "cli/SweepDirectory.h"
#include "cli/SweepEngine.h"
#include "cli/SweepTypology.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"

#ifndef NOLVA_VERSION
#define NOLVA_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

const char* const usageText =
    "Usage: nolva-sweep [OPTION]... EXPERIMENT.toml\n"
    "  or:  nolva-sweep collect DIR\n"
    "  or:  nolva-sweep plot DIR [RUN-ID]\n"
    "  or:  nolva-sweep plot DIR RUN-ID --film [--fps N] [--size WxH] [--whole]\n"
    "  or:  nolva-sweep typology DIR [--world W]\n"
    "Runs every combination of the experiment's parameter values with every seed,\n"
    "each run one nolva-sim process, and merges the results into DIR: trace.tsv,\n"
    "final.tsv and systems.tsv. Running the same command again skips finished runs\n"
    "and runs the missing or failed ones.\n"
    "\n"
    "Options:\n"
    "  -o DIR              results directory (default: EXPERIMENT-results)\n"
    "  -j N                runs at once (default: the number of cores)\n"
    "  --engine local      run on this machine (default)\n"
    "  --engine parallel   hand the runs to GNU parallel (its --joblog and\n"
    "                      --resume-failed in DIR)\n"
    "  --sshlogin LOGIN    parallel: also run on LOGIN, a machine sharing DIR (may\n"
    "                      be given many times)\n"
    "  --engine slurm      submit a Slurm job array (sbatch) and wait for it\n"
    "  --chunk K           slurm: K runs per array task (default 1)\n"
    "  --no-wait           slurm: submit and return; then 'nolva-sweep collect DIR'\n"
    "  --dry-run           list the runs and their commands, run nothing\n"
    "  --kill-after S      a run asked to stop is killed after S seconds (default\n"
    "                      10; a second Ctrl-C kills at once)\n"
    "  --quiet             no progress\n"
    "  --help              show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Commands:\n"
    "  collect DIR         merge whatever runs have finished\n"
    "  plot DIR [RUN-ID]   draw the results as SVG and PNG in DIR/plots (and the\n"
    "                      options of nolva-plot: --x, --by, --format, --dpi, --size)\n"
    "  plot DIR RUN-ID --film  play the run again, its own script and seed, and\n"
    "                      draw it as a film (MP4; --fps, --size in pixels, --whole\n"
    "                      as nolva-plot film takes them)\n"
    "  typology DIR        set the runs' vowel systems beside the world's languages\n"
    "                      in DIR/typology.tsv (also written with every merge);\n"
    "                      --world phoible or phoible-families: beside PHOIBLE's\n"
    "                      in DIR/typology-W.tsv\n";

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", sweepProgram, message.c_str(),
                 sweepProgram);
    std::exit(exitUsage);
}

// The whole text must be the number: '8' gives 8, while '8x' stops strtol at the x and is refused,
// as are '0' and '100001'. The upper bound also means the cast to int loses nothing.
int positiveNumber(const std::string& option, const std::string& text)
{
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old error left
    // there would make a good number look bad.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 100000)
        usageError("option '" + option + "' needs a whole number from 1 to 100000, not '" + text + "'");
    return static_cast<int>(value);
}

// Reads the words from left to right and checks the whole only after the loop, so the order of
// options does not matter. A repeated option overwrites its earlier value, except --sshlogin,
// which collects. Mistakes end the program in usageError, so the caller gets an experiment, a
// known engine and a directory name.
SweepOptions parseOptions(const std::vector<std::string>& args)
{
    SweepOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the option's value and steps i past it, so the loop does not read
        // it again. The word is taken whatever it looks like: '-o -j' makes '-j' the directory. a
        // still refers to the option's own word after i has moved.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                usageError("option '" + a + "' needs a value");
            return args[++i];
        };
        if (a == "--") {
            // After '--' no word is an option, so an experiment whose name begins with a dash can
            // be given. This loop uses up the remaining words.
            for (++i; i < args.size(); ++i) {
                if (!o.experiment.empty())
                    usageError("only one experiment file may be given");
                o.experiment = args[i];
            }
            break;
        }
        if (a == "-o")
            o.dir = value();
        else if (a == "-j")
            o.jobs = positiveNumber(a, value());
        else if (a.size() > 2 && a.rfind("-j", 0) == 0)
            o.jobs = positiveNumber("-j", a.substr(2));
        else if (a == "--kill-after")
            o.killAfter = positiveNumber(a, value());
        else if (a == "--engine")
            o.engine = value();
        else if (a == "--chunk")
            o.chunk = positiveNumber(a, value());
        else if (a == "--sshlogin")
            o.sshLogins.push_back(value());
        else if (a == "--no-wait")
            o.noWait = true;
        else if (a == "--dry-run")
            o.dryRun = true;
        else if (a == "--quiet" || a == "-q")
            o.quiet = true;
        else if (!a.empty() && a[0] == '-' && a != "-")
            usageError("unknown option '" + a + "'");
        else if (o.experiment.empty())
            o.experiment = a;
        else
            usageError("only one experiment file may be given");
    }
    if (o.experiment.empty())
        usageError("no experiment file given");
    if (o.engine != "local" && o.engine != "parallel" && o.engine != "slurm")
        usageError("unknown engine '" + o.engine + "' (local, parallel or slurm)");
    // positiveNumber refuses 0, so a 0 here cannot have come from -j. hardware_concurrency may
    // return 0 when it cannot tell, which max turns into one job.
    if (o.jobs == 0)
        o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Only the stem is used: 'grids/vowels.toml' gives 'vowels-results' in the current directory,
    // not beside the file.
    if (o.dir.empty())
        o.dir = fs::path(o.experiment).stem().string() + "-results";
    return o;
}

// Reads the list back from the results directory instead of working it out from an experiment, so
// the worker and collect need DIR alone. A list that cannot be read ends the program.
RunList runsOf(SweepDirectory& sweep)
{
    RunList list;
    std::string error;
    if (!sweep.readRuns(list, error))
        fatal(error);
    return list;
}

// The hidden worker the parallel and Slurm engines start: runs the named runs,
// or the runs of one array task, one after another, as the local engine does.
int runWorker(const std::vector<std::string>& args)
{
    // GNU parallel or the batch script started us; if it is killed, we and
    // our run end too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (args.size() < 2)
        usageError("usage: nolva-sweep run DIR RUN-ID... | run DIR --task I [--chunk K]");
    SweepDirectory sweep(args[0]);
    const RunList list = runsOf(sweep);
    std::vector<const RunEntry*> chosen;
    if (args[1] == "--task") {
        if (args.size() != 3 && !(args.size() == 5 && args[3] == "--chunk"))
            usageError("usage: nolva-sweep run DIR --task I [--chunk K]");
        const std::size_t task = static_cast<std::size_t>(std::strtoul(args[2].c_str(), nullptr, 10));
        const std::size_t chunk = args.size() == 5 ? static_cast<std::size_t>(positiveNumber("--chunk", args[4])) : 1;
        // Tasks count from 0 and take chunk consecutive runs each, the last one what is left: with
        // 10 runs and chunk 4, task 2 would cover indices 8 to 11 and min cuts it to 8 and 9. A
        // task past the end chooses nothing.
        for (std::size_t r = task * chunk; r < std::min(list.runs.size(), (task + 1) * chunk); ++r)
            chosen.push_back(&list.runs[r]);
    } else {
        // The runs keep the order of their ids on the command line. An unknown id ends the worker
        // before any run has started, since runRuns comes after the loop.
        for (std::size_t k = 1; k < args.size(); ++k) {
            const auto found = std::find_if(list.runs.begin(), list.runs.end(),
                                            [&](const RunEntry& r) { return r.id == args[k]; });
            if (found == list.runs.end())
                fatal(printablePath(sweep.path()) + ": no run '" + printableText(args[k]) + "'");
            chosen.push_back(&*found);
        }
    }
    // The 1 makes the chosen runs go one after another: how many go at once is up to the engine
    // that starts the workers. The worker takes no --kill-after, so the default delay holds.
    Progress quiet(chosen.size(), 0, true);
    const RunOutcome outcome = runRuns(sweep, chosen, 1, SweepOptions().killAfter, quiet);
    if (outcome.interrupted)
        return exitInterrupted;
    // Which runs are unfinished is asked of the directory, run by run. When busy is not 0, none is
    // reported as failed; the exit status below looks at failed alone.
    for (const RunEntry* run : chosen)
        if (!sweep.isFinished(run->id) && outcome.busy == 0)
            note("run " + run->id + " failed; see " + printablePath(sweep.runDir(run->id)));
    return outcome.failed == 0 ? 0 : exitFailed;
}

int collectCommand(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        usageError("usage: nolva-sweep collect DIR");
    SweepDirectory sweep(args[0]);
    return collectAndReport(sweep, runsOf(sweep));
}

// Pictures need Qt, which the sweep itself does not link: a small program
// beside it draws them.
int plotCommand(const std::vector<std::string>& args)
{
    // nolva-plot checks the rest of its arguments itself.
    if (args.empty())
        usageError("usage: nolva-sweep plot DIR [RUN-ID] [--x NAME] [--by NAME] [--format LIST] [--dpi N] [--size WxH]\n"
                   "  or:  nolva-sweep plot DIR RUN-ID --film [--fps N] [--size WxH] [--whole]");
    const std::string plotter = (fs::path(selfPath()).parent_path() / "nolva-plot").string();
    std::vector<char*> argv;
    std::vector<std::string> words = {plotter};
    words.insert(words.end(), args.begin(), args.end());
    // Pointers are taken only once words is complete, because adding a string could move the
    // others and leave argv pointing at freed memory. The plotter's path comes first, as argv[0].
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // On success this process becomes nolva-plot, whose exit status the caller then sees. The next
    // line is reached only when execv failed, with the reason in errno.
    execv(plotter.c_str(), argv.data());
    fatal(plotter + ": " + std::strerror(errno));
}

// Works the runs out from the experiment itself and not from DIR's list, so a sweep can be shown
// before it was ever prepared. With one varied parameter a row has four fields: run_id, seed, the
// value and the command.
int dryRun(const Experiment& e, const SweepDirectory& sweep)
{
    const std::vector<SweepRun> runs = sweepRuns(e);
    std::string out = "run_id\tseed";
    for (const VariedParameter& v : e.varied)
        out += "\t" + v.column;
    out += "\tcommand\n";
    for (const SweepRun& run : runs) {
        out += run.id + "\t" + std::to_string(run.seed);
        for (const std::string& value : run.values)
            out += "\t" + value;
        out += "\t" + shellLine(sweep.command({run.id, run.seed, run.values, {}})) + "\n";
    }
    // fwrite may only fill the buffer, so a full disk can show as late as the flush; the stream is
    // checked after both.
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fatal(std::string("standard output: ") + std::strerror(errno));
    // A positive gamesPerAgent takes precedence over games in this summary. With it, a
    // measureEvery of 0 stands for a fixed number of measurements instead of a fixed distance
    // between them.
    if (e.gamesPerAgent > 0)
        note(std::to_string(runs.size()) + " runs of " + std::to_string(e.gamesPerAgent) +
             " games per founder, measured " +
             (e.measureEvery > 0 ? "every " + std::to_string(e.measureEvery) + " games"
                                 : std::to_string(defaultMeasurements) + " times") +
             "; nothing run");
    else
        note(std::to_string(runs.size()) + " runs of " + std::to_string(e.games) + " games, measured every " +
             std::to_string(e.measureEvery) + "; nothing run");
    return 0;
}

}  // namespace

// The first word may pick a command; anything else is read as an experiment with its options. A
// file named like a command, say plot, can still be given as ./plot or after '--'.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty()) {
        const std::string& first = args[0];
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (first == "--help" || first == "-h") {
            std::fputs(usageText, stdout);
            return std::fflush(stdout) == 0 ? 0 : exitFailed;
        }
        if (first == "--version") {
            std::printf("%s %s\n", sweepProgram, NOLVA_VERSION);
            return std::fflush(stdout) == 0 ? 0 : exitFailed;
        }
        if (first == "run")
            return runWorker(rest);
        if (first == "collect")
            return collectCommand(rest);
        if (first == "plot")
            return plotCommand(rest);
        if (first == "typology")
            return sweepTypologyCommand(rest);
    }

    const SweepOptions o = parseOptions(args);
    Experiment e;
    std::string error;
    if (!loadExperiment(o.experiment, e, error))
        fatal(error);
    for (const std::string& idle : idleParameters(e))
        note("warning: " + idle);
    SweepDirectory sweep(o.dir);
    // The directory's path goes into every run's script, one command a line.
    if (const std::string why = scriptPathProblem(sweep.path()); !why.empty())
        fatal("results directory " + why);
    // Leaves before lock and prepare, so a dry run does not compete for the lock with a sweep at
    // work in DIR.
    if (o.dryRun)
        return dryRun(e, sweep);
    ignoreWriteSignals();
    // The order matters: prepare is reached only with the lock held, so that two sweeps do not
    // prepare one directory at once, and the list is read back only after prepare has succeeded.
    // Whichever step fails leaves its reason in error.
    if (!sweep.lock(error) || !sweep.prepare(e, NOLVA_VERSION, error))
        fatal(error);
    const RunList list = runsOf(sweep);
    const auto resumable = std::count_if(list.runs.begin(), list.runs.end(),
                                         [&](const RunEntry& run) { return sweep.canResume(run.id); });
    if (resumable > 0)
        note(std::to_string(resumable) + " run(s) go on from their checkpoints");
    // parseOptions lets only three engine names through, so what is neither parallel nor slurm is
    // local. The engine's result becomes the exit status.
    if (o.engine == "parallel")
        return runParallel(sweep, list, o);
    if (o.engine == "slurm")
        return runSlurm(sweep, list, o, e.name);
    return runLocal(sweep, list, o);
}
