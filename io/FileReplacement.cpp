/*
 * Writes output files in two ways. FileReplacement fills a temporary file beside the target and
 * renames it over the target at the end, so the old contents stay until the new ones are complete;
 * its calls go open, write, commit, and a failure or the destructor removes the temporary file.
 * openOutputFile instead opens the target itself and hands out a descriptor. Both pass the path
 * through refuseType, which turns away links, directories and special files.
 */
#include "io/FileReplacement.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Short, so that a name near the system's limit of 255 bytes still leaves
// room for its temporary file in the same folder.
constexpr const char* temporaryPattern = ".nolva-XXXXXX";

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isReadOnly(const std::string& path, const struct stat& info)
{
    // A file without a single write bit counts as read-only even for root, whom the access test
    // below would let through.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    // Asks for the effective user. Errors other than EACCES do not count as read-only here.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// The new file takes over the old one's owner and group where the system
// lets us, and its permissions without set-user-ID and set-group-ID. When the
// group cannot be kept, the group gets no more than everyone else, so the
// contents do not reach people the old file kept out.
void takeOverOwnership(int fd, const struct stat& old)
{
    // An ordinary user usually cannot give a file away, so the second try changes the group alone;
    // an owner of -1 means unchanged.
    bool groupKept = ::fchown(fd, old.st_uid, old.st_gid) == 0 ||
                     ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    struct stat now {};
    // Both calls may fail although the new file already has the right group.
    if (!groupKept && ::fstat(fd, &now) == 0)
        groupKept = now.st_gid == old.st_gid;
    // The mode is settled after the group, so the file stays private until it is known who its
    // group is.
    mode_t mode = old.st_mode & 0777;
    // Copies the bits for others into the group's place: 0664 becomes 0644, and 0640 becomes 0600.
    if (!groupKept)
        mode = (mode & 0707) | ((mode & 07) << 3);
    ::fchmod(fd, mode);
}

}  // namespace

