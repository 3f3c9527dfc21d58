#include "io/FileReplacement.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Short, so that a name near the system's limit of 255 bytes still leaves
// room for its temporary file in the same folder.
constexpr const char* temporaryPattern = ".nolva-XXXXXX";

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isReadOnly(const std::string& path, const struct stat& info)
{
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// The new file takes over the old one's owner and group where the system
// lets us, and its permissions without set-user-ID and set-group-ID. When the
// group cannot be kept, the group gets no more than everyone else, so the
// contents do not reach people the old file kept out.
void takeOverOwnership(int fd, const struct stat& old)
{
    bool groupKept = ::fchown(fd, old.st_uid, old.st_gid) == 0 ||
                     ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    struct stat now {};
    if (!groupKept && ::fstat(fd, &now) == 0)
        groupKept = now.st_gid == old.st_gid;
    mode_t mode = old.st_mode & 0777;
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
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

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
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return isReadOnly(path, info);
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::discard()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporaryPath.empty()) {
        ::unlink(temporaryPath.c_str());
        temporaryPath.clear();
    }
}

bool FileReplacement::fail(int errorNumber, std::string& error)
{
    discard();
    error = pathError(requestedPath, errorNumber);
    return false;
}

bool FileReplacement::notRegular(std::string& error)
{
    error = printablePath(requestedPath) + ": not a regular file";
    return false;
}

bool FileReplacement::open(const std::string& path, std::string& error, ReadOnlyFile readOnly)
{
    discard();
    requestedPath = path;
    targetPath = path;
    if (!checkPathBytes(path, error))
        return false;

    struct stat linkInfo {};
    struct stat info {};
    bool replacing = false;
    if (::lstat(path.c_str(), &linkInfo) == 0) {
        info = linkInfo;
        if (S_ISLNK(linkInfo.st_mode)) {
            // A save through a link replaces what it points to; a link that
            // points nowhere is not a file we were asked to replace.
            if (::stat(path.c_str(), &info) != 0) {
                if (errno != ENOENT)
                    return fail(errno, error);
                return notRegular(error);
            }
        }
        if (S_ISDIR(info.st_mode))
            return fail(EISDIR, error);
        if (!S_ISREG(info.st_mode))
            return notRegular(error);
        if (S_ISLNK(linkInfo.st_mode)) {
            char* resolved = ::realpath(path.c_str(), nullptr);
            if (!resolved)
                return fail(errno, error);
            targetPath = resolved;
            std::free(resolved);
        }
        if (readOnly == ReadOnlyFile::Refuse && isReadOnly(targetPath, info)) {
            error = printablePath(path) + ": file is read-only";
            return false;
        }
        replacing = true;
    } else if (errno != ENOENT) {
        return fail(errno, error);
    }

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
    if (::fsync(fd) != 0)
        return fail(errno, error);
    const int closing = ::close(fd);
    fd = -1;
    if (closing != 0)
        return fail(errno, error);
    if (::rename(temporaryPath.c_str(), targetPath.c_str()) != 0)
        return fail(errno, error);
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
    return file.open(path, error, readOnly) && file.write(bytes, error) && file.commit(error);
}
