// nolva-sweep: runs an experiment, a grid of parameter values times seeds,
// as one nolva-sim process per run, on this machine's cores, through GNU
// parallel, or as a Slurm job array, and merges the results into tidy tables.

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
#include <unistd.h>
#include <vector>

#include "cli/Experiment.h"
#include "cli/SweepDirectory.h"
#include "io/FileReplacement.h"

#ifndef NOLVA_VERSION
#define NOLVA_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* programName = "nolva-sweep";
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitInterrupted = 130;
constexpr auto slurmPollInterval = std::chrono::milliseconds(1000);

const char* const usageText =
    "Usage: nolva-sweep [OPTION]... EXPERIMENT.toml\n"
    "  or:  nolva-sweep collect DIR\n"
    "  or:  nolva-sweep plot DIR [RUN-ID]\n"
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
    "  --quiet             no progress\n"
    "  --help              show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Commands:\n"
    "  collect DIR         merge whatever runs have finished\n"
    "  plot DIR [RUN-ID]   draw the results as SVG and PNG in DIR/plots\n";

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", programName, message.c_str(),
                 programName);
    std::exit(exitUsage);
}

[[noreturn]] void fatal(const std::string& message, int status = exitFailed)
{
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    std::exit(status);
}

void note(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
}

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

// Ctrl-C and kill ask the sweep to stop; waiting calls are interrupted.
void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

std::string duration(double seconds)
{
    const long long s = static_cast<long long>(seconds + 0.5);
    char buffer[32];
    if (s >= 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
    return buffer;
}

// Progress on standard error: a bar with an estimate on a terminal, one line
// per finished run otherwise.
class Progress {
public:
    Progress(std::size_t total, std::size_t alreadyDone, bool quiet)
        : total(total), done(alreadyDone), startedWith(alreadyDone), quiet(quiet),
          terminal(::isatty(STDERR_FILENO) != 0), began(std::chrono::steady_clock::now())
    {
    }

    void finished(const std::string& id, bool ok, std::size_t running)
    {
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

    void draw(std::size_t running)
    {
        if (quiet || !terminal)
            return;
        constexpr int width = 30;
        const int filled = total ? static_cast<int>(done * width / total) : width;
        std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(width - filled), '-') + "] " +
                           std::to_string(done) + "/" + std::to_string(total) + " runs, " +
                           std::to_string(running) + " running";
        const std::size_t doneHere = done - startedWith;
        if (doneHere > 0 && done < total) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            line += ", " + duration(elapsed / static_cast<double>(doneHere) * static_cast<double>(total - done)) +
                    " left";
        }
        line += "   ";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        shown = true;
    }

    void close()
    {
        if (shown)
            std::fputs("\n", stderr);
        shown = false;
    }

    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }

private:
    std::size_t total;
    std::size_t done;
    std::size_t startedWith;
    bool quiet;
    bool terminal;
    bool shown = false;
    std::chrono::steady_clock::time_point began;
};

struct Options {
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

int positiveNumber(const std::string& option, const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 100000)
        usageError("option '" + option + "' needs a whole number from 1 to 100000, not '" + text + "'");
    return static_cast<int>(value);
}

Options parseOptions(const std::vector<std::string>& args)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                usageError("option '" + a + "' needs a value");
            return args[++i];
        };
        if (a == "-o")
            o.dir = value();
        else if (a == "-j")
            o.jobs = positiveNumber(a, value());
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
    if (o.jobs == 0)
        o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (o.dir.empty())
        o.dir = fs::path(o.experiment).stem().string() + "-results";
    return o;
}

std::string selfPath()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(programName) : self.string();
}

