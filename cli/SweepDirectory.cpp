/*
 * Answers from the files on disk which runs are finished or can go on, and keeps a second sweep
 * out of the same results directory. The constructor settles the simulator and the absolute path;
 * lock then creates the directory and holds an flock through lockFd until the destructor closes
 * it. Run states are not cached, so each question looks at the disk again. The free functions read
 * files and turn commands and error output into text to show.
 */
#include "cli/SweepDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/FileReplacement.h"
#include "io/TextFile.h"

namespace fs = std::filesystem;

namespace {

// What a report shows of a failed runner's error output.
constexpr int tailLines = 5;
constexpr std::size_t tailBytes = 1000;

// Gives "" unless only digits are left once trailing newlines and spaces are cut, so an empty or
// odd lock file adds nothing to the message; "4711\n" gives " (process 4711)".
std::string lockHolder(int fd)
{
    char buffer[64] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string pid = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    return pid.find_first_not_of("0123456789") == std::string::npos && !pid.empty() ? " (process " + pid + ")" : "";
}

}  // namespace

bool entryExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool readText(const std::string& path, std::string& text)
{
    std::string error;
    if (readRegularFile(path, text, error))
        return true;
    // A failure that left errno at zero would look like success to a caller that goes by errno.
    if (errno == 0)
        errno = EINVAL;
    return false;
}

std::string defaultSimulator()
{
    if (const char* chosen = std::getenv("NOLVA_SIM"); chosen && *chosen)
        return chosen;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("nolva-sim") : (self.parent_path() / "nolva-sim").string();
}

std::string shellLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty())
            line += ' ';
        // An empty word must be quoted too, or it would vanish from the command.
        const bool plain = !w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789_-./=:,+@%") == std::string::npos;
        if (plain) {
            line += w;
            continue;
        }
        line += '\'';
        // Nothing can be escaped inside single quotes, so a quote closes them, adds \' and opens
        // them again: it's becomes 'it'\''s'.
        for (char c : w)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

std::string errorOutputTail(const std::string& text)
{
    constexpr auto none = std::string_view::npos;
    std::string_view rest(text);
    while (!rest.empty() && rest.back() == '\n')
        rest.remove_suffix(1);
    std::vector<std::string_view> lines;
    std::size_t end = rest.size();
    std::size_t bytes = 0;
    while (lines.size() < static_cast<std::size_t>(tailLines) && bytes < tailBytes) {
        // end is 0 for an empty text or after a leading newline; end - 1 would then wrap round and
        // rfind would search the whole text again.
        const std::size_t newline = end == 0 ? none : rest.rfind('\n', end - 1);
        const std::size_t begin = newline == none ? 0 : newline + 1;
        std::string_view line = rest.substr(begin, end - begin);
        // The last lines use up the byte limit first, and a line that does not fit keeps its end:
        // after a last line of 300 bytes, one of 900 gives its last 700.
        if (line.size() > tailBytes - bytes)
            line = line.substr(line.size() - (tailBytes - bytes));
        lines.push_back(line);
        bytes += line.size();
        if (newline == none)
            break;
        end = newline;
    }
    std::string out;
    for (std::size_t k = lines.size(); k-- > 0;) {
        out += printableText(lines[k], tailBytes);
        if (k)
            out += '\n';
    }
    return out;
}

SweepDirectory::SweepDirectory(std::string directory)
    : simulator(defaultSimulator()), dir(fs::absolute(directory).lexically_normal().string())
{
    // A normalized path keeps a trailing slash, which would double in the paths built from dir;
    // the root stays "/".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
}

SweepDirectory::~SweepDirectory()
{
    if (lockFd >= 0)
        ::close(lockFd);
}

bool SweepDirectory::isFinished(const std::string& id) const
{
    return entryExists(runDir(id) + "/final.tsv");
}

bool SweepDirectory::canResume(const std::string& id) const
{
    return !isFinished(id) && entryExists(runDir(id) + "/" + runCheckpoint);
}

bool SweepDirectory::lock(std::string& error)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = printablePath(dir) + ": " + ec.message();
        return false;
    }
    const std::string path = dir + "/sweep.lock";
    const int fd = openOutputFile(path, O_RDWR, error);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        error = why == EWOULDBLOCK ? printablePath(dir) + ": another nolva-sweep is working in this directory" +
                                         lockHolder(fd) + "; wait for it to end, or choose another directory with -o"
                                   : pathError(path, why);
        ::close(fd);
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied only once the flock is held, so a refused sweep leaves the holder's pid readable.
    // The flock does the locking, not the text: a failed write costs only the pid in the message.
    if (::ftruncate(fd, 0) == 0)
        writeAll(fd, pid);
    lockFd = fd;
    return true;
}
