#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Reading the files a user or another program hands over. Only a regular
// file is read: a FIFO would block the reader for ever and a device such as
// /dev/zero never ends, so both are refused before a byte is read, and so is
// a file larger than the caller's limit.

// The whole file into text. False with error set ("PATH: reason").
bool readRegularFile(const std::string& path, std::string& text, std::string& error,
                     std::size_t mostBytes = static_cast<std::size_t>(-1));

// Opens a regular file for reading with stdio (buffered line by line reading
// of large tables); nullptr with error set otherwise.
std::FILE* openRegularFile(const std::string& path, std::string& error);

// Whether text is well-formed UTF-8 (what a table's reader decodes).
bool isUtf8(std::string_view text);

// Text from a file or a command line as a message may show it: control bytes
// and bytes that are not UTF-8 appear as \xNN (a line break as \n), and text
// longer than mostBytes is cut, saying how long it was, so that binary
// garbage cannot reach the terminal raw nor a huge name flood it.
std::string printableText(std::string_view text, std::size_t mostBytes = 200);
