#include "document/GameLog.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

GameLog& GameLog::instance()
{
    static GameLog log;
    return log;
}

GameLog::GameLog() : logPath(defaultPath()) {}

GameLog::~GameLog()
{
    close();
}

std::string GameLog::defaultPath()
{
    const char* dir = std::getenv("TMPDIR");
    std::string base = (dir && *dir) ? dir : "/tmp";
    if (base.back() != '/')
        base += '/';
    return base + "Log.txt";
}

void GameLog::setPath(const std::string& path)
{
    logPath = path;
}

void GameLog::restart()
{
    close();
    // The log lives in a shared temporary directory, so a symbolic link
    // planted there must not make us empty someone else's file: O_NOFOLLOW.
    // O_NONBLOCK keeps a FIFO without a reader from hanging the program; it is
    // cleared again once the file is open.
    const int fd = ::open(logPath.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file = ::fdopen(fd, "w");
    if (!file)
        ::close(fd);
}

void GameLog::writeLine(const std::string& line)
{
    if (!file)
        return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
}

void GameLog::close()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}
