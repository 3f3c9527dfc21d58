// The Slurm engine: the runs as one job array, submitted with sbatch from a
// login node and followed with squeue.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cli/SweepEngine.h"
#include "io/FileReplacement.h"

namespace fs = std::filesystem;

namespace {

constexpr auto slurmPollInterval = std::chrono::milliseconds(1000);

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

}  // namespace

int runSlurm(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o, const std::string& name)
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
