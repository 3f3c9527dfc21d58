#pragma once

#include <cstdio>
#include <string>

// The game log: one text stream per process, shared by every document.
// Making or opening a document empties it and writing starts again at its
// beginning. A log that cannot be opened drops its lines silently.
class GameLog {
public:
    static GameLog& instance();

    // The default is Log.txt in $TMPDIR, else /tmp. Takes effect at the next
    // restart().
    void setPath(const std::string& path);
    const std::string& path() const { return logPath; }
    static std::string defaultPath();

    // Empties (or creates) the file and starts writing at its beginning.
    // Never follows a symbolic link.
    void restart();
    // Writes one line and flushes; dropped while the log is not open.
    void writeLine(const std::string& line);
    bool isOpen() const { return file != nullptr; }
    void close();

private:
    GameLog();
    ~GameLog();
    std::string logPath;
    std::FILE* file = nullptr;
};
