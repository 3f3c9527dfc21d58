/*
 * Tests how a document is written to its population file and read back. They build a document,
 * save it, then check the raw bytes at fixed offsets or open the file again and compare the state.
 * Opening is tried with current and older layouts, cut and padded files, and saving with counts
 * too large for 16 bits and targets that cannot be written. Every document in a test shares the
 * fixture's one simulation, so its parameters and random generator carry over from one document to
 * the next. A test therefore changes the parameters between saving and opening when it must show
 * that a value came from the file.
 */
#include "DocumentTestSupport.h"

#include <cstring>

#include "ByteBuilder.h"
#include "document/Nolvadoc.h"
#include "document/VowelFile.h"

namespace {

// Copies the bytes instead of casting the pointer, because most doubles here start at offsets that
// are not multiples of 8, such as 50 or 102 + 4. The bytes are taken in the host's order. The
// caller must leave 8 bytes after offset.
double f64At(const std::string& s, std::size_t offset)
{
    double v;
    std::memcpy(&v, s.data() + offset, 8);
    return v;
}

// Low byte first. The casts keep a byte such as 0xFE from being sign-extended where char is
// signed, which would spoil the high bits of the result.
unsigned u16At(const std::string& s, std::size_t offset)
{
    return static_cast<unsigned char>(s[offset]) | (static_cast<unsigned char>(s[offset + 1]) << 8);
}

// Compares exactly, with no tolerance, since a refused file must not touch a parameter at all. A
// field that is missing from this list would change unnoticed, so a new parameter has to be added
// here too.
bool sameParameters(const Parameters& a, const Parameters& b)
{
    return a.stepSizeYoung == b.stepSizeYoung && a.stepSizeOld == b.stepSizeOld &&
           a.speedOfAging == b.speedOfAging && a.chanceOfDying == b.chanceOfDying &&
           a.chanceOfNewAgent == b.chanceOfNewAgent && a.lambda == b.lambda &&
           a.numberOfCycles == b.numberOfCycles && a.qualityLimit == b.qualityLimit &&
           a.probNewPhoneme == b.probNewPhoneme && a.probCleanUp == b.probCleanUp &&
           a.articulatorNoise == b.articulatorNoise && a.formantNoise == b.formantNoise &&
           a.distanceImportance == b.distanceImportance && a.distanceThreshold == b.distanceThreshold &&
           a.cleanUpMinUses == b.cleanUpMinUses && a.randomPhonemeTrials == b.randomPhonemeTrials &&
           a.reservedRate == b.reservedRate && a.imitationMaxPasses == b.imitationMaxPasses;
}

class VowelFile : public DocumentTest {
protected:
    // Also makes the file the document's current one: its path and title change and the modified
    // flag is cleared. Tests that need the flag set have to set it after this call.
    std::string save(CVornixDoc& d, const std::string& name)
    {
        std::string error;
        EXPECT_TRUE(d.OnSaveDocument(path(name), error)) << error;
        return readFile(path(name));
    }

    // A document that has played: phonemes, ages, step sizes, used counts.
    void playSome(CVornixDoc& d, int games)
    {
        // These settings stay in the shared parameters after the games, so a later save writes
        // them into the file header.
        sim.params.speedOfAging = 0.05;
        sim.params.stepSizeOld = 0.01;
        sim.params.chanceOfNewAgent = 0.02;
        sim.params.chanceOfDying = 0.01;
        sim.params.numberOfCycles = games;
        d.OnGamesMultiple();
    }

    CVornixDoc doc{sim};
};

TEST_F(VowelFile, NewDocumentSavesAsItsExactLayout)
{
    doc.OnNewDocument();
    const std::string s = save(doc, "new");
    ASSERT_EQ(s.size(), 702u);
    // The length is given because the literal starts with a zero byte and would otherwise make an
    // empty string.
    EXPECT_EQ(s.substr(0, 8), std::string("\0\0\0\0\0\0\0\xC0", 8));
    // Offsets grow by 8 except after the two 16-bit fields at 48 and 58, which push the next
    // doubles to 50 and 60.
    const struct {
        std::size_t offset;
        double value;
    } doubles[] = {{8, sim.params.chanceOfDying},   {16, sim.params.chanceOfNewAgent}, {24, sim.params.stepSizeOld},
                   {32, sim.params.speedOfAging},   {40, 0.7},                     {50, 0.05},
                   {60, sim.params.stepSizeYoung},  {68, 0.0},                     {76, 0.1},
                   {84, sim.params.probNewPhoneme}, {92, sim.params.probCleanUp}};
    for (const auto& d : doubles)
        EXPECT_EQ(f64At(s, d.offset), d.value) << "offset " << d.offset;
    EXPECT_EQ(u16At(s, 48), 5u);
    EXPECT_EQ(u16At(s, 58), 5u);
    EXPECT_EQ(u16At(s, 100), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        // The header takes 102 bytes, agent count included, and an agent without phonemes 30. The
        // last of 20 records starts at 102 + 30 * 19 = 672 and ends at 702, the size checked
        // above.
        const std::size_t r = 102 + 30 * i;
        EXPECT_EQ(s.substr(r, 2), "\xFE\xFF") << "record " << i;
        EXPECT_EQ(u16At(s, r + 2), 0u);
        EXPECT_EQ(f64At(s, r + 4), 0.03);
        EXPECT_EQ(u16At(s, r + 26), 0u);  // P
        EXPECT_EQ(u16At(s, r + 28), 0u);  // F
    }
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "new");
}

