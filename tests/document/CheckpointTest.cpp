// The checkpoint: told apart from a vowel-system file by its magic, read
// back to the same bytes, and refused whole when it is damaged.

#include "DocumentTestSupport.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "document/Checkpoint.h"
#include "document/Nolvadoc.h"

namespace {

class CheckpointFile : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        doc.OnNewDocument();
        sim.params.chanceOfNewAgent = 0.05;
        sim.params.numberOfCycles = 800;
        doc.logGames = 1;
        doc.OnGamesMultiple();
        doc.moveAgent(2, 9.25, 0.5);
    }

    CVornixDoc doc{sim};
};

TEST_F(CheckpointFile, OpenedInAnotherSimulationItSavesToTheSameBytesAndDrawsNothing)
{
    std::string error;
    ASSERT_TRUE(doc.OnSaveCheckpoint(path("a.nolvack"), error)) << error;
    EXPECT_TRUE(doc.isCheckpoint());
    const std::string bytes = readFile(path("a.nolvack"));
    EXPECT_EQ(bytes.compare(0, 8, "NOLVACKP"), 0);

    Simulation other;
    other.log.setPath(path("other.log"));
    CVornixDoc reopened{other};
    ASSERT_TRUE(reopened.OnOpenDocument(path("a.nolvack"), error)) << error;
    EXPECT_TRUE(reopened.isCheckpoint());
    EXPECT_EQ(other.random.state(), sim.random.state());
    EXPECT_EQ(other.random.drawCount(), sim.random.drawCount());
    EXPECT_EQ(reopened.gamesPlayed, 800);
    EXPECT_EQ(reopened.population().at(2).posX, 9.25);
    EXPECT_EQ(reopened.logGames, 1);
    ASSERT_TRUE(reopened.OnSaveCheckpoint(path("b.nolvack"), error)) << error;
    EXPECT_EQ(readFile(path("b.nolvack")), bytes);

    // The vowel-system file of either is the same too; saving one makes the
    // document a vowel-system document again only when it is opened as one.
    ASSERT_TRUE(doc.OnSaveDocument(path("a.nolva"), error)) << error;
    ASSERT_TRUE(reopened.OnSaveDocument(path("b.nolva"), error)) << error;
    EXPECT_EQ(readFile(path("a.nolva")), readFile(path("b.nolva")));
    ASSERT_TRUE(reopened.OnOpenDocument(path("b.nolva"), error)) << error;
    EXPECT_FALSE(reopened.isCheckpoint());
}

