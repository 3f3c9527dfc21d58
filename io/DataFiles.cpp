/*
 * Collects candidate data directories in order of preference and returns the first regular file of
 * the given name found in them.
 */
#include "io/DataFiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef NOLVA_INSTALL_DATA_DIR
#define NOLVA_INSTALL_DATA_DIR "/usr/local/share/nolva"
#endif

namespace fs = std::filesystem;

std::optional<std::string> findDataFile(std::string_view name, std::string* tried, std::string_view besides)
{
    std::vector<fs::path> places;
    if (const char* dir = std::getenv("NOLVA_DATA_DIR"); dir && *dir)
        places.push_back(fs::path(dir));
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // /opt/bin/program leads to /opt/share/nolva. Where the link cannot be read, this place is
    // skipped.
    if (!ec)
        places.push_back(self.parent_path().parent_path() / "share" / "nolva");
    if (!besides.empty())
        places.push_back(fs::path(std::string(besides)));
    places.push_back(fs::path(NOLVA_INSTALL_DATA_DIR));

    if (tried)
        tried->clear();
    for (const fs::path& place : places) {
        const fs::path file = place / fs::path(std::string(name));
        // With ec, an unreadable place counts as a miss instead of throwing.
        if (fs::is_regular_file(file, ec))
            return file.string();
        if (tried)
            *tried += file.string() + "\n";
    }
    return std::nullopt;
}
