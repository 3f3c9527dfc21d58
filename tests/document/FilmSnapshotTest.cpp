// The film's snapshot file: what a run writes reads back the same, a file cut
// off in a snapshot keeps the complete ones, and what is not a snapshot file
// is refused without a large allocation.

#include "DocumentTestSupport.h"

#include <fstream>
#include <string>
#include <vector>

#include "document/FilmSnapshots.h"
#include "document/Nolvadoc.h"
#include "model/Synthesiser.h"

namespace {

class FilmSnapshots : public DocumentTest {};

TEST_F(FilmSnapshots, ADocumentsVowelsRoundTripThroughTheFile)
{
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    std::string bytes = filmFileHeader();
    std::vector<FilmSnapshot> written;
    // The first snapshot is taken before any game and each later one after a batch of 700, so the
    // four stand at games 0, 700, 1400 and 2100.
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            sim.params.numberOfCycles = 700;
            doc.OnGamesMultiple();
        }
        written.push_back(takeFilmSnapshot(doc));
        bytes += encodeFilmSnapshot(written.back());
    }
    // What the snapshot holds is the document's.
    const FilmSnapshot& last = written.back();
    ASSERT_EQ(last.agents(), static_cast<std::size_t>(doc.population().getCount()));
    EXPECT_EQ(last.games, 2100);
    EXPECT_EQ(last.systemSize, static_cast<std::uint32_t>(doc.measure().systemSize));
    const Agent& agent = doc.population().at(3);
    // firstVowel holds offsets into the vowel arrays: agent 3 owns the entries from firstVowel[3]
    // up to, but not including, firstVowel[4].
    ASSERT_EQ(last.firstVowel[4] - last.firstVowel[3], static_cast<std::uint32_t>(agent.phonemeCount()));
    // The expected values are cut to float first, because the comparison is exact.
    EXPECT_EQ(last.f1[last.firstVowel[3]], static_cast<float>(barkF1(agent.formants.at(0))));
    EXPECT_EQ(last.f2Prime[last.firstVowel[3]], static_cast<float>(barkF2Prime(agent.formants.at(0))));

    const std::string file = path("run film.snap");
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // it is read; binary mode keeps the bytes as they are.
    std::ofstream(file, std::ios::binary) << bytes;
    std::vector<FilmSnapshot> read;
    std::string error, warning;
    ASSERT_TRUE(readFilmFile(file, read, error, warning)) << error;
    EXPECT_TRUE(warning.empty()) << warning;
    EXPECT_EQ(read, written);
}

TEST_F(FilmSnapshots, ACutOffSnapshotIsLeftOutWithAWarning)
{
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    const std::string one = encodeFilmSnapshot(takeFilmSnapshot(doc));
    const std::string whole = filmFileHeader() + one + one;
    // Cut anywhere inside the second snapshot: the first stays.
    for (std::size_t cut : {std::size_t{1}, std::size_t{23}, std::size_t{30}, one.size() - 1}) {
        std::vector<FilmSnapshot> read;
        std::string error, warning;
        // What is left is the header, the first snapshot and cut bytes of the second. The agent
        // count fills bytes 20 to 23 of a snapshot, so a cut of 23 ends inside it, while
        // one.size() - 1 lacks a single byte.
        ASSERT_TRUE(decodeFilmFile(whole.substr(0, whole.size() - one.size() + cut), read, error, warning));
        EXPECT_EQ(read.size(), 1u) << cut;
        EXPECT_NE(warning.find("cut off"), std::string::npos) << cut;
    }
    std::vector<FilmSnapshot> read;
    std::string error, warning;
    // A header with nothing after it is a valid film of no snapshots.
    ASSERT_TRUE(decodeFilmFile(filmFileHeader(), read, error, warning));
    EXPECT_TRUE(read.empty());
}

TEST_F(FilmSnapshots, WhatIsNotASnapshotFileIsRefused)
{
    std::string huge = filmFileHeader();
    // Four billion agents announced in a file of a few bytes.
    huge += std::string(20, '\0') + std::string("\xff\xff\xff\xff", 4) + "ab";
    const struct {
        const char* name;
        std::string bytes;
        // The expected return value. An announced count that the bytes cannot hold spoils the
        // snapshot, not the file, so decoding succeeds with nothing read.
        bool readable;
    } cases[] = {
        {"empty", "", false},
        {"text", "games\tsystem_size\n", false},
        {"another version", "NOLVAFLM\x02\0\0\0\0\0\0\0", false},
        {"a count larger than the file", huge, true},
    };
    for (const auto& c : cases) {
        std::vector<FilmSnapshot> read;
        std::string error, warning;
        EXPECT_EQ(decodeFilmFile(c.bytes, read, error, warning), c.readable) << c.name;
        EXPECT_TRUE(read.empty()) << c.name;
        EXPECT_FALSE(error.empty() && warning.empty()) << c.name;
    }
    std::vector<FilmSnapshot> read;
    std::string error, warning;
    EXPECT_FALSE(readFilmFile(path("missing.snap"), read, error, warning));
    EXPECT_NE(error.find("missing.snap"), std::string::npos);
    // /dev/zero never ends, so the kind of file has to be checked before its contents are read.
    EXPECT_FALSE(readFilmFile("/dev/zero", read, error, warning));
    EXPECT_EQ(error, "/dev/zero: not a regular file");
}

}  // namespace
