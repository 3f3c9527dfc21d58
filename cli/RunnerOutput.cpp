#include "cli/RunnerOutput.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/FileReplacement.h"

namespace {

// The snapshot file's layout (document/FilmSnapshots.h): a header, then each
// snapshot's fixed part (int64 games, uint32 system size, float64 success,
// uint32 agents), a uint16 vowel count per agent and 8 bytes per vowel.
constexpr off_t filmHeaderBytes = 16;
constexpr std::size_t snapshotFixedBytes = 24;

std::uint64_t littleEndian(const std::string& bytes, std::size_t at, int n)
{
    std::uint64_t value = 0;
    for (int i = n; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

}  // namespace

std::optional<std::string> AppendedFile::open(const std::string& path, Units kind)
{
    stop();
    error.clear();
    // Under the rule of every output: a regular file or nothing yet. Read as
    // well as written, to follow what an earlier process wrote; a file this
    // process may only write is appended to all the same.
    std::string refusal;
    int opened = openOutputFile(path, O_RDWR | O_APPEND, refusal);
    if (opened < 0 && errno == EACCES)
        opened = openOutputFile(path, O_APPEND, refusal);
    if (opened < 0)
        return refusal;
    struct stat status;
    if (::fstat(opened, &status) != 0) {
        const int why = errno;
        ::close(opened);
        return pathError(path, why);
    }
    fd = opened;
    filePath = path;
    units = kind;
    openedSize = status.st_size;
    replayAt = -1;
    every = 1;
    since = 0;
    return std::nullopt;
}

std::optional<std::string> AppendedFile::lock()
{
    // Where the file system keeps no locks, the file is appended to unlocked.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        stop();
        return printablePath(filePath) + ": another process appends to it; wait for it to end, or write elsewhere";
    }
    return std::nullopt;
}

off_t AppendedFile::size() const
{
    struct stat status;
    return fd >= 0 && ::fstat(fd, &status) == 0 ? status.st_size : -1;
}

bool AppendedFile::readAt(off_t at, std::string& bytes, std::size_t n) const
{
    bytes.resize(n);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, bytes.data() + got, n - got, at + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return got == n;
}

void AppendedFile::write(const std::string& bytes)
{
    if (fd < 0)
        return;
    if (following()) {
        std::string there;
        if (readAt(replayAt, there, bytes.size()) && there == bytes) {
            replayAt += static_cast<off_t>(bytes.size());
            return;
        }
        // Not what the earlier process wrote: the file is not that run's, and
        // it stays as it is.
        error = printablePath(filePath) + ": not what this run wrote there before it was stopped (from byte " +
                std::to_string(replayAt) + " on)" + notFollowed;
        stop();
        return;
    }
    if (const int failure = writeAll(fd, bytes)) {
        error = pathError(filePath, failure);
        stop();
    }
}

void AppendedFile::stop()
{
    if (fd < 0)
        return;
    replayAt = -1;
    if (::close(fd) != 0 && error.empty())
        error = pathError(filePath, errno);
    fd = -1;
}

std::string AppendedFile::takeError()
{
    std::string taken;
    taken.swap(error);
    return taken;
}

bool AppendedFile::unitAt(off_t at, long long& games, off_t& end) const
{
    std::string bytes;
    if (units == Units::Snapshots) {
        if (!readAt(at, bytes, snapshotFixedBytes))
            return false;
        games = static_cast<long long>(static_cast<std::int64_t>(littleEndian(bytes, 0, 8)));
        const std::uint64_t agents = littleEndian(bytes, 20, 4);
        std::string counts;
        if (!readAt(at + static_cast<off_t>(snapshotFixedBytes), counts, 2 * agents))
            return false;
        std::uint64_t vowels = 0;
        for (std::uint64_t i = 0; i < agents; ++i)
            vowels += littleEndian(counts, 2 * i, 2);
        end = at + static_cast<off_t>(snapshotFixedBytes + 2 * agents + 8 * vowels);
        const off_t fileSize = size();
        return end <= fileSize;
    }
    // A row: its games, then a tab, and the rest of the line.
    constexpr std::size_t chunk = 4096;
    for (std::size_t length = chunk;; length += chunk) {
        const bool whole = readAt(at, bytes, length);
        const std::size_t newline = bytes.find('\n');
        if (newline != std::string::npos) {
            const std::size_t tab = std::min(bytes.find('\t'), newline);
            const auto parsed = std::from_chars(bytes.data(), bytes.data() + tab, games);
            end = at + static_cast<off_t>(newline + 1);
            return parsed.ec == std::errc() && parsed.ptr == bytes.data() + tab;
        }
        if (!whole)
            return false;
    }
}

off_t AppendedFile::pastUnits(off_t at, off_t limit, long long games, long long& last) const
{
    long long unitGames = 0;
    off_t end = 0;
    while (at < limit && unitAt(at, unitGames, end) && end <= limit && unitGames <= games &&
           (last < 0 || unitGames >= last)) {
        last = unitGames;
        at = end;
    }
    return at;
}

std::optional<std::string> AppendedFile::cutAt(off_t at)
{
    replayAt = -1;
    if (size() > at && ::ftruncate(fd, at) != 0)
        return pathError(filePath, errno);
    return std::nullopt;
}

off_t AppendedFile::firstUnit() const
{
    if (units == Units::Snapshots)
        return filmHeaderBytes;
    // After the table's header.
    std::string line;
    for (std::size_t length = 4096;; length += 4096) {
        const bool whole = readAt(0, line, length);
        if (const std::size_t newline = line.find('\n'); newline != std::string::npos)
            return static_cast<off_t>(newline + 1);
        if (!whole)
            return static_cast<off_t>(line.size());
    }
}

bool AppendedFile::sameBytes(off_t a, off_t b, off_t n) const
{
    constexpr off_t chunk = 1 << 20;
    std::string x, y;
    for (off_t done = 0; done < n; done += chunk) {
        const std::size_t length = static_cast<std::size_t>(std::min(chunk, n - done));
        if (!readAt(a + done, x, length) || !readAt(b + done, y, length) || x != y)
            return false;
    }
    return true;
}

std::optional<std::string> AppendedFile::follow(long long games, const std::string& otherwise)
{
    if (fd < 0 || following())
        return std::nullopt;
    notFollowed = otherwise;
    // A file may hold several runs one after the other, each beginning at
    // fewer games than the one before ended: the earlier process's is the
    // last.
    off_t run = std::min(firstUnit(), openedSize);
    long long unitGames = 0, previous = -1;
    for (off_t at = run, end = 0; at < openedSize && unitAt(at, unitGames, end) && end <= openedSize; at = end) {
        if (unitGames < previous)
            run = at;
        previous = unitGames;
    }
    lastGames = -1;
    const off_t at = pastUnits(run, openedSize, games, lastGames);
    // What this process wrote since it opened the file, the earlier process
    // wrote before `at`; when it did not, the file is not the earlier
    // process's, and this process's own bytes stay.
    const off_t own = size() - openedSize;
    if (own < 0 || at < own || !sameBytes(at - own, openedSize, own))
        return std::nullopt;
    if (auto failure = cutAt(openedSize))
        return failure;
    replayAt = at;
    return std::nullopt;
}

off_t AppendedFile::caughtUpAt(long long games, long long& lastUnit) const
{
    lastUnit = -1;
    if (!following())
        return -1;
    long long last = lastGames;
    const off_t at = pastUnits(replayAt, size(), games, last);
    if (at > replayAt)
        lastUnit = last;
    return at;
}

std::optional<std::string> AppendedFile::catchUpTo(off_t at)
{
    return following() ? cutAt(at) : std::nullopt;
}

void AppendedFile::putBack()
{
    if (fd >= 0 && !following() && size() > openedSize)
        if (::ftruncate(fd, openedSize) != 0)
            error = pathError(filePath, errno);
}

std::optional<std::string> AppendedFile::settle()
{
    return following() ? cutAt(replayAt) : std::nullopt;
}

bool sameFile(const AppendedFile& a, const AppendedFile& b)
{
    struct stat sa, sb;
    return a.isOpen() && b.isOpen() && ::fstat(a.descriptor(), &sa) == 0 && ::fstat(b.descriptor(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
