// The runner's typology command: the vowel system beside the world's
// languages, for people and as a table, and what it says when the world's
// table is missing or broken.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliTestSupport.h"

namespace {

// Drives nolva-sim's typology command through a shell and checks both its forms, the table written
// to a file and the text printed for people. Each call starts a new process, so a test that needs
// a vowel system has to play its games in the same call, ahead of the typology command. The last
// test points NOLVA_DATA_DIR at a data directory of its own to see how bad input and bad output
// paths are reported.
constexpr const char* typologyHeader =
    "system_size\tsystem_configuration\trank\tlanguage\tupsid_number\tiso639_3\tvowel_qualities\t"
    "configuration\tsame_configuration\tdistance_bark\tfront_periphery\tback_periphery\tcentral\theights\tsame_structure\tnormalised_distance_bark";

class TypologyCommand : public ScratchDirectoryTest {
protected:
    // Runs the simulator with each argument quoted and TMPDIR set to the scratch directory. The
    // environment text goes in front of the command as it is, so a caller has to quote its values;
    // left empty, it adds only a leading blank, which the shell ignores.
    Result run(const std::vector<std::string>& args, const std::string& environment = "")
    {
        std::string command = environment + " TMPDIR=" + quote(dir) + " " + quote(NOLVA_SIM);
        for (const auto& a : args)
            command += " " + quote(a);
        return shell(command);
    }
};

TEST_F(TypologyCommand, WritesEveryLanguageByItsDistance)
{
    // Quotes, blanks and a $(x) in the name show that neither the shell nor the command's own
    // parsing expands or splits the path.
    const std::string table = path("world \"closest\" $(x).tsv");
    // No game is played between measure and typology, so both describe the same population and
    // their sizes can be compared.
    const Result r = run({"-e", "multiple 3000", "-e", "measure " + path("m.tsv"), "-e", "typology " + table});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<TableRow> rows = checkTidyTable(table, typologyHeader);
    ASSERT_EQ(rows.size(), 451u);

    // The system is the measurement's: as many vowels as its system size.
    const std::vector<TableRow> measured = readTable(path("m.tsv"));
    const auto sizeColumn = std::find(measured[0].begin(), measured[0].end(), "system_size") - measured[0].begin();
    const std::string size = measured[1][static_cast<std::size_t>(sizeColumn)];

    // Starting at 0 makes the first comparison also a check that no distance is negative.
    double previous = 0.0;
    int sameSize = 0, same = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TableRow& row = rows[k];
        EXPECT_EQ(row[0], size);
        // Ranks count from 1, so data row 0 has rank 1.
        EXPECT_EQ(row[2], std::to_string(k + 1));
        const double distance = std::stod(row[9]);
        EXPECT_GE(distance, previous) << row[3];
        previous = distance;
        // The flag must follow from the two configurations in the same row, compared as text.
        EXPECT_EQ(row[8], row[7] == row[1] ? "1" : "0") << row[3];
        sameSize += row[6] == size;
        same += row[8] == "1";
        // A language of another size never shares the system's structure.
        if (row[6] != size) {
            EXPECT_EQ(row[14], "0") << row[3];
        }
        EXPECT_GE(std::stod(row[15]), 0.0) << row[3];
    }
    // Without a language of the same size, the comparison that follows would hold trivially at 0.
    EXPECT_GT(sameSize, 0);
    EXPECT_LE(same, sameSize);

    // A new document has no vowels yet: no configuration, every vowel of a
    // language unmatched.
    ASSERT_EQ(run({"-e", "typology " + path("none.tsv")}).status, 0);
    const std::vector<TableRow> none = checkTidyTable(path("none.tsv"), typologyHeader);
    ASSERT_EQ(none.size(), 451u);
    EXPECT_EQ(none[0][0], "0");
    EXPECT_EQ(none[0][1], "NA");
    // Rows are ordered by distance, so no language lies nearer than 3 to a system without vowels.
    EXPECT_EQ(none[0][9], "3");
}

