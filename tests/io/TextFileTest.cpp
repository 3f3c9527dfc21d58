// Opening a regular file to read it or to add to it: what is plainly no
// regular file is never opened, what becomes one meanwhile is refused once
// open, and adding goes to the end of a regular file only.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/TextFile.h"
#include "tests/support/TempDirTest.h"

namespace {

class RegularFile : public TempDirTest {};

TEST_F(RegularFile, AddingGoesToTheEndOfARegularFileOnly)
{
    writeFile(path("trace"), "first\n");
    ASSERT_EQ(symlink(path("trace").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // A FIFO somebody reads: nothing may reach the reader.
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const struct {
        std::string path;
        std::string error;  // "" when it opens
        std::string file;   // what it holds afterwards, when it opens
    } cases[] = {
        {path("trace"), "", "first\nadded\n"},
        // Added to, a file is an output, and no output goes through a link.
        {path("link"), path("link") + ": a symbolic link; no file is written through a link", ""},
        {path("new"), "", "added\n"},
        {path("fifo"), path("fifo") + ": not a regular file", ""},
        {"/dev/null", "/dev/null: not a regular file", ""},
        {dir, dir + ": Is a directory", ""},
        {path("no folder/trace"), path("no folder/trace") + ": No such file or directory", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        std::FILE* file = openRegularFile(c.path, error, OpenFor::Appending);
        EXPECT_EQ(error, c.error) << c.path;
        if (!file)
            continue;
        std::fputs("added\n", file);
        EXPECT_EQ(std::fclose(file), 0);
        EXPECT_EQ(readFile(c.path), c.file) << c.path;
    }
    EXPECT_EQ(readFile(path("trace")), "first\nadded\n");
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "a byte reached the FIFO's reader";
    ::close(reader);
}

TEST_F(RegularFile, WhatIsPlainlyNoRegularFileIsNeverOpened)
{
    // Opening a device can itself do something; the kernel tells every
    // opening of the FIFO here, and there must be none.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, path("fifo").c_str(), IN_OPEN), 0);
    for (const OpenFor how : {OpenFor::Reading, OpenFor::Appending}) {
        std::string error;
        EXPECT_EQ(openRegularFile(path("fifo"), error, how), nullptr);
        EXPECT_EQ(error, path("fifo") + ": not a regular file");
    }
    std::string text, error;
    EXPECT_FALSE(readRegularFile(path("fifo"), text, error));
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);

    // The size of what opens is the file's.
    writeFile(path("table"), "a\tb\n");
    long long size = -1;
    std::FILE* file = openRegularFile(path("table"), error, OpenFor::Reading, &size);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(size, 4);
    std::fclose(file);
}

}  // namespace
