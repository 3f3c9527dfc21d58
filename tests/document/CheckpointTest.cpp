// The checkpoint: told apart from a vowel-system file by its magic, read
// back to the same bytes, and refused whole when it is damaged.

#include "DocumentTestSupport.h"

#include <cstring>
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
        // A population that can grow during 800 games, and an agent moved by hand afterwards, give
        // the checkpoint a state that a new document would not have by default.
        sim.params.chanceOfNewAgent = 0.05;
        sim.params.numberOfCycles = 800;
        doc.logGames = 1;
        doc.OnGamesMultiple();
        doc.moveAgent(2, 9.25, 0.5);
    }

    // Declared after the base's sim, so it is built on a live simulation and destroyed before it.
    CVornixDoc doc{sim};
};

TEST_F(CheckpointFile, OpenedInAnotherSimulationItSavesToTheSameBytesAndDrawsNothing)
{
    std::string error;
    ASSERT_TRUE(doc.OnSaveCheckpoint(path("a.nolvack"), error)) << error;
    EXPECT_TRUE(doc.isCheckpoint());
    const std::string bytes = readFile(path("a.nolvack"));
    EXPECT_EQ(bytes.compare(0, 8, "NOLVACKP"), 0);

    // A separate simulation starts with its own generator and counters, so whatever matches below
    // must have come through the file. Its own log path keeps the two simulations from sharing a
    // log.
    Simulation other;
    other.log.setPath(path("other.log"));
    CVornixDoc reopened{other};
    ASSERT_TRUE(reopened.OnOpenDocument(path("a.nolvack"), error)) << error;
    EXPECT_TRUE(reopened.isCheckpoint());
    // A draw made while opening would put this generator ahead of the saved one, and the state or
    // the draw count would differ.
    EXPECT_EQ(other.random.state(), sim.random.state());
    EXPECT_EQ(other.random.drawCount(), sim.random.drawCount());
    EXPECT_EQ(reopened.gamesPlayed, 800);
    // 9.25 has an exact binary form, so plain equality is enough.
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

TEST_F(CheckpointFile, ADamagedCheckpointIsRefusedAndChangesNothing)
{
    std::string error;
    ASSERT_TRUE(doc.OnSaveCheckpoint(path("good"), error)) << error;
    const std::string good = readFile(path("good"));
    // Returns a copy of the good bytes with four of them overwritten, least significant first:
    // 0x7FFFFFFF becomes FF FF FF 7F. The offset must leave four bytes before the end.
    const auto withU32At = [&good](std::size_t at, std::uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    // Offsets: magic 8, version 4, parameters 14 x 8 + 4 x 4, generator 12,
    // pulse 4, counters 20, game state 24 + 8 + 2 + 12 + 8, resonators 240.
    const std::size_t agentCount = 8 + 4 + 14 * 8 + 4 * 4 + 12 + 4 + 20 + 24 + 8 + 2 + 12 + 8 + 240;
    // Counted back from the agent count at 470: past the resonators (240), the last 8 bytes and
    // one 4-byte field to the end of the speaker index, then 4 more to its start, which gives 214.
    const std::size_t speakerIndexAt = agentCount - 240 - 8 - 4 - 4;
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 1), "Unexpected file format."},
        {"only the magic", good.substr(0, 8), "Unexpected file format."},
        {"bytes after the last agent", good + "x", "Unexpected file format."},
        {"another version", withU32At(8, 2), "a checkpoint of version 2, which this program does not read"},
        {"more agents than bytes", withU32At(agentCount, 0x7FFFFFFF), "Unexpected file format."},
        {"a speaker outside the population", withU32At(speakerIndexAt, 5000), "Unexpected file format."},
    };
    // Shares sim with the fixture's document, so a half-read checkpoint would show in the
    // generator and parameters as well as in this document.
    CVornixDoc target{sim};
    target.OnNewDocument();
    const auto state = sim.random.state();
    const Parameters before = sim.params;
    for (const auto& c : cases) {
        writeFile(path("bad"), c.bytes);
        ASSERT_FALSE(target.OnOpenDocument(path("bad"), error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(sim.random.state(), state) << c.name;
        // Compares the raw bytes, so a change in any parameter is caught without naming each one.
        EXPECT_EQ(std::memcmp(&sim.params, &before, sizeof before), 0) << c.name;
        EXPECT_EQ(target.population().getCount(), 20) << c.name;
        EXPECT_FALSE(target.isCheckpoint()) << c.name;
    }
}

}  // namespace
