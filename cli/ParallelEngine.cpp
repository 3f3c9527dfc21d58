// The GNU parallel engine: the runs handed to GNU parallel, on this machine
// or on others that share the results directory.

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

int runParallel(const SweepDirectory& sweep, const RunList& list, const SweepOptions& o)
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