// Runs a program and waits for it; its exit status, or -1 when it could not
// start (errno says why). Standard output goes to out when given.
int runProgram(const std::vector<std::string>& words, std::string* out = nullptr)
{
    std::string command = shellLine(words);
    if (!out)
        return [&] {
            const int raw = std::system(command.c_str());
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }();
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out->append(buffer, n);
    const int raw = pclose(pipe);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool haveProgram(const std::string& name)
{
    return std::system(("command -v " + shellLine({name}) + " >/dev/null 2>&1").c_str()) == 0;
}

// Merges, reports failures and gives the exit status.
int collectAndReport(const SweepDirectory& sweep, const RunList& list)
{
    SweepDirectory::Summary summary;
    std::string error;
    if (!sweep.collect(list, summary, error))
        fatal(error);
    for (const std::string& failure : summary.failures)
        note(failure);
    note(std::to_string(summary.finished) + " of " + std::to_string(list.runs.size()) + " runs finished" +
         (summary.failures.empty() ? "" : ", " + std::to_string(summary.failures.size()) + " failed") +
         (summary.missing ? ", " + std::to_string(summary.missing) + " not run yet" : "") + "; tables in " +
         sweep.path());
    return summary.finished == list.runs.size() ? 0 : exitFailed;
}

int runLocal(const SweepDirectory& sweep, const RunList& list, const Options& o)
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
    catchStopSignals();
    std::map<pid_t, const RunEntry*> running;
    std::size_t next = 0;
    bool stopping = false;
    progress.draw(0);
    while (next < pending.size() || !running.empty()) {
        // Ctrl-C reaches the runs from the terminal too; a kill reaches only
        // this process, so the runs are stopped here as well.
        if (stopRequested && !stopping) {
            stopping = true;
            for (const auto& [child, run] : running)
                kill(child, SIGTERM);
        }
        while (!stopRequested && next < pending.size() && running.size() < static_cast<std::size_t>(o.jobs)) {
            const RunEntry& run = *pending[next++];
            std::string error;
            const pid_t pid = sweep.start(run, error);
            if (pid < 0) {
                progress.close();
                fatal(error);
            }
            running[pid] = &run;
            progress.draw(running.size());
        }
        if (stopRequested && next < pending.size())
            next = pending.size();
        if (running.empty())
            break;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR)
                continue;
            progress.close();
            fatal(std::string("waiting for the runs: ") + std::strerror(errno));
        }
        const auto found = running.find(pid);
        if (found == running.end())
            continue;
        const RunEntry& run = *found->second;
        running.erase(found);
        const bool cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const bool ok = sweep.finish(run, status, stopRequested && !cleanExit);
        if (!stopRequested || ok)
            progress.finished(run.id, ok, running.size());
    }
    progress.close();
    if (stopRequested) {
        std::size_t finished = 0;
        for (const RunEntry& run : list.runs)
            finished += sweep.isFinished(run.id) ? 1 : 0;
        note("interrupted: " + std::to_string(finished) + " of " + std::to_string(list.runs.size()) +
             " runs finished; run the same command again to finish the others");
        return exitInterrupted;
    }
    if (!o.quiet)
        note("took " + duration(progress.seconds()));
    return collectAndReport(sweep, list);
}

int runParallel(const SweepDirectory& sweep, const RunList& list, const Options& o)
{
    if (!haveProgram("parallel"))
        fatal("parallel: not found (install GNU parallel, Debian package 'parallel')");
    std::string ids;
    for (const RunEntry& run : list.runs)
        ids += run.id + "\n";
    std::string error;
    if (!replaceFileContents(sweep.path() + "/run-ids.txt", ids, error))
        fatal(error);
    // GNU parallel keeps the job log and reruns what failed or never ran; a
    // finished run's command returns at once.
    std::vector<std::string> words = {"parallel", "--will-cite", "-j", std::to_string(o.jobs),
                                      "--joblog", sweep.path() + "/parallel.joblog", "--resume-failed"};
    if (!o.quiet && ::isatty(STDERR_FILENO))
        words.push_back("--bar");
    for (const std::string& login : o.sshLogins) {
        words.push_back("--sshlogin");
        words.push_back(login);
    }
    for (const std::string& w : {selfPath(), std::string("run"), sweep.path(), std::string("{}")})
        words.push_back(w);
    words.push_back("::::");
    words.push_back(sweep.path() + "/run-ids.txt");
    const int status = runProgram(words);
    if (status < 0)
        fatal("parallel: " + std::string(std::strerror(errno)));
    return collectAndReport(sweep, list);
}

// "0-3,5,7-9" from sorted indices.
std::string arrayRanges(const std::vector<std::size_t>& tasks)
{
    std::string out;
    for (std::size_t k = 0; k < tasks.size();) {
        std::size_t end = k;
        while (end + 1 < tasks.size() && tasks[end + 1] == tasks[end] + 1)
            ++end;
        if (!out.empty())
            out += ',';
        out += std::to_string(tasks[k]);
        if (end > k)
            out += '-' + std::to_string(tasks[end]);
        k = end + 1;
    }
    return out;
}

