#include "io/TextFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/FileReplacement.h"

namespace {

// Opened without blocking, so that a FIFO with no writer cannot hold us,
// then checked; the descriptor blocks again for reading.
int openRegular(const std::string& path, struct stat& info, std::string& error)
{
    if (!checkPathBytes(path, error))
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = pathError(path, errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        error = pathError(path, errno);
        ::close(fd);
        return -1;
    }
    if (S_ISDIR(info.st_mode)) {
        error = pathError(path, EISDIR);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = printablePath(path) + ": not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

bool readRegularFile(const std::string& path, std::string& text, std::string& error, std::size_t mostBytes)
{
    struct stat info {};
    const int fd = openRegular(path, info, error);
    if (fd < 0)
        return false;
    if (static_cast<unsigned long long>(info.st_size) > mostBytes) {
        error = printablePath(path) + ": too large (" + std::to_string(info.st_size) + " bytes; at most " +
                std::to_string(mostBytes) + ")";
        ::close(fd);
        return false;
    }
    std::string read;
    read.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = pathError(path, errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        // A file that grows while we read it is held to the same limit.
        if (read.size() + static_cast<std::size_t>(n) > mostBytes) {
            error = printablePath(path) + ": too large (more than " + std::to_string(mostBytes) + " bytes)";
            ::close(fd);
            return false;
        }
        read.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    text = std::move(read);
    return true;
}

std::FILE* openRegularFile(const std::string& path, std::string& error)
{
    struct stat info {};
    const int fd = openRegular(path, info, error);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        error = pathError(path, errno);
        ::close(fd);
    }
    return file;
}