TEST_F(TypologyCommand, PrintsTheSystemBesideTheWorldForPeople)
{
    const Result r = run({"-e", "multiple 3000", "-e", "typology"});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 matches only at the very start of the output, so nothing may be
    // printed ahead of this line.
    EXPECT_EQ(r.out.rfind("system            ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nin the world      "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" languages with "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nclosest languages (perceptual distance in Bark):\n  "), std::string::npos) << r.out;
    // Most of these begin with a newline, which ties the label to the start of a line.
    for (const char* line : {"\nby articulation   ", "\nstructure         ", "\ndispersion        ",
                             "\nedge gaps         front ", "\nvowels            by sound  by articulation",
                             "\nagainst chance    50 random systems of ", "(seed 1): closest language at a median ",
                             "\n                  10 dispersed: closest language at a median "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Ten languages raw, ten normalised.
    const std::size_t list = r.out.find("Bark):\n");
    const std::size_t normalised = r.out.find("\nclosest after normalising both");
    ASSERT_NE(normalised, std::string::npos) << r.out;
    // The range starts at the heading, whose newline is counted, and ends just before the newline
    // that closes the tenth language. That is 1 for the heading and 9 for the first nine
    // languages, so 10 newlines mean ten languages.
    EXPECT_EQ(std::count(r.out.begin() + static_cast<long>(list), r.out.begin() + static_cast<long>(normalised), '\n'),
              10)
        << r.out;
    const std::size_t vowels = r.out.find("\nvowels ");
    // The range begins one past the newline found above, at the heading itself. The count then
    // works as before: the heading and nine languages give 10.
    EXPECT_EQ(std::count(r.out.begin() + static_cast<long>(normalised) + 1, r.out.begin() + static_cast<long>(vowels),
                         '\n'),
              10)
        << r.out;

    // A population without agents has no vowels, which no language has.
    const Result empty = run({"-e", "remove-agent 0", "-e", "set chanceOfNewAgent 0", "-e", "typology"});
    ASSERT_EQ(empty.status, 0) << empty.err;
}

TEST_F(TypologyCommand, SetsTheSystemBesideTheWorldAsked)
{
    const Result phoible = run({"-e", "multiple 3000", "-e", "typology --world phoible"});
    ASSERT_EQ(phoible.status, 0) << phoible.err;
    EXPECT_NE(phoible.out.find(" languages of PHOIBLE, one inventory per language; "), std::string::npos)
        << phoible.out;
    const Result upsid = run({"-e", "multiple 3000", "-e", "typology --world upsid"});
    EXPECT_NE(upsid.out.find("(451 languages of UPSID; "), std::string::npos) << upsid.out;

    // The file name holds the option's own word after a blank. Only the option ahead of the path
    // may be read as one; the rest has to stay part of the name.
    const std::string table = path("families --world x.tsv");
    ASSERT_EQ(run({"-e", "multiple 3000", "-e", "typology --world phoible-families " + table}).status, 0);
    // PHOIBLE's names may hold commas ("Chinese, Mandarin"): read, not checked cell by cell.
    const std::vector<TableRow> rows = readTable(table);
    ASSERT_GT(rows.size(), 2000u);
    // The other world's table has the same sixteen columns as the one checked cell by cell above.
    EXPECT_EQ(rows[0].size(), 16u);

    // An unknown name, no name and a name of blanks only must all be refused with the list of
    // worlds, and none may fall back to a default.
    for (const char* bad : {"typology --world mars", "typology --world", "typology --world  "}) {
        const Result r = run({"-e", bad});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_NE(r.err.find("is not a world (upsid, phoible, phoible-families)\n"), std::string::npos) << r.err;
    }
}

TEST_F(TypologyCommand, SaysWhereTheWorldsTableIsBrokenOrWhereItCannotWrite)
{
    const std::string data = path("data");
    std::filesystem::create_directories(data + "/typology");
    writeFile(data + "/typology/vowel-inventories.tsv",
              "language\tupsid_number\tiso639_3\tvowel_qualities\tregions\tipa\nGreek\t2000\tell\t3\ti x u\ti x u\n");
    const Result broken = run({"-e", "typology"}, "NOLVA_DATA_DIR=" + quote(data));
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, "nolva-sim: line 1: " + data +
                              "/typology/vowel-inventories.tsv: line 2: \"i x u\" holds a word that is not a vowel "
                              "region's symbol\n");

    std::filesystem::remove(data + "/typology/vowel-inventories.tsv");
    // mkfifo fails if the name exists, which is why the broken table was removed first. Opening a
    // FIFO for reading waits for a writer, so a program that tried to read this one would hang.
    mkfifo((data + "/typology/vowel-inventories.tsv").c_str(), 0644);
    // A FIFO is not a data file: the search goes on to the build's own table.
    EXPECT_EQ(run({"-e", "typology"}, "NOLVA_DATA_DIR=" + quote(data)).status, 0);

    // The output path is an existing directory, so the system's own reason for the failure has to
    // appear after the path.
    const Result directory = run({"-e", "typology " + dir});
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, "nolva-sim: line 1: " + dir + ": Is a directory\n");
}

}  // namespace