TEST_F(VowelFile, AnAgentWithThreePhonemesTakes213Bytes)
{
    doc.OnNewDocument();
    keepFirstAgents(doc, 1);
    Agent a = doc.population().at(0);
    // A phoneme takes 1 + 3 * 8 + 2 + 2 = 29 bytes and its formants 4 * 8 = 32, so three of them
    // add 87 + 96 to the 30 bytes of an empty record: 213.
    a.addPhoneme('x', 0.1, 0.2, 0.3);
    a.addPhoneme('y', 0.4, 0.5, 0.6);
    a.addPhoneme('z', 0.7, 0.8, 0.9);
    doc.replaceAgent(0, a);
    const std::string s = save(doc, "three");
    ASSERT_EQ(s.size(), 102u + 213u);
    EXPECT_EQ(s[102 + 28], 'x');
    // Skips the 28 bytes before the phonemes, the whole first phoneme and the second one's origin
    // character, which leads to the second phoneme's first number.
    EXPECT_EQ(f64At(s, 102 + 28 + 29 + 1), 0.4);
    // The formant count comes after all the phonemes, so its place depends on the phoneme count:
    // 28 + 87 = 115 bytes into the record.
    EXPECT_EQ(u16At(s, 102 + 28 + 3 * 29), 3u);
    EXPECT_EQ(f64At(s, 102 + 30 + 3 * 29), a.formants.at(0).F1);
}

TEST_F(VowelFile, SaveOpenSaveIsBitForBit)
{
    doc.OnNewDocument();
    playSome(doc, 3000);
    const std::string first = save(doc, "first");

    // Back to defaults, so that the second save can match the first only if opening restored the
    // header's parameters from the file.
    sim.params = Parameters{};
    CVornixDoc loaded{sim};
    std::string error;
    const auto draws = sim.random.drawCount();
    ASSERT_TRUE(loaded.OnOpenDocument(path("first"), error)) << error;
    // New random places for the loaded agents, and no other draws.
    EXPECT_EQ(sim.random.drawCount() - draws, 2u * static_cast<unsigned>(doc.population().getCount()));
    EXPECT_EQ(save(loaded, "second"), first);

    ASSERT_EQ(loaded.population().getCount(), doc.population().getCount());
    for (int i = 0; i < doc.population().getCount(); ++i) {
        const Agent& a = doc.population().at(i);
        const Agent& b = loaded.population().at(i);
        EXPECT_EQ(b.age, a.age);
        EXPECT_EQ(b.stepSize, a.stepSize);
        EXPECT_EQ(b.recognitionDistance, a.recognitionDistance);
        ASSERT_EQ(b.phonemeCount(), a.phonemeCount());
        for (int k = 0; k < a.phonemeCount(); ++k) {
            // A phoneme's 29 bytes have no room for these two flags, so opening sets them to fixed
            // values whatever they were when the file was saved.
            EXPECT_EQ(b.phonemes.at(k).newFlag, 1);
            EXPECT_EQ(b.phonemes.at(k).usedFlag, 0);
            EXPECT_EQ(b.phonemes.at(k).position, a.phonemes.at(k).position);
            EXPECT_EQ(b.formants.at(k), a.formants.at(k));
        }
    }
}

