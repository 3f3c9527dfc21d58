/*
 * Checks the two text outputs of a document: the game log, which gains a tab-separated line for
 * each game played while logGames is on, and the agent dump, which has a tab-separated line for
 * each phoneme. The fixture gives each test a new document on the fixture's simulation, and the
 * tests read the log back from the path that simulation holds. Expected texts are mostly spelled
 * out in full, so the number format is checked along with the values, also under a locale with a
 * decimal comma.
 */
#include "DocumentTestSupport.h"

#include <fstream>
#include <iterator>

#include <clocale>
#include <sstream>
#include <vector>

#include "document/FieldParser.h"
#include "document/Nolvadoc.h"
#include "model/Synthesiser.h"

namespace {

class LogAndDump : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        doc.OnNewDocument();
    }

    std::string log() const { return readFile(sim.log.path()); }

    // A separator at the very end adds no empty part, because getline stops at the end of the
    // input: "a\tb\t" gives two parts. Empty parts between two separators are kept.
    static std::vector<std::string> split(const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, separator))
            parts.push_back(part);
        return parts;
    }

    CVornixDoc doc{sim};
};

// Nine agents with 4 phonemes and eleven with 3 make 36 + 33 = 69, and 69 / 20 = 3.45. Agent 0
// takes 4 away when it is removed, so the second line has 65 / 19 = 3.42105, cut to six
// significant digits.
TEST_F(LogAndDump, LogLineHoldsAgentsResultAndMeanRepertoire)
{
    // 20 agents holding 69 phonemes together.
    for (int i = 0; i < 20; ++i)
        for (int k = 0; k < (i < 9 ? 4 : 3); ++k)
            doc.editAgent(i, [k](Agent& a) { a.addPhoneme('a', 0.1 * k, 0.5, 0.5); });
    doc.lastResult = 1;
    doc.writeGameLogLine();
    doc.lastResult = 0;
    doc.removeAgent(0);
    doc.writeGameLogLine();
    EXPECT_EQ(log(), "20\t1\t3.45\n19\t0\t3.42105\n");
}

TEST_F(LogAndDump, GamesLogTheCountAfterTheirDeathsOnlyWhileLogging)
{
    doc.OnGamesSingle();
    EXPECT_EQ(log(), "");
    doc.logGames = 1;
    // With death certain, 20 agents become 18 in one game. The logged 18 shows that the line is
    // written after the deaths.
    sim.params.chanceOfDying = 1.0;
    doc.OnGamesSingle();
    const auto columns = split(log(), '\t');
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0], "18");
}

TEST_F(LogAndDump, NewAndOpenedDocumentsEmptyTheLog)
{
    doc.logGames = 1;
    sim.params.numberOfCycles = 5;
    doc.OnGamesMultiple();
    EXPECT_EQ(split(log(), '\n').size(), 5u);
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path("saved"), error)) << error;

    // Both documents share sim and so one log: starting the second document empties what the first
    // one wrote.
    CVornixDoc second{sim};
    second.OnNewDocument();
    EXPECT_EQ(log(), "");
    // Logging is still on in the first document, so its next game puts one line in the emptied
    // log.
    doc.OnGamesSingle();
    EXPECT_EQ(split(log(), '\n').size(), 1u);

    CVornixDoc opened{sim};
    ASSERT_TRUE(opened.OnOpenDocument(path("saved"), error)) << error;
    EXPECT_EQ(log(), "");
}

TEST_F(LogAndDump, LogNeverFollowsALinkAndFailsSilently)
{
    writeFile(path("victim"), "keep me");
    std::filesystem::create_symlink(path("victim"), path("linked-log"));
    sim.log.setPath(path("linked-log"));
    doc.OnNewDocument();
    doc.logGames = 1;
    doc.OnGamesSingle();
    EXPECT_FALSE(sim.log.isOpen());
    EXPECT_EQ(readFile(path("victim")), "keep me");

    // A log that cannot be opened must not stop the game: a speaker is still chosen, and the
    // folder is not created.
    sim.log.setPath(path("missing-folder/Log.txt"));
    doc.OnNewDocument();
    doc.OnGamesSingle();
    EXPECT_GE(doc.speakerIndex, 0);
    EXPECT_FALSE(std::filesystem::exists(path("missing-folder")));
}

TEST_F(LogAndDump, DefaultLogLivesInTheTemporaryDirectory)
{
    const char* old = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", dir.c_str(), 1);
    EXPECT_EQ(GameLog::defaultPath(), dir + "/Log.txt");
    unsetenv("TMPDIR");
    EXPECT_EQ(GameLog::defaultPath(), "/tmp/Log.txt");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
}

