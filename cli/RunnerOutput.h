#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// A file the runner appends to as the games go: a trace's table, or the
// film's snapshots. Each unit of it (a table row, a snapshot) begins with the
// games played when it was written.
//
// A run that goes on from a kept checkpoint first plays again the steps an
// earlier process of its script had played to the end. Meanwhile the file
// already holds what those steps write, and more: the earlier process wrote
// on past the checkpoint. So an output can follow the earlier process's
// bytes: a write that is what the file holds there moves on without writing,
// and the file is cut only where the run catches up with the checkpoint. A
// run killed while it follows leaves the file as it found it, and so does a
// run that finds something else there.
class AppendedFile {
public:
    enum class Units { Rows, Snapshots };

    AppendedFile() = default;
    AppendedFile(const AppendedFile&) = delete;
    AppendedFile& operator=(const AppendedFile&) = delete;
    ~AppendedFile() { stop(); }

    // Opens path to append to: a regular file, made when missing; a FIFO
    // must not hold the run waiting for a reader. A message when it cannot.
    std::optional<std::string> open(const std::string& path, Units units);
    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }
    const std::string& path() const { return filePath; }
    // Takes the file for this process: a second process appending to it
    // would mix its units with this one's. A message when another has it.
    std::optional<std::string> lock();
    // The bytes the file holds, -1 when that cannot be told.
    off_t size() const;

    // Appends bytes (or, following, goes past them); a failure stops the
    // file, and the error says why.
    void write(const std::string& bytes);
    // Closes the file. What a file that follows holds beyond where it
    // stands stays: the earlier process wrote it there too, and the file
    // opened again follows it.
    void stop();
    // Why the file stopped, once; empty when it did not.
    std::string takeError();

    // Every `every` games a unit is due; `since` counts the games since the
    // last one.
    long long every = 1;
    long long since = 0;

    // Starts following: from after the last unit of the earlier process at
    // or before game `games` (the units of one run come in the order of
    // their games). What this process appended since it opened the file
    // goes: the earlier process wrote the same before. A file that does not
    // hold what this process wrote before that point is not followed.
    // A write that is not what the file holds there stops the file, which
    // stays as it is, with an error that ends in `otherwise` (what to do).
    std::optional<std::string> follow(long long games, const std::string& otherwise);
    bool following() const { return replayAt >= 0; }
    // Where it would stop following to catch up with game `games`: after
    // the units after where it follows up to that game (-1 when it does not
    // follow). lastUnit is the games of the last of them, -1 when there is
    // none. catchUpTo cuts the file there and appends to it again.
    off_t caughtUpAt(long long games, long long& lastUnit) const;
    std::optional<std::string> catchUpTo(off_t at);
    // Drops what this process appended since it opened the file.
    void putBack();
    // Stops following, keeping nothing after where it follows.
    std::optional<std::string> settle();

private:
    // The unit that begins at offset at: its games and where it ends. False
    // when none does (the end of the file, a unit cut off by a kill, or bytes
    // that are not a unit).
    bool unitAt(off_t at, long long& games, off_t& end) const;
    // After the units from offset at on whose games do not fall and do not
    // pass `games`, up to offset limit; last is the games of the last one.
    off_t pastUnits(off_t at, off_t limit, long long games, long long& last) const;
    off_t firstUnit() const;
    bool sameBytes(off_t a, off_t b, off_t n) const;
    std::optional<std::string> cutAt(off_t at);
    bool readAt(off_t at, std::string& bytes, std::size_t n) const;

    int fd = -1;
    std::string filePath;
    Units units = Units::Rows;
    off_t openedSize = 0;
    off_t replayAt = -1;  // where it follows; -1 when it appends
    long long lastGames = -1;
    std::string notFollowed;
    std::string error;
};

// Whether two open files are one.
bool sameFile(const AppendedFile& a, const AppendedFile& b);
