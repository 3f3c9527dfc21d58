#pragma once

#include <functional>
#include <string>

// The game log: one text stream per simulation (model/Simulation.h), shared
// by every document of it. Making or opening a document empties it and
// writing starts again at its beginning (but for a run going on from a
// checkpoint of itself, whose log goes on). A log that cannot be opened or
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
    // The log is an output like any other (checkOutputPath), or a FIFO that
    // someone reads.
    void restart();
    // Why the last restart could not open the log ("PATH: why"), or empty.
    const std::string& openError() const { return openFailure; }
    // Writes one line at once (nothing waits in a buffer); dropped while the
    // log is not open or when the system refuses the write.
    void writeLine(const std::string& line);
    bool isOpen() const { return fd >= 0; }
    void close();

    // Lines dropped since the log was made.
    long long lostLines() const { return lost; }
    // Called with the reason for every line dropped.
    void setLossListener(std::function<void(const std::string& reason)> listener);
    // Called with every line given to writeLine, written or dropped (a
    // runner that keeps checkpoints keeps a copy of the lines of a step, to
    // give a resumed step's log the lines before its checkpoint).
    void setLineListener(std::function<void(const std::string& line)> listener);

private:
    void lose(const std::string& reason);

    std::string logPath;
    int fd = -1;
    std::string openFailure;  // why the last restart could not open the file
    long long lost = 0;
    std::function<void(const std::string&)> lossListener;
    std::function<void(const std::string&)> lineListener;
};
