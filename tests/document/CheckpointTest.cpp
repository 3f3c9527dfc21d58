// The checkpoint: told apart from a vowel-system file by its magic, read
// back to the same bytes, and refused whole when it is damaged.

#include "DocumentTestSupport.h"

#include <climits>
#include <cstdint>
#include <limits>
#include <cstring>
#include <random>
#include <string>

#include "document/Checkpoint.h"
#include "document/Nolvadoc.h"

namespace {

// Saves a document that has played games, then checks that the checkpoint comes back exactly and
// that damaged or impossible ones are refused without touching the open document. Some tests go
// through the document and files, others hand bytes straight to the reader. Damage is made either
// by changing saved bytes, with the checksum renewed when the test must get past it, or by
// changing the contents before they are written. The fixture's document shares its simulation with
// any second document made on it, so tests that compare two independent states create another
// simulation.
class CheckpointFile : public DocumentTest {
protected:
    // The base fixture is set up first, then a new document, and only then the parameters, so that
    // they hold for the 800 games. The agent is moved to 9.25 and 0.5, values a double holds
    // exactly, which gives the tests a position to recognise.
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
    // Opening must put the generator where it was and draw nothing itself, so both its state and
    // its count of draws have to agree.
    EXPECT_EQ(other.random.state(), sim.random.state());
    EXPECT_EQ(other.random.drawCount(), sim.random.drawCount());
    EXPECT_EQ(reopened.gamesPlayed, 800);
    EXPECT_EQ(reopened.population().at(2).posX, 9.25);
    EXPECT_EQ(reopened.logGames, 1);
    ASSERT_TRUE(reopened.OnSaveCheckpoint(path("b.nolvack"), error)) << error;
    // Reading and writing again must reproduce every byte, so nothing in the file may depend on
    // the path or on when it was saved.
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
    // The string must hold at least 8 bytes, since its end is cut off whatever it contains.
    // Passing good plus eight extra bytes therefore keeps the old checksum as ordinary content and
    // overwrites the extra bytes.
    bytes.resize(bytes.size() - 8);
    std::uint64_t sum = checkpointChecksum(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Writes the lowest byte first: a sum ending in 39FA puts FA and then 39.
    for (int i = 0; i < 8; ++i, sum >>= 8)
        bytes.push_back(static_cast<char>(sum & 0xFF));
    return bytes;
}

// Overwrites four bytes from at with v, lowest byte first, and leaves the length alone. The value
// 4 becomes 04 00 00 00. It does not renew the checksum, so the result is read further only after
// sealed().
std::string withU32At(std::string bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// Calls the reader on bytes in memory, with no document or file involved, so thousands of variants
// can be tried quickly.
bool reads(const std::string& bytes, CheckpointContents& contents, std::string& error)
{
    return readCheckpoint(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), contents, error);
}

// 123456789 is the customary check input for CRCs. The empty input gives 0 because the starting
// value and the final inversion cancel out.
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
    // By the sizes listed above, the number of agents stands at offset 474. Going back over the
    // resonators, eight bytes and two four-byte fields gives 218 for the speaker's index. The
    // offsets hold only while madeBy is empty, since its text would push everything after it
    // along.
    const std::size_t speakerIndexAt = agentCount - 240 - 8 - 4 - 4;
    // Unsealed cases must fail at the checksum, sealed ones at the contents behind it. The case of
    // another version is not sealed and still gets the version's message, so the version is looked
    // at before the checksum. Cutting one byte and sealing removes seven bytes of checksum and one
    // of content, which leaves the last agent a byte short.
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
        {"another version", withU32At(good, 8, 4), "a checkpoint of version 4, which this program does not read"},
        {"a changed byte", withU32At(good, agentCount + 40, 7), "damaged: its checksum does not match"},
        {"more agents than bytes", sealed(withU32At(good, agentCount, 0x7FFFFFFF)), "Unexpected file format."},
        {"a speaker below -1", sealed(withU32At(good, speakerIndexAt, 0xFFFFFFFE)),
         "impossible value: speakerIndex is -2 (-1 to 2147483647)"},
    };
    // Shares sim with the fixture's document, so making the new document resets what they have in
    // common. The state and parameters to compare with are therefore taken after it.
    CVornixDoc target{sim};
    target.OnNewDocument();
    const auto state = sim.random.state();
    const Parameters before = sim.params;
    for (const auto& c : cases) {
        writeFile(path("bad"), c.bytes);
        ASSERT_FALSE(target.OnOpenDocument(path("bad"), error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(sim.random.state(), state) << c.name;
        // Compares the parameters as raw bytes, so a change to any of them is seen without listing
        // them.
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
    // The intact file must be read first, or refusing all the changed ones would prove nothing.
    ASSERT_TRUE(reads(good, contents, error)) << error;
    // Every single bit of the head (parameters, generator, counters, game
    // state, the first agent), then one to four bits anywhere.
    std::size_t accepted = 0;
    // Covers bytes 0 to 599, bit by bit: bit 4799 is bit 7 of byte 599. The file has to be at
    // least 600 bytes long.
    for (std::size_t bit = 0; bit < 600 * 8; ++bit) {
        std::string bad = good;
        bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
        accepted += reads(bad, contents, error);
    }
    // The seed is fixed and the standard lays down this generator's sequence, so each run tries
    // the same flips.
    std::mt19937 draws(27);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string bad = good;
        // Goes round 1, 2, 3, 4 flips as the trial number rises.
        const int flips = 1 + trial % 4;
        for (int k = 0; k < flips; ++k) {
            const std::size_t bit = draws() % (good.size() * 8);
            bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
        }
        // The same bit can be drawn twice and flipped back, which leaves the file as it was. Such
        // a trial is left out, because an unchanged file is rightly read.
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
    // The length is given because a plain literal would end at the zero byte inside it. Counted
    // out, 27 also takes in the literal's own closing zero, so the text must come back with zero
    // bytes both inside and at its end.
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
        // A text over the bound is shortened on writing, not refused, and the part kept is its
        // beginning.
        ASSERT_TRUE(reads(writeCheckpoint(contents), back, error)) << error;
        EXPECT_EQ(back.madeBy, c.stored);
    }
    // A file that claims more than the bound is refused, whatever follows.
    contents.madeBy = longest;
    std::string claimed = writeCheckpoint(contents);
    // The text starts at offset 16, after the magic, the version and its own length at 12. One
    // more byte goes in and the length is raised by one to match, so the file is consistent in
    // itself, and after sealing only the bound can refuse it.
    claimed.insert(16, "x");
    EXPECT_FALSE(reads(sealed(withU32At(claimed, 12, largestMadeByBytes + 1)), back, error));
    EXPECT_EQ(error, "Unexpected file format.");
}

// The transcript's notice of an agent's newest vowel goes on as it stood:
// given once for each agent that had one waiting, with that vowel, and for
// no other.
TEST_F(CheckpointFile, TheNoticeOfTheNewestVowelIsKept)
{
    // Half the notices taken, as the transcript takes them.
    Phoneme taken;
    // Asking for a notice also uses it up, so agents 0, 2, 4 and so on have none left when the
    // checkpoint is saved.
    for (int i = 0; i < doc.population().getCount(); i += 2)
        doc.takeAddedPhoneme(i, taken);
    std::string error;
    ASSERT_TRUE(doc.OnSaveCheckpoint(path("notices"), error)) << error;
    Simulation other;
    other.log.setPath(path("other.log"));
    CVornixDoc reopened{other};
    ASSERT_TRUE(reopened.OnOpenDocument(path("notices"), error)) << error;
    int waiting = 0;
    for (int i = 0; i < doc.population().getCount(); ++i) {
        Phoneme expected, got;
        const bool notice = doc.takeAddedPhoneme(i, expected);
        // Each document is asked exactly once for each agent, which keeps the two in step. The
        // answers must agree whether or not a notice was waiting.
        ASSERT_EQ(reopened.takeAddedPhoneme(i, got), notice) << i;
        waiting += notice;
        if (!notice)
            continue;
        EXPECT_EQ(got.origin, expected.origin) << i;
        EXPECT_EQ(got.position, expected.position) << i;
        EXPECT_EQ(got.height, expected.height) << i;
        EXPECT_EQ(got.rounding, expected.rounding) << i;
    }
    // Together these two show that both sorts of agent occurred, some with a notice and some
    // without; otherwise one half of the loop would have checked nothing.
    EXPECT_GT(waiting, 0);
    EXPECT_LT(waiting, doc.population().getCount());
}

// Every field is checked against what the program can hold in it: one
// step outside is refused with the field named, the farthest the program
// itself goes is read.
TEST_F(CheckpointFile, AFieldTheProgramCannotHaveWrittenIsRefused)
{
    using Edit = void (*)(CheckpointContents&);
    // Each edit changes a good checkpoint, and error is the whole message expected. The limits are
    // tried at the edge: 65535 trials are read, 65536 passes are not, and an average success is
    // refused at the next double above 1. The edits capture nothing, which is what lets them
    // convert to plain function pointers.
    const struct {
        Edit edit;
        const char* error;  // null: read
    } cases[] = {
        {[](CheckpointContents& c) { c.params.randomPhonemeTrials = INT_MAX; },
         "impossible value: randomPhonemeTrials is 2147483647 (0 to 65535)"},
        {[](CheckpointContents& c) { c.params.randomPhonemeTrials = 65535; }, nullptr},
        {[](CheckpointContents& c) { c.params.cleanUpMinUses = -1; },
         "impossible value: cleanUpMinUses is -1 (0 to 65535)"},
        {[](CheckpointContents& c) { c.params.imitationMaxPasses = 65536; },
         "impossible value: imitationMaxPasses is 65536 (0 to 65535)"},
        {[](CheckpointContents& c) { c.params.numberOfCycles = 0; },
         "impossible value: numberOfCycles is 0 (1 to 50000)"},
        {[](CheckpointContents& c) { c.params.lambda = 1.5; }, "impossible value: lambda is 1.5 (0 to 1)"},
        {[](CheckpointContents& c) { c.params.distanceThreshold = std::numeric_limits<double>::quiet_NaN(); },
         "impossible value: distanceThreshold is nan (0 to 10)"},
        // A vowel-system file may bring in any value of what it stores.
        {[](CheckpointContents& c) {
             c.params.qualityLimit = std::numeric_limits<double>::quiet_NaN();
             c.params.reservedRate = -1e300;
             c.agents.at(0).stepSize = std::numeric_limits<double>::infinity();
             c.agents.at(0).phonemes.at(0).position = 7.0;
             c.agents.at(0).formants.at(0).F1 = std::numeric_limits<double>::quiet_NaN();
         },
         nullptr},
        {[](CheckpointContents& c) { c.pulseCountdown = -1; }, "impossible value: pulse countdown is -1 (0 to 2147483647)"},
        {[](CheckpointContents& c) { c.statistics.phonemesMerged = -1; },
         "impossible value: phonemesMerged is -1 (0 to 2147483647)"},
        {[](CheckpointContents& c) { c.game.logGames = 2; }, "impossible value: logGames is 2 (0 to 1)"},
        {[](CheckpointContents& c) { c.game.soundOn = -1; }, "impossible value: soundOn is -1 (0 to 1)"},
        {[](CheckpointContents& c) { c.game.continuousPlay = 7; }, "impossible value: continuousPlay is 7 (0 to 1)"},
        {[](CheckpointContents& c) { c.game.hearerPhonemeCount = -1; },
         "impossible value: hearerPhonemeCount is -1 (0 to 2147483647)"},
        {[](CheckpointContents& c) { c.game.averageSuccess = 1.0000000000000002; },
         "impossible value: averageSuccess is 1.0000000000000002 (0 to 1)"},
        {[](CheckpointContents& c) { c.game.lastResult = 2; }, "impossible value: lastResult is 2 (0 to 1)"},
        {[](CheckpointContents& c) { c.game.gamesPlayed = -1; },
         "impossible value: gamesPlayed is -1 (0 to 9007199254740992)"},
        {[](CheckpointContents& c) { c.game.gamesPlayed = LLONG_MAX - 1; },
         "impossible value: gamesPlayed is 9223372036854775806 (0 to 9007199254740992)"},
        {[](CheckpointContents& c) { c.game.gamesPlayed = largestGamesPlayed; }, nullptr},
        // The success window lies within the games played.
        {[](CheckpointContents& c) {
             // The window's games may not exceed the games played: 11 against 10 is refused. The
             // next two cases try the games won, where 11 is over the limit and 10 out of 10 is
             // the most that is read.
             c.game.gamesPlayed = 10;
             c.success = {11, 0, true};
         },
         "impossible value: successWindowGames is 11 (0 to 10)"},
        {[](CheckpointContents& c) {
             c.game.gamesPlayed = 10;
             c.success = {10, 11, true};
         },
         "impossible value: successWindowWon is 11 (0 to 10)"},
        {[](CheckpointContents& c) {
             c.game.gamesPlayed = 10;
             c.success = {10, 10, true};
         },
         nullptr},
        {[](CheckpointContents& c) { c.success = {0, 0, false}; }, nullptr},
        {[](CheckpointContents& c) { c.game.hearerIndex = -1; },
         "impossible value: hearerIndex is -1 (0 to 2147483647)"},
        {[](CheckpointContents& c) {
             // Speaker and hearer go together. Without a speaker, -1, the hearer must be -1 as
             // well, so the range in the message is -1 to -1; with one, the hearer must be at
             // least 0, as the case before shows.
             c.game.speakerIndex = -1;
             c.game.hearerIndex = 3;
         },
         "impossible value: hearerIndex is 3 (-1 to -1)"},
        // Agents of the last game the population has lost since.
        {[](CheckpointContents& c) {
             // Indices beyond the population are read, because agents can be removed after the
             // game that named them.
             c.game.speakerIndex = 5000;
             c.game.hearerIndex = INT_MAX;
         },
         nullptr},
        {[](CheckpointContents& c) { c.agents.at(3).age = -1; },
         "impossible value: agent 3: age is -1 (0 to 2147483647)"},
        {[](CheckpointContents& c) { c.agents.at(3).age = INT_MAX; }, nullptr},
        {[](CheckpointContents& c) { c.agents.at(3).currentPhoneme = -1; },
         "impossible value: agent 3: currentPhoneme is -1 (0 to 2147483647)"},
        {[](CheckpointContents& c) { c.agents.at(3).recognisedPhoneme = -5; },
         "impossible value: agent 3: recognisedPhoneme is -5 (0 to 2147483647)"},
        {[](CheckpointContents& c) { c.agents.at(3).gameSuccess = -1; },
         "impossible value: agent 3: gameSuccess is -1 (0 to 2147483647)"},
        {[](CheckpointContents& c) { c.agents.at(3).phonemeAdded = 2; },
         "impossible value: agent 3: phonemeAdded is 2 (0 to 1)"},
        {[](CheckpointContents& c) { c.agents.at(3).posX = 10.000000000000002; },
         "impossible value: agent 3: posX is 10.000000000000002 (0 to 10)"},
        {[](CheckpointContents& c) { c.agents.at(3).posY = std::numeric_limits<double>::quiet_NaN(); },
         "impossible value: agent 3: posY is nan (0 to 10)"},
        {[](CheckpointContents& c) { c.agents.at(3).addedPhoneme.useCount = -1; },
         "impossible value: agent 3: useCount is -1 (0 to 2147483647)"},
        {[](CheckpointContents& c) { c.agents.at(3).phonemes.at(0).successCount = -1; },
         "impossible value: agent 3, vowel 0: successCount is -1 (0 to 2147483647)"},
        {[](CheckpointContents& c) { c.agents.at(3).phonemes.at(0).usedFlag = 2; },
         "impossible value: agent 3, vowel 0: usedFlag is 2 (0 to 1)"},
        {[](CheckpointContents& c) { c.agents.at(3).phonemes.at(0).newFlag = -1; },
         "impossible value: agent 3, vowel 0: newFlag is -1 (0 to 1)"},
        {[](CheckpointContents& c) { c.agents.at(3).phonemes.at(0).useCount = INT_MAX; }, nullptr},
    };
    const CheckpointContents good = doc.checkpoint();
    // The edits reach for agent 3 and for the first vowel of agents 0 and 3, so these must exist
    // before any edit runs.
    ASSERT_GT(good.agents.getCount(), 3);
    ASSERT_GT(good.agents.at(0).phonemes.getCount(), 0);
    ASSERT_GT(good.agents.at(3).phonemes.getCount(), 0);
    Simulation other;
    other.log.setPath(path("other.log"));
    CVornixDoc target{other};
    target.OnNewDocument();
    for (const auto& c : cases) {
        // Taken anew for each case, since a checkpoint that is read replaces the generator's
        // state.
        const auto state = other.random.state();
        CheckpointContents changed = good;
        c.edit(changed);
        // The writer stores the impossible value as it is and adds a matching checksum, so only
        // the check of the field itself can refuse the file.
        writeFile(path("changed"), writeCheckpoint(changed));
        std::string error;
        if (!c.error) {
            EXPECT_TRUE(target.OnOpenDocument(path("changed"), error)) << error;
            // Goes back to 20 agents and no games, which the refused cases that follow expect to
            // find unchanged.
            target.OnNewDocument();
            continue;
        }
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(target.OnOpenDocument(path("changed"), error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(other.random.state(), state);
        EXPECT_EQ(target.population().getCount(), 20);
        EXPECT_EQ(target.gamesPlayed, 0);
    }
}

// Ages, uses, successes, the counters and the games at the most the program
// keeps stay there as the run goes on (the model counts on them), and the
// state is one a checkpoint keeps.
TEST_F(CheckpointFile, CountsAtTheirLargestStayThere)
{
    CheckpointContents most = doc.checkpoint();
    // With no births or deaths the agents stay the same, so each of them must have reached the
    // largest age by the end.
    most.params.chanceOfNewAgent = 0.0;
    most.params.chanceOfDying = 0.0;
    most.params.probNewPhoneme = 0.5;
    most.params.numberOfCycles = 400;
    for (int* counter : {&most.statistics.imitatedPhonemesAdded, &most.statistics.randomPhonemesAdded,
                         &most.statistics.phonemesShifted, &most.statistics.badPhonemesDeleted,
                         &most.statistics.phonemesMerged})
        *counter = INT_MAX;
    // One below the limit: the first of the 400 games reaches it, and the other 399 must leave it
    // there.
    most.game.gamesPlayed = largestGamesPlayed - 1;
    for (int i = 0; i < most.agents.getCount(); ++i) {
        Agent& a = most.agents.at(i);
        a.age = INT_MAX - 1;
        // A twin of the first vowel, merged in the agent's next game as a
        // speaker: the merge adds the counts.
        if (a.phonemes.getCount() > 0) {
            // Vowels and formants are lists that run side by side, so a twin must be added to
            // both.
            a.phonemes.append(a.phonemes.at(0));
            a.formants.append(a.formants.at(0));
        }
        // Runs after the twin is added, so the twin gets the same counts. Merging the two would
        // add 2147483646 to itself, far more than an int holds, and the sum has to stop at
        // INT_MAX.
        for (int k = 0; k < a.phonemes.getCount(); ++k) {
            a.phonemes.at(k).useCount = INT_MAX - 1;
            a.phonemes.at(k).successCount = INT_MAX - 1;
        }
    }
    writeFile(path("most"), writeCheckpoint(most));
    std::string error;
    CVornixDoc opened{sim};
    ASSERT_TRUE(opened.OnOpenDocument(path("most"), error)) << error;
    // Plays the 400 games set in the checkpoint, since opening it brought its parameters along.
    opened.OnGamesMultiple();

    EXPECT_EQ(opened.gamesPlayed, largestGamesPlayed);
    const Statistics& s = sim.statistics;
    for (int counter : {s.imitatedPhonemesAdded, s.randomPhonemesAdded, s.phonemesShifted, s.badPhonemesDeleted,
                        s.phonemesMerged})
        EXPECT_EQ(counter, INT_MAX);
    int atMost = 0;
    for (int i = 0; i < opened.population().getCount(); ++i) {
        const Agent& a = opened.population().at(i);
        EXPECT_EQ(a.age, INT_MAX) << i;
        for (int k = 0; k < a.phonemes.getCount(); ++k) {
            // A count that overflowed would typically turn up as negative here.
            EXPECT_GE(a.phonemes.at(k).useCount, 0) << i;
            EXPECT_GE(a.phonemes.at(k).successCount, 0) << i;
            atMost += a.phonemes.at(k).useCount == INT_MAX;
        }
    }
    // At least one vowel must really have reached the limit, or the checks in the loop would say
    // little about it.
    EXPECT_GT(atMost, 0);
    ASSERT_TRUE(opened.OnSaveCheckpoint(path("after"), error)) << error;
    CVornixDoc again{sim};
    // The state after play has to pass the same range checks on reading, so holding a count at its
    // limit may not leave a value the reader refuses.
    EXPECT_TRUE(again.OnOpenDocument(path("after"), error)) << error;
}

// A checkpoint of the first version, as the release before this one wrote
// it (300 games with births and deaths, then one Single game, lambda 0.4):
// it opens, and saving it again gives the same contents in this version.
TEST_F(CheckpointFile, OfTheFirstVersionIsRead)
{
    const std::string release1 = readFile(std::string(NOLVA_DOCUMENT_TEST_DATA) + "/release1.nolvack");
    // The version is four bytes, lowest first. The length 4 is needed because the literal holds
    // zero bytes.
    ASSERT_EQ(release1.substr(8, 4), std::string("\1\0\0\0", 4));
    std::string error;
    CVornixDoc opened{sim};
    ASSERT_TRUE(opened.OnOpenDocument(std::string(NOLVA_DOCUMENT_TEST_DATA) + "/release1.nolvack", error))
        << error;
    // 300 games and the single one after them.
    EXPECT_EQ(opened.gamesPlayed, 301);
    EXPECT_EQ(opened.population().getCount(), 19);
    EXPECT_EQ(sim.params.lambda, 0.4);
    ASSERT_TRUE(opened.OnSaveCheckpoint(path("again"), error)) << error;
    std::string expected = release1;
    // Only the lowest byte of the version changes, from 1 to 3; the other three stay zero.
    expected[8] = 3;
    // Four zero bytes at offset 12 are a length of 0, so madeBy is empty and no text follows it.
    expected.insert(12, std::string(4, '\0'));
    // The success window it did not store, as unknown: -1 games, none won.
    expected.append(8, '\xFF');
    // The -1 above is eight FF bytes, and these zeros fill the rest of the window, so it is saved
    // as unknown and not as a window of no games.
    expected.append(9, '\0');
    // Only room for the checksum: sealed() cuts these eight bytes off again and puts the real sum
    // in their place.
    expected.append(8, '\0');
    EXPECT_EQ(readFile(path("again")), sealed(expected));
}

}  // namespace
