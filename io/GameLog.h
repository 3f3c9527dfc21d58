#pragma once

#include <functional>
#include <string>

// The game log: one text stream per simulation (model/Simulation.h), shared
// by every document of it. Making or opening a document empties it and
// writing starts again at its beginning. A log that cannot be opened or
// written drops its lines without a message of its own; it counts them, and a
// front end that wants to say so listens.
class GameLog {
public:
    GameLog();
    ~GameLog();
    GameLog(const GameLog&) = delete;
    GameLog& operator=(const GameLog&) = delete;

    // The default is Log.txt in $TMPDIR, else /tmp. Takes effect at the next
    // restart().
    void setPath(const std::string& path);
    const std::string& path() const { return logPath; }
    static std::string defaultPath();

    // Empties (or creates) the file and starts writing at its beginning.
    // Never follows a symbolic link.
    void restart();
    // Writes one line at once (nothing waits in a buffer); dropped while the
    // log is not open or when the system refuses the write.
    void writeLine(const std::string& line);
    bool isOpen() const { return fd >= 0; }
    void close();

    // Lines dropped since the log was made.
    long long lostLines() const { return lost; }
    // Called with the reason for every line dropped.
    void setLossListener(std::function<void(const std::string& reason)> listener);

private:
    void lose(const std::string& reason);

    std::string logPath;
    int fd = -1;
    std::string openFailure;  // why the last restart could not open the file
    long long lost = 0;
    std::function<void(const std::string&)> lossListener;
};
