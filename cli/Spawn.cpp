/*
 * Starts child programs from lists of words, waits for them and can collect their output.
 * spawnProgram() forks, sets the child up and executes it, and a close-on-exec pipe tells the
 * parent whether that worked, so a failed redirection or a missing program comes back as an error
 * text. runProgram() builds on it: it points the child's output at pipes, drains them until they
 * end and then waits. A caller of spawnProgram() has to reap the pid itself, with waitChild().
 */
#include "cli/Spawn.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void failChild(int reportFd, int what)
{
    // Saved first, because the write below may change errno.
    const int number = errno;
    int message[2] = {what, number};
    ssize_t ignored = ::write(reportFd, message, sizeof message);
    (void)ignored;
    ::_exit(127);
}

bool redirect(const std::string& path, int target, int flags)
{
    if (path.empty())
        return true;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // dup2() gives a copy without the close-on-exec flag. When the target was closed before,
    // open() may return that very number, and the flag must then be cleared by hand or exec would
    // close it.
    if (fd != target) {
        if (::dup2(fd, target) < 0)
            return false;
        ::close(fd);
    } else {
        ::fcntl(fd, F_SETFD, 0);
    }
    return true;
}

enum ChildStep { stepDirectory = 1, stepInput, stepOutput, stepErrors, stepExec };

}  // namespace

pid_t spawnProgram(const std::vector<std::string>& words, const ChildSetup& setup, std::string& error)
{
    if (words.empty()) {
        error = "nothing to run";
        return -1;
    }
    // Built before the fork, because allocating memory is not async-signal-safe. The pointers
    // borrow the strings in words, which must stay unchanged until exec.
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = words[0] + ": " + std::strerror(errno);
        return -1;
    }
    // Taken before the fork: in the child, a different getppid() means the parent died before the
    // death signal was armed, so no signal would come.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = words[0] + ": " + std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(report[0]);
        // Ends with us; and if we are already gone, ends now.
        ::prctl(PR_SET_PDEATHSIG, setup.deathSignal);
        if (::getppid() != parent)
            ::_exit(127);
        if (setup.ownGroup)
            ::setpgid(0, 0);
        // What the sweep ignores or catches, its runners must not.
        struct sigaction plain {};
        // Ignored signals and the signal mask survive exec, so both are reset here.
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGQUIT, SIGCHLD})
            ::sigaction(s, &plain, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The directory changes first, so relative paths in input, output and errors are looked up
        // in the new directory.
        if (!setup.directory.empty() && ::chdir(setup.directory.c_str()) != 0)
            failChild(report[1], stepDirectory);
        if (!redirect(setup.input, STDIN_FILENO, O_RDONLY))
            failChild(report[1], stepInput);
        if (!redirect(setup.output, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC))
            failChild(report[1], stepOutput);
        if (!redirect(setup.errors, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC))
            failChild(report[1], stepErrors);
        ::execvp(argv[0], argv.data());
        failChild(report[1], stepExec);
    }
    ::close(report[1]);
    int message[2] = {0, 0};
    ssize_t got = 0;
    // A successful exec closes the last write end and the read gives 0; a failed step sends its
    // two ints. With our own write end still open, the 0 would never come.
    do
        got = ::read(report[0], message, sizeof message);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof message)) {
        // The child has already given up, so it is reaped here and leaves no zombie; the caller
        // gets no pid to wait for.
        int status = 0;
        waitChild(pid, status);
        const std::string& culprit = message[0] == stepDirectory ? setup.directory
                                     : message[0] == stepInput   ? setup.input
                                     : message[0] == stepOutput  ? setup.output
                                     : message[0] == stepErrors  ? setup.errors
                                                                 : words[0];
        error = culprit + ": " + std::strerror(message[1]);
        return -1;
    }
    return pid;
}

pid_t waitChild(pid_t pid, int& status)
{
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, 0);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

int runProgram(const std::vector<std::string>& words, std::string* out, std::string* err, std::string& error,
               const std::string& directory)
{
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if ((out && ::pipe2(outPipe, O_CLOEXEC) != 0) || (err && ::pipe2(errPipe, O_CLOEXEC) != 0)) {
        error = words[0] + ": " + std::strerror(errno);
        return -1;
    }
    ChildSetup setup;
    // The child opens this path while it still has the inherited pipe end, before exec closes
    // that: with outPipe[1] at 6, "/dev/fd/6" becomes its standard output.
    setup.output = out ? "/dev/fd/" + std::to_string(outPipe[1]) : "";
    setup.errors = err ? "/dev/fd/" + std::to_string(errPipe[1]) : "";
    setup.directory = directory;
    const pid_t pid = spawnProgram(words, setup, error);
    // Our write ends must go before draining, or the reads would never reach the end. This also
    // ends the loop below when the child could not start.
    for (int fd : {outPipe[1], errPipe[1]})
        if (fd >= 0)
            ::close(fd);
    // Both pipes are drained together, so a child that fills one while we
    // wait on the other cannot stall.
    struct Source {
        int fd;
        std::string* text;
    } sources[2] = {{outPipe[0], out}, {errPipe[0], err}};
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        for (const Source& s : sources)
            if (s.fd >= 0)
                fds[count++] = {s.fd, POLLIN, 0};
        if (count == 0)
            break;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t k = 0; k < count; ++k) {
            if (!fds[k].revents)
                continue;
            // fds holds just the sources still open, so its index may differ: once out is closed,
            // fds[0] belongs to err.
            Source& s = sources[0].fd == fds[k].fd ? sources[0] : sources[1];
            char buffer[4096];
            const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
            if (n > 0) {
                s.text->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(s.fd);
                s.fd = -1;
            }
        }
    }
    for (const Source& s : sources)
        if (s.fd >= 0)
            ::close(s.fd);
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitChild(pid, status) < 0 || !WIFEXITED(status)) {
        error = words[0] + ": " + (WIFSIGNALED(status) ? std::string("killed by ") + strsignal(WTERMSIG(status))
                                                          : std::string(std::strerror(errno)));
        return -1;
    }
    return WEXITSTATUS(status);
}

bool haveProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        // An empty entry means the current directory: "/usr/bin::/bin" is tried as "/usr/bin", "."
        // and "/bin".
        const std::size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/" + name;
        struct stat info {};
        // Directories can pass the X_OK test too, hence the check for a regular file.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            return false;
        start = colon + 1;
    }
}
