#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Reading the files a user or another program hands over, and adding to a
// file in place. Only a regular file is opened: a FIFO would block the
// reader for ever, a device such as /dev/zero never ends and opening one can
// itself do something (a tape rewinds), so what plainly is no regular file
// is refused before it is opened, and what turns out not to be one once
// open is refused before a byte is read or written. So is a file larger
// than the caller's limit. Every opener of such files goes through here.

// The whole file into text. False with error set ("PATH: reason").
bool readRegularFile(const std::string& path, std::string& text, std::string& error,
                     std::size_t mostBytes = static_cast<std::size_t>(-1));

// What a regular file is opened for: reading from its start, or adding to
// its end (made when it is missing, as a trace is).
enum class OpenFor { Reading, Appending };

// Opens a regular file with stdio (buffered line by line reading of large
// tables, a trace added to line by line); nullptr with error set otherwise
// ("PATH: not a regular file", "PATH: Is a directory", "PATH: No such file
// or directory"). size, when given, is set to the file's size as opened.
std::FILE* openRegularFile(const std::string& path, std::string& error, OpenFor how = OpenFor::Reading,
                           long long* size = nullptr);

// Whether text is well-formed UTF-8 (what a table's reader decodes).
bool isUtf8(std::string_view text);

// Text from a file or a command line as a message may show it: control bytes
// and bytes that are not UTF-8 appear as \xNN (a line break as \n), and text
// longer than mostBytes is cut, saying how long it was, so that binary
// garbage cannot reach the terminal raw nor a huge name flood it.
std::string printableText(std::string_view text, std::size_t mostBytes = 200);