std::string printablePath(const std::string& path)
{
    std::string shown;
    shown.reserve(path.size());
    for (char c : path) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

bool checkPathBytes(const std::string& path, std::string& error)
{
    // The system calls take the path as a C string and would stop at the NUL, acting on a
    // different, shorter name.
    if (path.find('\0') == std::string::npos)
        return true;
    error = printablePath(path) + ": a file name cannot contain a NUL byte";
    return false;
}

std::string pathError(const std::string& path, int errorNumber)
{
    return printablePath(path) + ": " + std::strerror(errorNumber);
}

void ignoreWriteSignals()
{
    // By default these signals end the process. Ignored, a write past the size limit or into a
    // closed pipe fails with an error number that writeAll returns. The setting holds for the
    // whole process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

// Gives 0 or the error number. One write may take just part of the bytes, so it continues from
// where the last one stopped, and repeats a call that a signal interrupted.
int writeAll(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

bool isReadOnlyFile(const std::string& path)
{
    struct stat info {};
    // A missing file, a link or anything else that is not a regular file answers false.
    if (path.find('\0') != std::string::npos || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return isReadOnly(path, info);
}

namespace {

bool refuseLink(const std::string& path, std::string& error)
{
    struct stat target {};
    // stat follows the link where lstat does not, so ENOENT here means that the target is missing.
    const bool dangling = ::stat(path.c_str(), &target) != 0 && errno == ENOENT;
    error = printablePath(path) + (dangling ? ": a dangling symbolic link" : ": a symbolic link") +
            "; no file is written through a link";
    // The constant result lets refuseType return this call directly.
    return false;
}

bool refuseType(const std::string& path, const struct stat& info, std::string& error,
                FifoOutput fifo = FifoOutput::Refuse)
{
    if (fifo == FifoOutput::WhileRead && S_ISFIFO(info.st_mode))
        return true;
    if (S_ISLNK(info.st_mode))
        return refuseLink(path, error);
    if (S_ISDIR(info.st_mode)) {
        error = pathError(path, EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = printablePath(path) + ": not a regular file";
        return false;
    }
    return true;
}

}  // namespace

bool checkOutputPath(const std::string& path, std::string& error)
{
    if (!checkPathBytes(path, error))
        return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // Nothing at the path yet is fine: the file will be created.
        if (errno == ENOENT)
            return true;
        error = pathError(path, errno);
        return false;
    }
    return refuseType(path, info, error);
}

// Checks the path, opens it, then checks again what was opened. Gives a descriptor the caller must
// close, or -1 with error set.
int openOutputFile(const std::string& path, int flags, std::string& error, FifoOutput fifo)
{
    if (!checkPathBytes(path, error))
        return -1;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!refuseType(path, info, error, fifo))
            return -1;
    } else if (errno != ENOENT) {
        error = pathError(path, errno);
        return -1;
    }
    // Of the caller's flags, access and O_APPEND go to the open. O_TRUNC is held back, so nothing
    // is emptied before the second check.
    const int access = (flags & O_ACCMODE) == O_RDWR ? O_RDWR : O_WRONLY;
    // O_NOFOLLOW and O_NONBLOCK: should a link or a FIFO have taken the
    // file's place since the check, the open neither follows the one nor
    // waits for a reader of the other.
    const int fd = ::open(path.c_str(), access | (flags & O_APPEND) | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                                            O_CLOEXEC, 0666);
    if (fd < 0) {
        const int why = errno;
        // O_NOFOLLOW makes the open fail with ELOOP when the path is a link.
        if (why == ELOOP)
            refuseLink(path, error);
        else if (why == ENXIO)  // a FIFO nobody reads
            error = printablePath(path) + ": not a regular file";
        else
            error = pathError(path, why);
        errno = why;  // for a caller that tries another way (EACCES)
        return -1;
    }
    // Looks at the open descriptor, which no later change to the path can swap.
    if (::fstat(fd, &info) != 0) {
        error = pathError(path, errno);
        ::close(fd);
        return -1;
    }
    if (!refuseType(path, info, error, fifo)) {
        ::close(fd);
        return -1;
    }
    // O_NONBLOCK was for the open alone; left on, a write to a full FIFO would fail instead of
    // waiting. Truncation comes now that the file is known to be regular.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
        ((flags & O_TRUNC) && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0)) {
        error = pathError(path, errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::discard()
{
    // The reset values make a second call harmless. After a commit both are already reset, so the
    // finished file is left alone.
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporaryPath.empty()) {
        ::unlink(temporaryPath.c_str());
        temporaryPath.clear();
    }
}

// The error number comes in by value, because closing and unlinking in discard may change errno.
bool FileReplacement::fail(int errorNumber, std::string& error)
{
    discard();
    error = pathError(targetPath, errorNumber);
    return false;
}

bool FileReplacement::open(const std::string& path, std::string& error, ReadOnlyFile readOnly)
{
    discard();
    targetPath = path;
    if (!checkOutputPath(path, error))
        return false;

    struct stat info {};
    bool replacing = false;
    if (::lstat(path.c_str(), &info) == 0) {
        if (!refuseType(path, info, error))  // changed since the check
            return false;
        // A rename needs write permission on the folder, not on the file, so without this test a
        // read-only file would be replaced.
        if (readOnly == ReadOnlyFile::Refuse && isReadOnly(path, info)) {
            error = printablePath(path) + ": file is read-only";
            return false;
        }
        replacing = true;
    } else if (errno != ENOENT) {
        return fail(errno, error);
    }

    // The temporary file goes into the target's own folder, since rename does not work across file
    // systems.
    std::string pattern = folderOf(targetPath);
    if (pattern != "/")
        pattern += '/';
    pattern += temporaryPattern;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno, error);
    temporaryPath = name.data();

    if (replacing) {
        takeOverOwnership(fd, info);
    } else {
        // mkostemp makes the file private; a new file gets the usual mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a umask of 022 the file gets 0644.
        if (::fchmod(fd, 0666 & ~mask) != 0)
            return fail(errno, error);
    }
    return true;
}

bool FileReplacement::write(std::string_view bytes, std::string& error)
{
    if (fd < 0)
        return fail(EBADF, error);
    if (const int failure = writeAll(fd, bytes))
        return fail(failure, error);
    return true;
}

bool FileReplacement::commit(std::string& error)
{
    if (fd < 0)
        return fail(EBADF, error);
    // Contents go to disk before the rename; otherwise a crash could leave the target's name on an
    // incomplete file.
    if (::fsync(fd) != 0)
        return fail(errno, error);
    const int closing = ::close(fd);
    // Cleared before the result is looked at, so that discard does not close the same number
    // again.
    fd = -1;
    if (closing != 0)
        return fail(errno, error);
    if (::rename(temporaryPath.c_str(), targetPath.c_str()) != 0)
        return fail(errno, error);
    // The temporary name is gone after the rename, so discard must not unlink it.
    temporaryPath.clear();
    // Make the rename itself durable; a failure here no longer endangers
    // either file.
    const int folder = ::open(folderOf(targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool replaceFileContents(const std::string& path, std::string_view bytes, std::string& error,
                         ReadOnlyFile readOnly)
{
    FileReplacement file;
    // Stops at the first step that fails.
    return file.open(path, error, readOnly) && file.write(bytes, error) && file.commit(error);
}