int runSlurm(const SweepDirectory& sweep, const RunList& list, const Options& o, const std::string& name)
{
    if (!haveProgram("sbatch"))
        fatal("sbatch: not found (is this a Slurm cluster's login node?)");
    const std::size_t chunk = static_cast<std::size_t>(o.chunk);
    std::vector<std::size_t> tasks;
    for (std::size_t t = 0; t * chunk < list.runs.size(); ++t)
        for (std::size_t r = t * chunk; r < std::min(list.runs.size(), (t + 1) * chunk); ++r)
            if (!sweep.isFinished(list.runs[r].id)) {
                tasks.push_back(t);
                break;
            }
    if (tasks.empty())
        return collectAndReport(sweep, list);

    const std::string slurmDir = sweep.path() + "/slurm";
    fs::create_directories(slurmDir);
    const std::string script = "#!/bin/sh\n"
                               "# One array task runs " + std::to_string(chunk) + " run(s) of the sweep.\n"
                               "#SBATCH --ntasks=1\n"
                               "#SBATCH --cpus-per-task=1\n"
                               "exec " + shellLine({selfPath(), "run", sweep.path(), "--task"}) +
                               " \"$SLURM_ARRAY_TASK_ID\" --chunk " + std::to_string(chunk) + "\n";
    std::string error;
    if (!replaceFileContents(slurmDir + "/array.sh", script, error))
        fatal(error);
    std::string answer;
    const int status = runProgram({"sbatch", "--parsable", "--array=" + arrayRanges(tasks), "--job-name=nolva-" + name,
                                   "--output=" + slurmDir + "/%A_%a.out", slurmDir + "/array.sh"},
                                  &answer);
    if (status != 0)
        fatal("sbatch failed (exit status " + std::to_string(status) + ")");
    const std::string job = answer.substr(0, answer.find_first_of(";\n"));
    note("submitted job array " + job + " (" + std::to_string(tasks.size()) + " tasks)");
    if (o.noWait) {
        note("when it has finished: nolva-sweep collect " + sweep.path());
        return 0;
    }

    std::vector<bool> seen;
    for (const RunEntry& run : list.runs)
        seen.push_back(sweep.isFinished(run.id));
    Progress progress(list.runs.size(), static_cast<std::size_t>(std::count(seen.begin(), seen.end(), true)), o.quiet);
    catchStopSignals();
    for (;;) {
        std::string queued;
        const int polled = runProgram({"squeue", "-h", "-j", job, "-o", "%i"}, &queued);
        if (stopRequested) {
            progress.close();
            runProgram({"scancel", job});
            note("interrupted: job " + job + " cancelled; run the same command again to finish");
            return exitInterrupted;
        }
        if (polled != 0 || queued.find_first_not_of(" \n") == std::string::npos)
            break;
        for (std::size_t r = 0; r < list.runs.size(); ++r)
            if (!seen[r] && sweep.isFinished(list.runs[r].id)) {
                seen[r] = true;
                progress.finished(list.runs[r].id, true, 0);
            }
        std::this_thread::sleep_for(slurmPollInterval);
    }
    progress.close();
    return collectAndReport(sweep, list);
}

RunList runsOf(const SweepDirectory& sweep)
{
    RunList list;
    std::string error;
    if (!sweep.readRuns(list, error))
        fatal(error);
    return list;
}

// The hidden worker every engine calls: runs the named runs, or the runs of
// one array task, one after another.
int runWorker(const std::vector<std::string>& args)
{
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
        for (std::size_t r = task * chunk; r < std::min(list.runs.size(), (task + 1) * chunk); ++r)
            chosen.push_back(&list.runs[r]);
    } else {
        for (std::size_t k = 1; k < args.size(); ++k) {
            const auto found = std::find_if(list.runs.begin(), list.runs.end(),
                                            [&](const RunEntry& r) { return r.id == args[k]; });
            if (found == list.runs.end())
                fatal(sweep.path() + ": no run '" + args[k] + "'");
            chosen.push_back(&*found);
        }
    }
    bool ok = true;
    for (const RunEntry* run : chosen)
        if (!sweep.runOne(*run)) {
            note("run " + run->id + " failed; see " + sweep.runDir(run->id));
            ok = false;
        }
    return ok ? 0 : exitFailed;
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
    if (args.empty() || args.size() > 2)
        usageError("usage: nolva-sweep plot DIR [RUN-ID]");
    const std::string plotter = (fs::path(selfPath()).parent_path() / "nolva-plot").string();
    std::vector<char*> argv;
    std::vector<std::string> words = {plotter};
    words.insert(words.end(), args.begin(), args.end());
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(plotter.c_str(), argv.data());
    fatal(plotter + ": " + std::strerror(errno));
}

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
        out += "\t" + shellLine(sweep.command({run.id, run.seed, run.values})) + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fatal(std::string("standard output: ") + std::strerror(errno));
    note(std::to_string(runs.size()) + " runs of " + std::to_string(e.games) + " games, measured every " +
         std::to_string(e.measureEvery) + "; nothing run");
    return 0;
}

}  // namespace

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
            std::printf("%s %s\n", programName, NOLVA_VERSION);
            return std::fflush(stdout) == 0 ? 0 : exitFailed;
        }
        if (first == "run")
            return runWorker(rest);
        if (first == "collect")
            return collectCommand(rest);
        if (first == "plot")
            return plotCommand(rest);
    }

    const Options o = parseOptions(args);
    Experiment e;
    std::string error;
    if (!loadExperiment(o.experiment, e, error))
        fatal(error);
    SweepDirectory sweep(o.dir);
    if (o.dryRun)
        return dryRun(e, sweep);
    if (!sweep.prepare(e, NOLVA_VERSION, error))
        fatal(error);
    const RunList list = runsOf(sweep);
    if (o.engine == "parallel")
        return runParallel(sweep, list, o);
    if (o.engine == "slurm")
        return runSlurm(sweep, list, o, e.name);
    return runLocal(sweep, list, o);
}
