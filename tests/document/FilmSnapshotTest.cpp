// The film's snapshot file: what a run writes reads back the same, a file cut
// off in a snapshot keeps the complete ones, and what is not a snapshot file,
// or holds a snapshot no run can write, is refused without a large allocation.

#include "DocumentTestSupport.h"

#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/FilmSnapshots.h"
#include "document/Nolvadoc.h"
#include "model/Synthesiser.h"

namespace {

class FilmSnapshots : public DocumentTest {};

// Follows vowels from the document through takeFilmSnapshot, encodeFilmSnapshot and the file back
// to readFilmFile. The file is the header followed by the encoded snapshots, with nothing between
// them.
TEST_F(FilmSnapshots, ADocumentsVowelsRoundTripThroughTheFile)
{
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    std::string bytes = filmFileHeader();
    std::vector<FilmSnapshot> written;
    for (int k = 0; k < 4; ++k) {
        // The first snapshot is taken before any game, so the four stand at 0, 700, 1400 and 2100
        // games.
        if (k > 0) {
            sim.params.numberOfCycles = 700;
            doc.OnGamesMultiple();
        }
        written.push_back(takeFilmSnapshot(doc));
        bytes += encodeFilmSnapshot(written.back());
    }
    // What the snapshot holds is the document's.
    const FilmSnapshot& last = written.back();
    // The reference stays valid because nothing is added to written after this point.
    ASSERT_EQ(last.agents(), static_cast<std::size_t>(doc.population().getCount()));
    EXPECT_EQ(last.games, 2100);
    EXPECT_EQ(last.systemSize, static_cast<std::uint32_t>(doc.measure().systemSize));
    const Agent& agent = doc.population().at(3);
    // firstVowel holds running offsets: the vowels of agent i lie from firstVowel[i] up to, but
    // not including, firstVowel[i + 1]. The difference is therefore the agent's vowel count.
    ASSERT_EQ(last.firstVowel[4] - last.firstVowel[3], static_cast<std::uint32_t>(agent.phonemeCount()));
    // The snapshot stores floats, so the double from barkF1 is narrowed in the same way before an
    // exact comparison.
    EXPECT_EQ(last.f1[last.firstVowel[3]], static_cast<float>(barkF1(agent.formants.at(0))));
    EXPECT_EQ(last.f2Prime[last.firstVowel[3]], static_cast<float>(barkF2Prime(agent.formants.at(0))));

    const std::string file = path("run film.snap");
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before it is read.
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
    // Two equal snapshots, so that a cut in the second leaves a complete one before it.
    const std::string whole = filmFileHeader() + one + one;
    // Cut anywhere inside the second snapshot: the first stays.
    for (std::size_t cut : {std::size_t{1}, std::size_t{23}, std::size_t{30}, one.size() - 1}) {
        // The agent count ends at byte 24 of a snapshot. The cuts thus fall after the first byte,
        // one byte short of that point, a little beyond it, and one byte before the end.
        std::vector<FilmSnapshot> read;
        std::string error, warning;
        // Dropping one whole snapshot and adding cut bytes back keeps the header, the first
        // snapshot and the first cut bytes of the second. Decoding still succeeds; the loss is
        // told in warning, not in error.
        ASSERT_TRUE(decodeFilmFile(whole.substr(0, whole.size() - one.size() + cut), read, error, warning));
        EXPECT_EQ(read.size(), 1u) << cut;
        EXPECT_NE(warning.find("cut off"), std::string::npos) << cut;
    }
    std::vector<FilmSnapshot> read;
    std::string error, warning;
    // A header with no snapshot after it is a valid, empty film.
    ASSERT_TRUE(decodeFilmFile(filmFileHeader(), read, error, warning));
    EXPECT_TRUE(read.empty());
}

TEST_F(FilmSnapshots, WhatIsNotASnapshotFileIsRefused)
{
    // The 20 zero bytes fill the fields before the agent count, which is then set to 0xFFFFFFFF. A
    // reader that reserved room by that count before checking it would ask for gigabytes.
    std::string huge = filmFileHeader();
    // Four billion agents announced in a file of a few bytes.
    huge += std::string(20, '\0') + std::string("\xff\xff\xff\xff", 4) + "ab";
    const struct {
        const char* name;
        std::string bytes;
        bool readable;
    } cases[] = {
        {"empty", "", false},
        {"text", "games\tsystem_size\n", false},
        {"another version", "NOLVAFLM\x02\0\0\0\0\0\0\0", false},
        {"more agents than a population holds", huge, false},
    };
    for (const auto& c : cases) {
        std::vector<FilmSnapshot> read;
        std::string error, warning;
        EXPECT_EQ(decodeFilmFile(c.bytes, read, error, warning), c.readable) << c.name;
        EXPECT_TRUE(read.empty()) << c.name;
        // At least one of the two texts must say why nothing was read.
        EXPECT_FALSE(error.empty() && warning.empty()) << c.name;
    }
    std::vector<FilmSnapshot> read;
    std::string error, warning;
    EXPECT_FALSE(readFilmFile(path("missing.snap"), read, error, warning));
    EXPECT_NE(error.find("missing.snap"), std::string::npos);
    // The device never reaches an end, so it has to be refused by its type before its contents are
    // read.
    EXPECT_FALSE(readFilmFile("/dev/zero", read, error, warning));
    EXPECT_EQ(error, "/dev/zero: not a regular file");
    EXPECT_FALSE(readFilmFile("/", read, error, warning));
    EXPECT_EQ(error, "/: Is a directory");
}

TEST_F(FilmSnapshots, ASnapshotNoRunCanWriteIsRefusedWithItsPlace)
{
    // Two agents of two and one vowels; the second snapshot is damaged.
    FilmSnapshot good;
    good.games = 100;
    good.systemSize = 2;
    good.averageSuccess = 0.5;
    // One entry more than there are agents: the first has vowels 0 and 1, the second has vowel 2,
    // and the final 3 is the total.
    good.firstVowel = {0, 2, 3};
    good.f2Prime = {10.0f, 11.0f, 12.0f};
    good.f1 = {3.0f, 4.0f, 5.0f};
    const std::string first = encodeFilmSnapshot(good);
    // Messages count snapshots from 1 but bytes from 0. The second snapshot starts after the 16
    // bytes of the header and the whole first snapshot.
    const std::string second = "snapshot 2 (byte " + std::to_string(16 + first.size()) + "): ";
    // Writes the low byte first: 0x80000000 becomes 00 00 00 80. There is no range check, so at +
    // 3 must lie inside bytes.
    const auto setU32 = [](std::string& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        // Applied before encoding, for values a FilmSnapshot can hold. It may be null, as may
        // damage.
        std::function<void(FilmSnapshot&)> change;  // on the snapshot
        // Applied after encoding, for agent counts far too large to build as a real snapshot; the
        // count sits at byte 20.
        std::function<void(std::string&)> damage;   // or on its bytes
        // Vowels are numbered from 1 in the text, so a NaN in f1[2] is reported as vowel 3.
        std::string message;
    } cases[] = {
        {"negative games", [](FilmSnapshot& s) { s.games = -1; }, nullptr, "games -1, a negative count"},
        {"games at the bottom of the range", [](FilmSnapshot& s) { s.games = std::numeric_limits<std::int64_t>::min(); },
         nullptr, "games -9223372036854775808, a negative count"},
        {"success not a number", [nan](FilmSnapshot& s) { s.averageSuccess = nan; }, nullptr,
         "average success nan, not between 0 and 1"},
        {"success above 1", [](FilmSnapshot& s) { s.averageSuccess = 1.5; }, nullptr,
         "average success 1.5, not between 0 and 1"},
        {"success below 0", [](FilmSnapshot& s) { s.averageSuccess = -0.25; }, nullptr,
         "average success -0.25, not between 0 and 1"},
        {"more categories than vowels", [](FilmSnapshot& s) { s.systemSize = 4; }, nullptr,
         "a system of 4 categories made of 3 vowels"},
        {"a vowel that is no point", [nan](FilmSnapshot& s) { s.f1[2] = static_cast<float>(nan); }, nullptr,
         "vowel 3 is not a point (F2' 12, F1 nan)"},
        {"four billion agents", nullptr, [&](std::string& b) { setU32(b, 20, 0xFFFFFFFFu); },
         "4294967295 agents, more than a population can hold"},
        {"one agent more than a population holds", nullptr, [&](std::string& b) { setU32(b, 20, 0x80000000u); },
         "2147483648 agents, more than a population can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilmSnapshot damaged = good;
        if (c.change)
            c.change(damaged);
        std::string bytes = encodeFilmSnapshot(damaged);
        if (c.damage)
            c.damage(bytes);
        const std::string file = path("damaged.snap");
        // A good snapshot stands on both sides, so the number and byte position in the message
        // must be those of the damaged one. trunc clears the file of the previous case.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << filmFileHeader() + first + bytes + first;
        std::vector<FilmSnapshot> read;
        std::string error, warning;
        EXPECT_FALSE(readFilmFile(file, read, error, warning));
        EXPECT_EQ(error, file + ": " + second + c.message);
        // Unlike a file that is cut off, a damaged one gives back nothing, not even the good
        // snapshot before the damage.
        EXPECT_TRUE(read.empty());
    }
    // The bounds themselves are snapshots a run can write.
    FilmSnapshot edge = good;
    // The lowest game count, the highest success, and as many categories as there are vowels, 3 of
    // 3, must all pass.
    edge.games = 0;
    edge.averageSuccess = 1.0;
    edge.systemSize = 3;
    std::vector<FilmSnapshot> read;
    std::string error, warning;
    EXPECT_TRUE(decodeFilmFile(filmFileHeader() + encodeFilmSnapshot(edge), read, error, warning)) << error;
    EXPECT_EQ(read, std::vector<FilmSnapshot>{edge});
}

}  // namespace
