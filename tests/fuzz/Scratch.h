#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Where a fuzz target keeps the file it writes again for every input: TMPDIR
// when set, else /dev/shm, so that a million inputs do not go to the disk,
// else /tmp. Each process has a name of its own.
inline std::string fuzzScratchPath(const std::string& suffix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    struct stat status;
    if (!(tmp && *tmp) && ::stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) && ::access("/dev/shm", W_OK) == 0)
        dir = "/dev/shm";
    return dir + "/nolva-fuzz-" + std::to_string(::getpid()) + suffix;
}

// Writes bytes to path whole, or ends the process.
inline void writeFuzzScratch(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}
