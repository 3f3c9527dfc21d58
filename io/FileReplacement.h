#pragma once

#include <string>
#include <string_view>

// The one way the program writes a file the user names (a saved document, an
// agent dump, a WAV file): the bytes go to a new file beside the target, are
// flushed to the disk and renamed over it, so a failure at any point leaves
// whatever was there before as it was.
//
// Only a regular file is ever replaced. A missing path gets a new file; a
// symbolic link to a regular file keeps the link and replaces its target.
// Anything else (a directory, a FIFO, a device, a socket, a dangling link) is
// refused and left alone. A replaced file keeps its permissions, and its owner
// and group where the system allows, but never a set-user-ID or set-group-ID
// bit. A file that is read-only is refused unless the caller says the user
// agreed to replace it.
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

private:
    bool fail(int errorNumber, std::string& error);
    bool notRegular(std::string& error);

    std::string requestedPath;  // as the user named it, for messages
    std::string targetPath;     // where the rename goes: the link's target
    std::string temporaryPath;
    int fd = -1;
};

// open, write and commit in one.
bool replaceFileContents(const std::string& path, std::string_view bytes, std::string& error,
                         ReadOnlyFile readOnly = ReadOnlyFile::Refuse);

// True when the regular file at path (or at the end of a link) exists and is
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