TEST_F(LogAndDump, DumpOfANewDocumentIsTwentyEmptyLines)
{
    std::string error;
    ASSERT_TRUE(doc.writeAgentDump(path("new.vow"), error)) << error;
    EXPECT_EQ(readFile(path("new.vow")), std::string(20, '\n'));
}

TEST_F(LogAndDump, DumpWritesTenColumnsPerPhoneme)
{
    keepFirstAgents(doc, 2);
    Agent a = doc.population().at(0);
    a.addPhoneme('u', 0.5, 0.25, 1.0);
    a.addPhoneme('D', 0.125, 0.75, 0.0);
    // Gives the success ratio 2 / 3, printed as 0.666667 in the second column.
    a.phonemes.at(0).useCount = 3;
    a.phonemes.at(0).successCount = 2;
    a.formants.at(0) = FormantVector{500.0, 1500.0, 2500.0, 3500.0};
    doc.replaceAgent(0, a);

    std::string error;
    ASSERT_TRUE(doc.writeAgentDump(path("two.vow"), error)) << error;
    const auto lines = split(readFile(path("two.vow")), '\n');
    // Two phoneme lines and the empty line that ends agent 0, then the empty line of agent 1,
    // which has no phonemes.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "");

    const auto first = split(lines[0], '\t');
    ASSERT_EQ(first.size(), 10u);
    // Every column is followed by a tab, the last one too; split drops the empty part after it.
    EXPECT_EQ(lines[0].back(), '\t');
    EXPECT_EQ(first[0], "u");
    EXPECT_EQ(first[1], "0.666667");
    EXPECT_EQ(first[2], "0.5");
    EXPECT_EQ(first[3], "0.25");
    EXPECT_EQ(first[4], "1");
    // Bark of 500, 1500, 2500 and 3500 Hz: 5.55619, 11.9472, 14.9188 and
    // 16.8762; F3 - F2 is 2.97 Bark and F4 - F2 4.93, so F2' is the weighted
    // mean of F2 and F3 (worked out apart from the program).
    EXPECT_EQ(first[5], "5.55619");
    // The column pairs F1 with F2'; after it F1 comes again, followed by F2 and F3.
    EXPECT_EQ(first[6], "12.1715");
    EXPECT_EQ(first[7], "5.55619");
    EXPECT_EQ(first[8], "11.9472");
    EXPECT_EQ(first[9], "14.9188");

    const auto second = split(lines[1], '\t');
    ASSERT_EQ(second.size(), 10u);
    EXPECT_EQ(second[0], "D");
    EXPECT_EQ(second[1], "nan");  // never used: 0 / 0
    EXPECT_EQ(second[2], "0.125");
    EXPECT_EQ(second[4], "0");
}

TEST_F(LogAndDump, DumpFailsOnAPathThatCannotBeWrittenAndSaysWhy)
{
    // The same reasons a save gives, not a text of the dump's own.
    std::string error;
    std::string saveError;
    EXPECT_FALSE(doc.writeAgentDump(dir, error));
    EXPECT_FALSE(doc.OnSaveDocument(dir, saveError));
    EXPECT_EQ(error, dir + ": Is a directory");
    EXPECT_EQ(error, saveError);
    EXPECT_FALSE(doc.writeAgentDump(path("no/such/file.vow"), error));
    EXPECT_EQ(error, path("no/such/file.vow") + ": No such file or directory");
}

TEST_F(LogAndDump, NumbersIgnoreTheLocale)
{
    // A decimal comma locale; compiled privately when the machine has none.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        const std::string command = "localedef -i de_DE -f UTF-8 " + path("de_DE.UTF-8") + " 2>/dev/null";
        if (std::system(command.c_str()) == 0) {
            // LOCPATH makes setlocale look in the test's own directory, where localedef has just
            // put the compiled locale.
            setenv("LOCPATH", dir.c_str(), 1);
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
    }
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    doc.editAgent(0, [](Agent& a) { a.addPhoneme('a', 0.5, 0.25, 0.75); });
    doc.lastResult = 1;
    doc.writeGameLogLine();
    std::string error;
    const bool dumped = doc.writeAgentDump(path("de.vow"), error);
    // Put back before the first assertion that can leave the test, so that a failure does not pass
    // the comma locale on to later tests.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    ASSERT_TRUE(dumped);
    EXPECT_EQ(log(), "20\t1\t0.05\n");
    // The first 17 characters reach just past the decimal point of the fifth column, so three
    // numbers are seen to use a point.
    EXPECT_EQ(readFile(path("de.vow")).substr(0, 17), "a\tnan\t0.5\t0.25\t0.");
}

}  // namespace
