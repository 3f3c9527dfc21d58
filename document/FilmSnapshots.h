#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CVornixDoc;

// The population's vowels at one moment of a run, as a film shows them: every
// agent's vowels as points (F2', F1) in Bark, with the games played, the
// average success and the size of the vowel system then.
struct FilmSnapshot {
    std::int64_t games = 0;
    std::uint32_t systemSize = 0;
    double averageSuccess = 0.0;
    // Agent i's vowels are points firstVowel[i] .. firstVowel[i + 1] - 1;
    // firstVowel has one entry more than there are agents.
    std::vector<std::uint32_t> firstVowel{0};
    std::vector<float> f2Prime;
    std::vector<float> f1;

    std::size_t agents() const { return firstVowel.size() - 1; }
    bool operator==(const FilmSnapshot&) const = default;
};

// The snapshot of a document now (it measures the vowel system, drawing no
// random numbers and changing nothing).
FilmSnapshot takeFilmSnapshot(const CVornixDoc& doc);

// The snapshot file: a header, then the snapshots one after another, so a
// run appends one whenever it is due and a film can be drawn from a file a
// run is still writing. All numbers little-endian.
//
//   header    8 bytes "NOLVAFLM", uint32 format version (1), uint32 0
//   snapshot  int64 games, uint32 system size, float64 average success,
//             uint32 number of agents A, A x uint16 vowels of each agent,
//             then for every vowel in agent order float32 F2' and float32
//             F1 (Bark)
//
// 20 agents with 8 vowels each take 1.4 kB a snapshot.
std::string filmFileHeader();
std::string encodeFilmSnapshot(const FilmSnapshot& snapshot);

// True when bytes begin with the header of a snapshot file.
bool isFilmFileHeader(const std::string& bytes);

// Reads a whole snapshot file. False with error set ("not a snapshot file",
// a damaged snapshot...) when nothing can be trusted; a last snapshot cut
// off (a run that was stopped while writing it) is left out, with a warning.
bool readFilmFile(const std::string& path, std::vector<FilmSnapshot>& snapshots, std::string& error,
                  std::string& warning);
// The same over bytes in memory.
bool decodeFilmFile(const std::string& bytes, std::vector<FilmSnapshot>& snapshots, std::string& error,
                    std::string& warning);
