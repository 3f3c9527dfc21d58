/*
 * Opens regular files by path for reading or appending, and checks text or makes it printable.
 * openRegular does the opening for both public entry points and fills a stat record from the
 * descriptor it returns, which its caller must see closed. readRegularFile drains that descriptor
 * into a string, while openRegularFile hands it to a stdio stream that the caller closes. Apart
 * from these, isUtf8 and printableText share utf8Length, which decodes one multi-byte sequence at
 * a time.
 */
#include "io/TextFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/FileReplacement.h"

namespace {

std::string notRegular(const std::string& path)
{
    return printablePath(path) + ": not a regular file";
}

// Looked at before it is opened, so that no device is opened at all; opened
// without blocking, so that a FIFO put in its place meanwhile cannot hold
// us, then checked again; the descriptor blocks again afterwards.
int openRegular(const std::string& path, OpenFor how, struct stat& info, std::string& error)
{
    if (how == OpenFor::Appending) {
        // Added to, it is an output: under the rule of every output, which
        // follows no symbolic link.
        const int fd = openOutputFile(path, O_APPEND, error);
        // openOutputFile has already applied the output rule; this call only fills info, from
        // which openRegularFile reports the size.
        if (fd >= 0 && ::fstat(fd, &info) != 0) {
            error = pathError(path, errno);
            ::close(fd);
            return -1;
        }
        return fd;
    }
    // c_str() ends at the first NUL byte as the system sees it, so a path holding one would open a
    // shorter, different name.
    if (!checkPathBytes(path, error))
        return -1;
    // A stat that fails is left to the open below, whose errno gives the reason. A directory is
    // let through too, to get its own message further down. stat follows symbolic links, so
    // reading through one works, unlike appending.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        error = notRegular(path);
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = pathError(path, errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        error = pathError(path, errno);
        ::close(fd);
        return -1;
    }
    // Opening a directory read-only succeeds, so no call has set EISDIR and it is supplied by
    // hand.
    if (S_ISDIR(info.st_mode)) {
        error = pathError(path, EISDIR);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = notRegular(path);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

bool readRegularFile(const std::string& path, std::string& text, std::string& error, std::size_t mostBytes)
{
    struct stat info {};
    const int fd = openRegular(path, OpenFor::Reading, info, error);
    if (fd < 0)
        return false;
    if (static_cast<unsigned long long>(info.st_size) > mostBytes) {
        error = printablePath(path) + ": too large (" + std::to_string(info.st_size) + " bytes; at most " +
                std::to_string(mostBytes) + ")";
        ::close(fd);
        return false;
    }
    // Collected apart from text, so the caller's string is untouched when a read fails halfway.
    std::string read;
    read.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = pathError(path, errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        // A file that grows while we read it is held to the same limit.
        if (read.size() + static_cast<std::size_t>(n) > mostBytes) {
            error = printablePath(path) + ": too large (more than " + std::to_string(mostBytes) + " bytes)";
            ::close(fd);
            return false;
        }
        read.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    text = std::move(read);
    return true;
}

std::FILE* openRegularFile(const std::string& path, std::string& error, OpenFor how, long long* size)
{
    struct stat info {};
    const int fd = openRegular(path, how, info, error);
    if (fd < 0)
        return nullptr;
    // On success the stream owns fd and fclose closes it; on failure fd is still ours to close.
    std::FILE* file = ::fdopen(fd, how == OpenFor::Appending ? "ab" : "rb");
    if (!file) {
        error = pathError(path, errno);
        ::close(fd);
        return nullptr;
    }
    if (size)
        *size = static_cast<long long>(info.st_size);
    return file;
}

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned int lowest = 0;
    // 0x80 to 0xbf only continue a sequence, 0xc0 and 0xc1 could only begin overlong forms, and
    // leads above 0xf4 would pass 0x10ffff.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    // The shift leaves the payload bits of the lead: 0x1f, 0x0f or 0x07 for lengths 2, 3 and 4.
    // For e2 82 ac, code goes from 0x2 to 0x82 to 0x20ac.
    unsigned int code = lead & (0x7fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + k) & 0x3f);
    }
    // Refuses overlong forms (e0 80 80 decodes to 0, below 0x800), surrogate halves, and values
    // past the last code point (f4 90 80 80 gives 0x110000).
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

}  // namespace

bool isUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8Length(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string printableText(std::string_view text, std::size_t mostBytes)
{
    std::string out;
    std::size_t at = 0;
    // The limit counts bytes of output and is tested before each character, so an escape or UTF-8
    // sequence is never split and out may pass mostBytes by up to three bytes before the note.
    // With a limit of 4, "abcdef" gives "abcd... (6 bytes)".
    while (at < text.size() && out.size() < mostBytes) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            ++at;
        } else if (c == '\n') {
            out += "\\n";
            ++at;
        } else if (const std::size_t length = c >= 0x80 ? utf8Length(text, at) : 0) {
            out.append(text.substr(at, length));
            at += length;
        } else {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
            ++at;
        }
    }
    if (at < text.size())
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}