// The bytes with their last eight replaced by the checksum of the rest, as
// the program would have written them.
std::string sealed(std::string bytes)
{
    bytes.resize(bytes.size() - 8);
    std::uint64_t sum = checkpointChecksum(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    for (int i = 0; i < 8; ++i, sum >>= 8)
        bytes.push_back(static_cast<char>(sum & 0xFF));
    return bytes;
}

std::string withU32At(std::string bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

bool reads(const std::string& bytes, CheckpointContents& contents, std::string& error)
{
    return readCheckpoint(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), contents, error);
}

TEST(CheckpointChecksum, IsTheCrc64OfXz)
{
    const std::string check = "123456789";
    EXPECT_EQ(checkpointChecksum(reinterpret_cast<const unsigned char*>(check.data()), check.size()),
              0x995DC9BBDF1939FAULL);
    EXPECT_EQ(checkpointChecksum(nullptr, 0), 0u);
}

TEST_F(CheckpointFile, ADamagedCheckpointIsRefusedAndChangesNothing)
{
    std::string error;
    ASSERT_TRUE(doc.OnSaveCheckpoint(path("good"), error)) << error;
    const std::string good = readFile(path("good"));
    // Offsets: magic 8, version 4, madeBy 4 (empty), parameters 14 x 8 + 4 x 4,
    // generator 12, pulse 4, counters 20, game state 24 + 8 + 2 + 12 + 8,
    // resonators 240.
    const std::size_t agentCount = 8 + 4 + 4 + 14 * 8 + 4 * 4 + 12 + 4 + 20 + 24 + 8 + 2 + 12 + 8 + 240;
    const std::size_t speakerIndexAt = agentCount - 240 - 8 - 4 - 4;
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 1), "damaged: its checksum does not match"},
        {"cut short, checksum made anew", sealed(good.substr(0, good.size() - 1)), "Unexpected file format."},
        {"only the magic", good.substr(0, 8), "Unexpected file format."},
        {"the magic and the version", good.substr(0, 12), "Unexpected file format."},
        {"bytes after the checksum", good + "x", "damaged: its checksum does not match"},
        {"bytes after the last agent", sealed(good + "xxxxxxxx"), "Unexpected file format."},
        {"another version", withU32At(good, 8, 3), "a checkpoint of version 3, which this program does not read"},
        {"a changed byte", withU32At(good, agentCount + 40, 7), "damaged: its checksum does not match"},
        {"more agents than bytes", sealed(withU32At(good, agentCount, 0x7FFFFFFF)), "Unexpected file format."},
        {"a speaker outside the population", sealed(withU32At(good, speakerIndexAt, 5000)),
         "Unexpected file format."},
    };
    CVornixDoc target{sim};
    target.OnNewDocument();
    const auto state = sim.random.state();
    const Parameters before = sim.params;
    for (const auto& c : cases) {
        writeFile(path("bad"), c.bytes);
        ASSERT_FALSE(target.OnOpenDocument(path("bad"), error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(sim.random.state(), state) << c.name;
        EXPECT_EQ(std::memcmp(&sim.params, &before, sizeof before), 0) << c.name;
        EXPECT_EQ(target.population().getCount(), 20) << c.name;
        EXPECT_FALSE(target.isCheckpoint()) << c.name;
    }
}

TEST_F(CheckpointFile, EveryFlippedBitIsRefused)
{
    std::string error;
    ASSERT_TRUE(doc.OnSaveCheckpoint(path("good"), error)) << error;
    const std::string good = readFile(path("good"));
    CheckpointContents contents;
    ASSERT_TRUE(reads(good, contents, error)) << error;
    // Every single bit of the head (parameters, generator, counters, game
    // state, the first agent), then one to four bits anywhere.
    std::size_t accepted = 0;
    for (std::size_t bit = 0; bit < 600 * 8; ++bit) {
        std::string bad = good;
        bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
        accepted += reads(bad, contents, error);
    }
    std::mt19937 draws(27);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string bad = good;
        const int flips = 1 + trial % 4;
        for (int k = 0; k < flips; ++k) {
            const std::size_t bit = draws() % (good.size() * 8);
            bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
        }
        if (bad != good)
            accepted += reads(bad, contents, error);
    }
    EXPECT_EQ(accepted, 0u);
}

TEST_F(CheckpointFile, MadeByIsKeptWithinItsBound)
{
    CheckpointContents contents = doc.checkpoint();
    CheckpointContents back;
    std::string error;
    const std::string odd = std::string("step from game 0\n\0 \"$(x)\"\xFF", 27);
    const std::string longest(largestMadeByBytes, 'm');
    const struct {
        std::string madeBy;
        std::string stored;
    } cases[] = {
        {"", ""},
        {odd, odd},
        {longest, longest},
        {longest + "cut", longest},
    };
    for (const auto& c : cases) {
        contents.madeBy = c.madeBy;
        ASSERT_TRUE(reads(writeCheckpoint(contents), back, error)) << error;
        EXPECT_EQ(back.madeBy, c.stored);
    }
    // A file that claims more than the bound is refused, whatever follows.
    contents.madeBy = longest;
    std::string claimed = writeCheckpoint(contents);
    claimed.insert(16, "x");
    EXPECT_FALSE(reads(sealed(withU32At(claimed, 12, largestMadeByBytes + 1)), back, error));
    EXPECT_EQ(error, "Unexpected file format.");
}

// A checkpoint of the first version, as the release before this one wrote
// it (300 games with births and deaths, then one Single game, lambda 0.4):
// it opens, and saving it again gives the same contents in this version.
TEST_F(CheckpointFile, OfTheFirstVersionIsRead)
{
    const std::string release1 = readFile(std::string(NOLVA_DOCUMENT_TEST_DATA) + "/release1.nolvack");
    ASSERT_EQ(release1.substr(8, 4), std::string("\1\0\0\0", 4));
    std::string error;
    CVornixDoc opened{sim};
    ASSERT_TRUE(opened.OnOpenDocument(std::string(NOLVA_DOCUMENT_TEST_DATA) + "/release1.nolvack", error))
        << error;
    EXPECT_EQ(opened.gamesPlayed, 301);
    EXPECT_EQ(opened.population().getCount(), 19);
    EXPECT_EQ(sim.params.lambda, 0.4);
    ASSERT_TRUE(opened.OnSaveCheckpoint(path("again"), error)) << error;
    std::string expected = release1;
    expected[8] = 2;
    expected.insert(12, std::string(4, '\0'));
    expected.append(8, '\0');
    EXPECT_EQ(readFile(path("again")), sealed(expected));
}

}  // namespace
