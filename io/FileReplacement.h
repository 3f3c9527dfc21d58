#pragma once

#include <string>
#include <string_view>

// Where any program writes a file, one rule holds (checkOutputPath): the
// path names nothing yet, or a regular file. A symbolic link is never written
// through, dangling or not, so a link planted in a shared folder cannot send
// our bytes elsewhere nor have us empty someone else's file; a directory, a
// FIFO, a device or a socket is refused before it is opened, so no output
// blocks on a FIFO and nothing but a regular file is ever changed.
//
// A file that is written whole (a saved document, an agent dump, a WAV file,
// a table, a picture) is replaced (FileReplacement): the bytes go to a new
// file beside the target, are flushed to the disk and renamed over it, so a
// failure at any point leaves whatever was there before as it was. A replaced
// file keeps its permissions, and its owner and group where the system
// allows, but never a set-user-ID or set-group-ID bit. A file that is
// read-only is refused unless the caller says the user agreed to replace it.
// A file that grows in place (a trace, a film's snapshots, the game log) is
// opened by openOutputFile under the same rule.
//
// It lives in the file layer at the bottom, below the model, since the WAV
// writer, the document, the runners and the plot program all write through it;
// it needs nothing but the system's file calls.

enum class ReadOnlyFile { Refuse, Replace };

class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Throws the temporary file away unless commit succeeded.
    ~FileReplacement();

    // Checks the target and creates the temporary file beside it; nothing at
    // path changes yet. False with error set ("PATH: reason") when the target
    // may not or cannot be written.
    bool open(const std::string& path, std::string& error, ReadOnlyFile readOnly = ReadOnlyFile::Refuse);
    // Appends bytes to the temporary file.
    bool write(std::string_view bytes, std::string& error);
    // Flushes the temporary file to the disk and renames it over the target.
    bool commit(std::string& error);
    // Throws the temporary file away; the target stays as it was.
    void discard();
    // The temporary file, for a writer that fills it by its name (another
    // program); empty unless open succeeded.
    const std::string& temporaryFileName() const { return temporaryPath; }

private:
    bool fail(int errorNumber, std::string& error);

    std::string targetPath;
    std::string temporaryPath;
    int fd = -1;
};

// open, write and commit in one.
bool replaceFileContents(const std::string& path, std::string_view bytes, std::string& error,
                         ReadOnlyFile readOnly = ReadOnlyFile::Refuse);

// The rule for every output: true when path names nothing (a new file) or a
// regular file; false with error set ("PATH: why") for a symbolic link, a
// dangling one too, a directory, a FIFO, a device or a socket.
bool checkOutputPath(const std::string& path, std::string& error);

// Opens an output that grows in place under the same rule, creating a missing
// file, and checks again what it opened, so a file swapped meanwhile for a
// FIFO or a device is refused as well. flags may add O_RDWR, O_APPEND and
// O_TRUNC (which empties the file only once it is known to be a regular
// one). The descriptor is blocking and closed on exec; -1 with error set
// (and errno, where the system refused the open).
//
// The one exception is the game log, a stream of lines that is never read
// back: it may go into a FIFO that someone is reading (to watch the games as
// they are played), and is refused at once when nobody is.
enum class FifoOutput { Refuse, WhileRead };
int openOutputFile(const std::string& path, int flags, std::string& error, FifoOutput fifo = FifoOutput::Refuse);

// True when the regular file at path exists and is
// read-only: no write permission bit is set, or this process may not write it.
// A front end asks before replacing such a file.
bool isReadOnlyFile(const std::string& path);

// Writes all of bytes to fd, going on after an interruption; 0, or the
// system's error number.
int writeAll(int fd, std::string_view bytes);

// A path as a message shows it: a NUL byte, which no file name can hold and
// which the system would silently cut the name at, appears as \0.
std::string printablePath(const std::string& path);
// False with error set when path holds a NUL byte.
bool checkPathBytes(const std::string& path, std::string& error);
// "PATH: " and the system's text for errorNumber.
std::string pathError(const std::string& path, int errorNumber);

// A write beyond the file-size limit (SIGXFSZ) or into a pipe nobody reads
// (SIGPIPE) would end the process and lose unsaved work; with both ignored
// the write fails with EFBIG or EPIPE and is reported like any other error.
// Each program calls this once at start-up.
void ignoreWriteSignals();
