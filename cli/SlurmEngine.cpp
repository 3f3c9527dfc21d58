// The Slurm engine: the runs as one job array, submitted with sbatch from a
// login node and followed with squeue. Every submitted job is remembered in
// slurm/jobs.tsv, so that a rerun (after --no-wait, or after the sweep was
// stopped) submits no run that a job still holds.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "cli/SweepEngine.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "io/Tsv.h"

namespace {

constexpr auto slurmPollInterval = std::chrono::milliseconds(1000);
// squeue can fail for a while when the controller is busy or restarting:
// that says nothing about the jobs, so it is asked again before the sweep
// gives up on them.
constexpr int squeueAttempts = 8;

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

// The cluster's largest array index plus one (MaxArraySize), or 0 when it
// cannot be asked.
long long maxArraySize()
{
    std::string out, err, error;
    if (runProgram({"scontrol", "show", "config"}, &out, &err, error) != 0)
        return 0;
    const std::size_t at = out.find("MaxArraySize");
    if (at == std::string::npos)
        return 0;
    const std::size_t equals = out.find('=', at);
    if (equals == std::string::npos)
        return 0;
    return std::atoll(out.c_str() + equals + 1);
}

// The runs of every job this directory has submitted, by job id and task.
using JobRecord = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

JobRecord readJobs(const std::string& path)
{
    JobRecord jobs;
    TsvTable table;
    std::string error;
    if (!readTsvFile(path, table, error))
        return jobs;
    for (const auto& row : table.rows)
        if (row.size() == 3)
            jobs[row[0]][row[1]].push_back(row[2]);
    return jobs;
}

// Which (job, task) pairs of ours Slurm still holds, pending or running:
// "JOB_TASK". False when squeue kept failing.
bool liveTasks(const std::set<std::string>& jobs, std::set<std::string>& live, std::string& why)
{
    live.clear();
    if (jobs.empty())
        return true;
    std::string ids;
    for (const std::string& job : jobs)
        ids += (ids.empty() ? "" : ",") + job;
    for (int attempt = 0; attempt < squeueAttempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(slurmPollInterval * std::min(attempt, 4));
        if (stopRequested)
            return false;
        std::string out, err, error;
        // All of this user's array tasks, one line each; jobs that have
        // left the queue are not asked for by id, which squeue refuses.
        const int status = runProgram({"squeue", "-h", "-r", "--me", "-o", "%F %K"}, &out, &err, error);
        if (status != 0) {
            std::string text = status < 0 ? error : err;
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            why = "squeue: " + (text.empty() ? "exit status " + std::to_string(status) : printableText(text));
            continue;
        }
        std::size_t start = 0;
        while (start < out.size()) {
            std::size_t end = out.find('\n', start);
            if (end == std::string::npos)
                end = out.size();
            const std::string line = out.substr(start, end - start);
            start = end + 1;
            const std::size_t blank = line.find(' ');
            if (blank == std::string::npos)
                continue;
            const std::string job = line.substr(0, blank);
            if (jobs.count(job))
                live.insert(job + "_" + line.substr(blank + 1));
        }
        return true;
    }
    return false;
}

}  // namespace

