// Fuzz target for the film's snapshot reader: no input may crash, leak or
// hang it, and what follows the header of a file it accepts is the
// snapshots it gives, encoded again, with at most a last snapshot cut off
// (and then a warning).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/FilmSnapshots.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<FilmSnapshot> snapshots;
    std::string error, warning;
    if (!decodeFilmFile(bytes, snapshots, error, warning)) {
        if (error.empty() || !snapshots.empty())
            std::abort();
        return 0;
    }
    if (!error.empty())
        std::abort();
    // The header's last word is kept free for later use: not compared.
    const std::size_t header = filmFileHeader().size();
    std::string encoded = bytes.substr(0, header);
    for (const FilmSnapshot& s : snapshots) {
        if (s.firstVowel.empty() || s.firstVowel.front() != 0 || s.f1.size() != s.f2Prime.size() ||
            s.firstVowel.back() != s.f1.size())
            std::abort();
        encoded += encodeFilmSnapshot(s);
    }
    const bool whole = encoded == bytes;
    const bool cutOff = encoded.size() < bytes.size() && bytes.compare(0, encoded.size(), encoded) == 0;
    if (!(whole && warning.empty()) && !(cutOff && !warning.empty()))
        std::abort();
    return 0;
}
