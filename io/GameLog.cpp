#include "io/GameLog.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "io/FileReplacement.h"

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

void GameLog::setLossListener(std::function<void(const std::string& reason)> listener)
{
    lossListener = std::move(listener);
}

void GameLog::setLineListener(std::function<void(const std::string& line)> listener)
{
    lineListener = std::move(listener);
}

void GameLog::restart()
{
    close();
    openFailure.clear();
    // The log lives in a shared temporary directory, where a symbolic link
    // planted by someone else must not make us empty their file: it is an
    // output like any other, a regular file or nothing, or else a FIFO that
    // someone reads.
    fd = openOutputFile(logPath, O_TRUNC, openFailure, FifoOutput::WhileRead);
}

void GameLog::writeLine(const std::string& line)
{
    if (lineListener)
        lineListener(line);
    if (fd < 0) {
        lose(openFailure.empty() ? printablePath(logPath) + ": not open" : openFailure);
        return;
    }
    // One write per line, so a line is on its way as soon as the game ends
    // and a failed write leaves nothing behind to come out later.
    if (const int failure = writeAll(fd, line + '\n'))
        lose(pathError(logPath, failure));
}

void GameLog::lose(const std::string& reason)
{
    ++lost;
    if (lossListener)
        lossListener(reason);
}

void GameLog::close()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}