int runSlurm(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o, const std::string& name)
{
    if (!haveProgram("sbatch"))
        fatal("sbatch: not found (is this a Slurm cluster's login node?)");
    const std::string slurmDir = sweep.path() + "/slurm";
    if (::mkdir(slurmDir.c_str(), 0755) != 0 && errno != EEXIST)
        fatal(pathError(slurmDir, errno));
    const std::string jobsPath = slurmDir + "/jobs.tsv";
    catchStopSignals();

    // Runs that an earlier submission still holds are neither submitted
    // again nor given up: they are waited for with the new ones.
    const JobRecord earlier = readJobs(jobsPath);
    std::set<std::string> waitFor;
    std::set<std::string> held;
    if (!earlier.empty()) {
        std::set<std::string> asked;
        for (const auto& [job, tasks] : earlier)
            asked.insert(job);
        std::set<std::string> live;
        std::string why;
        if (!liveTasks(asked, live, why))
            fatal(stopRequested ? std::string("interrupted") :
                  "cannot tell which runs earlier jobs still hold (" + why + "); nothing submitted, try again later");
        for (const auto& [job, tasks] : earlier)
            for (const auto& [task, runs] : tasks)
                if (live.count(job + "_" + task)) {
                    waitFor.insert(job);
                    held.insert(runs.begin(), runs.end());
                }
    }

    const std::size_t chunk = static_cast<std::size_t>(o.chunk);
    std::vector<std::size_t> tasks;
    std::string record;
    for (std::size_t t = 0; t * chunk < list.runs.size(); ++t) {
        bool wanted = false;
        for (std::size_t r = t * chunk; r < std::min(list.runs.size(), (t + 1) * chunk); ++r)
            wanted = wanted || (!sweep.isFinished(list.runs[r].id) && !held.count(list.runs[r].id));
        if (wanted)
            tasks.push_back(t);
    }
    if (!held.empty())
        note(std::to_string(held.size()) + " run(s) are still held by earlier jobs; not submitted again");

    std::string job;
    if (!tasks.empty()) {
        const long long limit = maxArraySize();
        if (limit > 0 && static_cast<long long>(tasks.back()) >= limit) {
            const std::size_t needed =
                (list.runs.size() + static_cast<std::size_t>(limit) - 1) / static_cast<std::size_t>(limit);
            fatal("this cluster's job arrays end at index " + std::to_string(limit - 1) + " (MaxArraySize " +
                  std::to_string(limit) + "), but this sweep needs task " + std::to_string(tasks.back()) +
                  "; use --chunk " + std::to_string(std::max<std::size_t>(needed, chunk + 1)) +
                  " (runs per array task) or more");
        }
        // sbatch expands '%' patterns in the whole --output path, the
        // results directory included (a relative name is made absolute
        // first), and a backslash anywhere turns the patterns off: the task
        // sends its output to its file itself, named through the shell
        // variables Slurm sets.
        const std::string script = "#!/bin/sh\n"
                                   "# One array task runs " + std::to_string(chunk) + " run(s) of the sweep.\n"
                                   "#SBATCH --ntasks=1\n"
                                   "#SBATCH --cpus-per-task=1\n"
                                   "exec >" + shellLine({slurmDir + "/"}) +
                                   "\"${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}.out\" 2>&1\n"
                                   "exec " + shellLine({selfPath(), "run", sweep.path(), "--task"}) +
                                   " \"$SLURM_ARRAY_TASK_ID\" --chunk " + std::to_string(chunk) + "\n";
        std::string error;
        if (!replaceFileContents(slurmDir + "/array.sh", script, error))
            fatal(error);
        std::string answer, complaint;
        const int status = runProgram({"sbatch", "--parsable", "--array=" + arrayRanges(tasks),
                                       "--job-name=nolva-" + name, "--output=/dev/null", slurmDir + "/array.sh"},
                                      &answer, &complaint, error);
        if (status != 0) {
            while (!complaint.empty() && complaint.back() == '\n')
                complaint.pop_back();
            std::string hint;
            if (complaint.find("rray") != std::string::npos)
                hint = " (too many array tasks? --chunk K runs K runs per task)";
            fatal("sbatch failed" + (status < 0 ? ": " + error : " (exit status " + std::to_string(status) + ")") +
                  (complaint.empty() ? "" : ": " + errorOutputTail(complaint)) + hint);
        }
        job = answer.substr(0, answer.find_first_of(";\n"));
        if (job.empty() || job.find_first_not_of("0123456789") != std::string::npos)
            fatal("sbatch gave no job id: " + printableText(answer));
        for (std::size_t t : tasks)
            for (std::size_t r = t * chunk; r < std::min(list.runs.size(), (t + 1) * chunk); ++r)
                record += job + "\t" + std::to_string(t) + "\t" + list.runs[r].id + "\n";
        // Appended, never replaced: the record of earlier jobs stays.
        std::string existing;
        if (!readRegularFile(jobsPath, existing, error))
            existing = "job_id\ttask\trun_id\n";
        if (!replaceFileContents(jobsPath, existing + record, error))
            fatal(error);
        waitFor.insert(job);
        note("submitted job array " + job + " (" + std::to_string(tasks.size()) + " tasks)");
    }
    if (waitFor.empty())
        return collectAndReport(sweep, list);
    if (o.noWait) {
        note("when it has finished: nolva-sweep collect " + printablePath(sweep.path()));
        return 0;
    }

    std::vector<bool> seen;
    for (const RunEntry& run : list.runs)
        seen.push_back(sweep.isFinished(run.id));
    Progress progress(list.runs.size(), static_cast<std::size_t>(std::count(seen.begin(), seen.end(), true)), o.quiet);
    for (;;) {
        std::set<std::string> live;
        std::string why;
        const bool known = liveTasks(waitFor, live, why);
        if (stopRequested) {
            progress.close();
            std::string error;
            for (const std::string& j : waitFor)
                runProgram({"scancel", j}, nullptr, nullptr, error);
            note("interrupted: job(s) cancelled; run the same command again to finish");
            return exitInterrupted;
        }
        if (!known) {
            progress.close();
            note("lost track of the jobs (" + why + "); they may still be running: 'nolva-sweep collect " +
                 printablePath(sweep.path()) + "' merges what has finished");
            return exitFailed;
        }
        // Runs that finished since the last look are reported before the
        // last one ends the wait.
        for (std::size_t r = 0; r < list.runs.size(); ++r)
            if (!seen[r] && sweep.isFinished(list.runs[r].id)) {
                seen[r] = true;
                progress.finished(list.runs[r].id, true, 0);
            }
        if (live.empty())
            break;
        std::this_thread::sleep_for(slurmPollInterval);
    }
    progress.close();
    return collectAndReport(sweep, list);
}