TEST_F(VowelFile, OpeningResetsTheGameStateButKeepsTheFileParameters)
{
    doc.OnNewDocument();
    sim.params.qualityLimit = 0.55;
    sim.params.formantNoise = 0.2;
    sim.params.cleanUpMinUses = 8;
    save(doc, "file");
    // Moves the parameters away from the saved values; otherwise the checks below would pass even
    // if opening ignored the file.
    sim.params.qualityLimit = 0.7;
    sim.params.formantNoise = 0.1;
    sim.params.cleanUpMinUses = 5;

    // One game and the sound switched off give opening some state to reset.
    doc.OnGamesSingle();
    doc.soundOn = 0;
    std::string error;
    ASSERT_TRUE(doc.OnOpenDocument(path("file"), error)) << error;
    EXPECT_EQ(sim.params.qualityLimit, 0.55);
    EXPECT_EQ(sim.params.formantNoise, 0.2);
    EXPECT_EQ(sim.params.cleanUpMinUses, 8);
    EXPECT_EQ(doc.speakerIndex, -1);
    EXPECT_EQ(doc.hearerIndex, -1);
    EXPECT_EQ(doc.averageSuccess, 1.0);
    EXPECT_EQ(doc.lastResult, 1);
    EXPECT_EQ(doc.soundOn, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path("file"));
}

TEST_F(VowelFile, ReadsTheOlderLayoutAndMixedRecords)
{
    // The older header has none of these four. Values unlike the usual ones show what opening does
    // with each: three stay as set here, while chanceOfDying becomes 0.01.
    sim.params.chanceOfNewAgent = 0.3;
    sim.params.stepSizeOld = 0.04;
    sim.params.speedOfAging = 0.1;
    sim.params.chanceOfDying = 0.5;
    Bytes b;
    // Without the leading -2.0 of the current layout, the first number is already the quality
    // limit.
    b.f64(0.6).u16(7).f64(0.04).u16(3).f64(0.05).f64(0.01).f64(0.12).f64(0.02).f64(0.2);
    b.u16(2);
    // Agent 0, older record: currentPhoneme, recognisedPhoneme, distance, success.
    b.u16(1).u16(0).f64(2.5).u16(1);
    b.u16(1).u8('u').f64(0.9).f64(0.8).f64(0.7).u16(0xFFFF).u16(12);
    b.u16(1).f64(300).f64(800).f64(2500).f64(3500);
    // Agent 1, current record.
    b.u16(0xFFFE).u16(9).f64(0.02).u16(4).u16(5).f64(1.5).u16(0).u16(0).u16(0);
    writeFile(path("old"), b.data);

    std::string error;
    ASSERT_TRUE(doc.OnOpenDocument(path("old"), error)) << error;
    EXPECT_EQ(sim.params.qualityLimit, 0.6);
    EXPECT_EQ(sim.params.cleanUpMinUses, 7);
    EXPECT_EQ(sim.params.reservedRate, 0.04);
    EXPECT_EQ(sim.params.randomPhonemeTrials, 3);
    EXPECT_EQ(sim.params.stepSizeYoung, 0.05);
    EXPECT_EQ(sim.params.formantNoise, 0.12);
    EXPECT_EQ(sim.params.probCleanUp, 0.2);
    EXPECT_EQ(sim.params.chanceOfDying, 0.01);
    EXPECT_EQ(sim.params.chanceOfNewAgent, 0.3);
    EXPECT_EQ(sim.params.stepSizeOld, 0.04);
    EXPECT_EQ(sim.params.speedOfAging, 0.1);

    ASSERT_EQ(doc.population().getCount(), 2);
    const Agent& older = doc.population().at(0);
    EXPECT_EQ(older.age, 0);
    // The older record has no step size, so the agent gets stepSizeYoung as read from this same
    // file.
    EXPECT_EQ(older.stepSize, 0.05);
    // An index at or past the phoneme count is kept as read.
    EXPECT_EQ(older.currentPhoneme, 1);
    EXPECT_EQ(older.recognitionDistance, 2.5);
    EXPECT_EQ(older.gameSuccess, 1);
    ASSERT_EQ(older.phonemeCount(), 1);
    EXPECT_EQ(older.phonemes.at(0).origin, 'u');
    EXPECT_EQ(older.phonemes.at(0).rounding, 0.7);
    // The count is unsigned: 0xFFFF must not come back as -1.
    EXPECT_EQ(older.phonemes.at(0).useCount, 65535);
    EXPECT_EQ(older.phonemes.at(0).successCount, 12);
    EXPECT_EQ(older.formants.at(0).F3, 2500.0);
    const Agent& current = doc.population().at(1);
    EXPECT_EQ(current.age, 9);
    EXPECT_EQ(current.stepSize, 0.02);
    EXPECT_EQ(current.currentPhoneme, 4);
    EXPECT_EQ(current.recognisedPhoneme, 5);
    EXPECT_EQ(current.phonemeCount(), 0);
}

