// The GNU parallel engine: the runs handed to GNU parallel, on this machine
// or on others that share the results directory. Each job is a worker,
// `nolva-sweep run DIR RUN-ID`, that runs one run as the local engine does.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cli/SweepEngine.h"
#include "io/FileReplacement.h"

int runParallel(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o)
{
    using Clock = std::chrono::steady_clock;
    if (!haveProgram("parallel"))
        fatal("parallel: not found (install GNU parallel, Debian package 'parallel')");
    std::string ids;
    for (const RunEntry& run : list.runs)
        ids += run.id + "\n";
    std::string error;
    if (!replaceFileContents(sweep.path() + "/run-ids.txt", ids, error))
        fatal(error);
    // GNU parallel joins a command's words into one line for a shell; -q
    // quotes each word, so a directory named with blanks, quotes or $(...)
    // arrives as it is, and the run ids come quoted from their file.
    // It keeps the job log and reruns what failed or never ran; a finished
    // run's worker returns at once.
    std::vector<std::string> words = {"parallel", "--will-cite", "-q", "-j", std::to_string(o.jobs),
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

    // In a process group of its own, so that Ctrl-C reaches the sweep alone,
    // which stops GNU parallel, which stops its workers, which stop their
    // runs and tidy up; killed with us if we are killed.
    catchStopSignals();
    ChildSetup setup;
    setup.input = "/dev/null";
    setup.output = "";
    setup.errors = "";
    setup.ownGroup = true;
    setup.deathSignal = SIGTERM;
    const pid_t pid = spawnProgram(words, setup, error);
    if (pid < 0)
        fatal(error);
    int stopsSeen = 0;
    bool killed = false;
    Clock::time_point stoppedAt;
    int status = 0;
    for (;;) {
        const int stops = static_cast<int>(stopRequested);
        if (stops > stopsSeen) {
            if (stopsSeen == 0) {
                stoppedAt = Clock::now();
                kill(pid, SIGTERM);
            }
            if (stops > 1 && !killed) {
                // GNU parallel kills its jobs at its second SIGTERM.
                killed = true;
                kill(pid, SIGTERM);
            }
            stopsSeen = stops;
        }
        if (stopsSeen > 0 && !killed &&
            std::chrono::duration<double>(Clock::now() - stoppedAt).count() >= o.killAfter) {
            killed = true;
            kill(pid, SIGTERM);
        }
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
            break;
        if (got < 0 && errno != EINTR)
            fatal(std::string("waiting for GNU parallel: ") + std::strerror(errno));
        pauseBriefly();
    }
    // A worker that GNU parallel had to kill left its run's partial files.
    for (const RunEntry& run : list.runs)
        if (!sweep.isFinished(run.id))
            sweep.tidy(run);
    if (stopsSeen > 0)
        return reportInterrupted(sweep, list);
    return collectAndReport(sweep, list);
}