TEST_F(VowelFile, BadFilesLeaveTheDocumentExactlyAsItWas)
{
    doc.OnNewDocument();
    playSome(doc, 300);
    keepFirstAgents(doc, 3);
    const std::string good = save(doc, "good");

    std::vector<std::pair<std::string, std::string>> bad;
    // Tries every length below 200, which covers the header and the first record's start, then
    // every seventh to keep the test short. It starts at 1 because an empty file is accepted.
    for (std::size_t n = 1; n < good.size(); n += (n < 200 ? 1 : 7))
        bad.emplace_back("prefix " + std::to_string(n), good.substr(0, n));
    // Phoneme and formant counts that differ.
    Bytes mismatch;
    // Keeps the good header but gives its own agent count of 1. The record is complete, with 0
    // phonemes and 1 set of formants, so only the differing counts can get it refused.
    mismatch.data = good.substr(0, 100);
    mismatch.u16(1).u16(0xFFFE).u16(0).f64(0.03).u16(0).u16(0).f64(0).u16(0);
    mismatch.u16(0).u16(1).f64(1).f64(2).f64(3).f64(4);
    bad.emplace_back("P != F", mismatch.data);

    doc.logGames = 1;
    doc.OnGamesSingle();
    const std::string logBefore = readFile(sim.log.path());
    sim.params.lambda = 0.45;
    const Parameters paramsBefore = sim.params;
    const std::string before = save(doc, "before");
    // Has to follow the save, which clears the flag; the loop then shows that a failed open does
    // not clear it.
    doc.SetModifiedFlag(true);
    const auto state = sim.random.state();
    const int speaker = doc.speakerIndex;
    // Positions are not stored in the file, so comparing saved bytes cannot show that an agent
    // moved. This one is checked directly.
    const double firstX = doc.population().at(0).posX;

    for (const auto& [name, bytes] : bad) {
        writeFile(path("bad"), bytes);
        std::string error;
        ASSERT_FALSE(doc.OnOpenDocument(path("bad"), error)) << name;
        EXPECT_EQ(error, "Unexpected file format.") << name;
        EXPECT_EQ(sim.random.state(), state) << name;
        EXPECT_TRUE(sameParameters(sim.params, paramsBefore)) << name;
        EXPECT_EQ(doc.speakerIndex, speaker) << name;
        EXPECT_EQ(doc.population().at(0).posX, firstX) << name;
        EXPECT_TRUE(doc.IsModified()) << name;
        EXPECT_EQ(doc.GetPathName(), path("before")) << name;
    }
    EXPECT_EQ(save(doc, "after"), before);
    EXPECT_EQ(readFile(sim.log.path()), logBefore);

    std::string error;
    // A path that cannot be read reports the system's own message rather than the format error.
    ASSERT_FALSE(doc.OnOpenDocument(path("missing"), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    ASSERT_FALSE(doc.OnOpenDocument(dir, error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    EXPECT_EQ(doc.population().at(0).posX, firstX);
}

TEST_F(VowelFile, AnEmptyFileOpensWithNoAgentsAndTrailingBytesAreIgnored)
{
    doc.OnNewDocument();
    writeFile(path("empty"), "");
    std::string error;
    const auto draws = sim.random.drawCount();
    ASSERT_TRUE(doc.OnOpenDocument(path("empty"), error)) << error;
    EXPECT_EQ(doc.population().getCount(), 0);
    EXPECT_EQ(sim.random.drawCount(), draws);

    // A second document makes the file, so doc still has no agents and the count of 20 must come
    // from opening it.
    CVornixDoc fresh{sim};
    fresh.OnNewDocument();
    const std::string good = save(fresh, "good");
    writeFile(path("longer"), good + "trailing bytes");
    ASSERT_TRUE(doc.OnOpenDocument(path("longer"), error)) << error;
    EXPECT_EQ(doc.population().getCount(), 20);
}

TEST_F(VowelFile, SixteenBitFieldsSaturateInsteadOfWrapping)
{
    doc.OnNewDocument();
    keepFirstAgents(doc, 1);
    Agent a = doc.population().at(0);
    a.addPhoneme('a', 0.5, 0.5, 0.5);
    // Wrapping to 16 bits would give 70000 - 65536 = 4464 for the age, 0 for the use count and
    // 65533 for the success count of -3. Saving must clamp them to 65535, 65535 and 0.
    a.age = 70000;
    a.phonemes.at(0).useCount = 65536;
    a.phonemes.at(0).successCount = -3;
    doc.replaceAgent(0, a);
    sim.params.cleanUpMinUses = 100000;
    const std::string s = save(doc, "big");
    EXPECT_EQ(u16At(s, 48), 65535u);
    EXPECT_EQ(u16At(s, 102 + 2), 65535u);
    // The use count follows the origin character and three doubles, 1 + 24 = 25 bytes into the
    // phoneme; the success count is 2 bytes further.
    EXPECT_EQ(u16At(s, 102 + 28 + 25), 65535u);
    EXPECT_EQ(u16At(s, 102 + 28 + 27), 0u);
}

TEST_F(VowelFile, TooManyAgentsIsRefusedAndNothingIsWritten)
{
    doc.OnNewDocument();
    const std::string old = save(doc, "kept");
    Array<Agent> tooMany;
    // One more agent than a 16-bit count can hold.
    for (int i = 0; i < 65536; ++i)
        tooMany.append(Agent(0.0, 0.0, 0.03));
    doc.loadPopulation(tooMany);
    std::string error;
    EXPECT_FALSE(doc.OnSaveDocument(path("kept"), error));
    EXPECT_NE(error.find("65535"), std::string::npos) << error;
    EXPECT_EQ(readFile(path("kept")), old);

    Agent a(0.0, 0.0, 0.03);
    // The same limit inside a single record. Both arrays get the same length, so a difference
    // between the counts cannot be the reason for the refusal.
    a.phonemes = Array<Phoneme>(65536);
    a.formants = Array<FormantVector>(65536);
    Array<Agent> one;
    one.append(a);
    doc.loadPopulation(one);
    EXPECT_FALSE(doc.OnSaveDocument(path("kept"), error));
    EXPECT_NE(error.find("65535"), std::string::npos) << error;
    EXPECT_EQ(readFile(path("kept")), old);
    // No stray temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1 + 1);  // the kept file and the game log
}

TEST_F(VowelFile, AFailedSaveLeavesTheOldFileIntact)
{
    // A write that fails part-way is one row of the table of hostile
    // targets; here the paths that cannot be made at all.
    doc.OnNewDocument();
    std::string error;
    std::filesystem::create_directory(path("folder"));
    EXPECT_FALSE(doc.OnSaveDocument(path("folder"), error));
    EXPECT_TRUE(std::filesystem::is_directory(path("folder")));
    EXPECT_FALSE(doc.OnSaveDocument(path("no/such/dir/file"), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2);  // folder, the game log
    // A save that fails must not make its target the document's current path.
    EXPECT_EQ(doc.GetPathName(), "");
}

TEST_F(VowelFile, SavingToALinkIsRefusedAndChangesNeitherTheLinkNorItsTarget)
{
    doc.OnNewDocument();
    writeFile(path("target"), "x");
    std::filesystem::create_symlink(path("target"), path("link"));
    std::string error;
    EXPECT_FALSE(doc.OnSaveDocument(path("link"), error));
    EXPECT_EQ(error, path("link") + ": a symbolic link; no file is written through a link");
    EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
    EXPECT_EQ(readFile(path("target")), "x");
}

TEST_F(VowelFile, ReaderRejectsEveryTruncationOfAHandMadeFile)
{
    // Straight through the byte reader, as the fuzz target uses it.
    Bytes b;
    // Header of 102 bytes, then one record of 30 + 29 + 32 = 91 with a single phoneme, 193 bytes
    // in all.
    b.f64(-2.0).f64(0).f64(0).f64(0.03).f64(0).f64(0.7).u16(5).f64(0.05).u16(5);
    b.f64(0.03).f64(0).f64(0.1).f64(0.01).f64(0.1).u16(1);
    b.u16(0xFFFE).u16(1).f64(0.03).u16(0).u16(0).f64(0).u16(1);
    b.u16(1).u8('s').f64(0.1).f64(0.2).f64(0.3).u16(1).u16(1);
    b.u16(1).f64(1).f64(2).f64(3).f64(4);
    VowelFileContents contents;
    std::string error;
    const auto* data = reinterpret_cast<const unsigned char*>(b.data.data());
    ASSERT_TRUE(readVowelFile(data, b.data.size(), contents, error)) << error;
    ASSERT_EQ(contents.agents.size(), 1u);
    EXPECT_EQ(contents.agents[0].phonemes[0].origin, 's');
    // Every shorter length but 0 must fail, which makes 192 calls. The last one lacks only the
    // final byte of the last formant.
    for (std::size_t n = 1; n < b.data.size(); ++n)
        EXPECT_FALSE(readVowelFile(data, n, contents, error)) << n;
}

}  // namespace
