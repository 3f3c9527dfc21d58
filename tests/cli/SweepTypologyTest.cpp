// A sweep's vowel systems beside the world's languages: typology.tsv comes
// with every merge and again from `nolva-sweep typology DIR`, one row per
// finished run, and agrees with the runner's own comparison of the run's
// final population.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CliTestSupport.h"

namespace {

// Runs nolva-sweep on a small experiment and checks the typology table it leaves against the
// sweep's final.tsv, against nolva-sim run on each saved population, and against a second writing
// of the same table. The tests start the real binaries through the fixture's shell helper and see
// only exit statuses, printed text and files in the scratch directory. Later steps read what
// earlier ones wrote, so the order inside a test matters. Where NOLVA_PLOT is defined, a second
// test reads the pictures drawn from the same experiment.
const char* const experiment = "name = \"typology\"\n"
                               "games = 3000\n"
                               "seeds = 2\n"
                               "\n"
                               "[vary]\n"
                               "lambda = [0.2, 0.5]\n"
                               "\n"
                               "[fixed]\n"
                               "formantNoise = 0.15\n";

// The tests pick cells by their position in this header, counted from 0: 4 is system_size, 12
// closest_language, 30 closest_normalised_distance_bark, and 31 to 45 are the baseline columns,
// with their seed last. A column added or moved here shifts those numbers, so the indices below
// have to change with it.
const char* const header =
    "experiment\trun_id\tseed\tlambda\tsystem_size\tconfiguration\tsame_size_languages\tsame_configuration_languages\t"
    "configuration_share\tmost_common_configuration\tmost_common_languages\tdistance_to_most_common_bark\t"
    "closest_language\tclosest_iso639_3\tclosest_distance_bark\tarticulated_configuration\t"
    "same_articulated_languages\tarticulated_share\tfront_periphery\tback_periphery\tcentral\theights\tsame_structure_languages\tstructure_share\t"
    "dispersion\tmedian_dispersion_same_size\tfront_gap_bark\tback_gap_bark\tclosest_normalised_language\t"
    "closest_normalised_iso639_3\tclosest_normalised_distance_bark\trandom_configuration_share\t"
    "random_structure_share\trandom_closest_distance_bark\trandom_closest_normalised_distance_bark\t"
    "random_dispersion\trandom_front_gap_bark\trandom_back_gap_bark\tdispersed_configuration_share\t"
    "dispersed_structure_share\tdispersed_closest_distance_bark\tdispersed_closest_normalised_distance_bark\t"
    "dispersed_dispersion\tdispersed_front_gap_bark\tdispersed_back_gap_bark\tbaseline_seed";

class SweepTypology : public ScratchDirectoryTest {
protected:
    // Quotes the binary and each argument separately before joining them, so a path with blanks
    // reaches the program as one argument.
    Result program(const std::string& binary, const std::vector<std::string>& args)
    {
        std::string line = quote(binary);
        for (const std::string& a : args)
            line += " " + quote(a);
        return shell(line);
    }
};

TEST_F(SweepTypology, GivesEachRunsSystemBesideTheWorld)
{
    writeFile(path("typology.toml"), experiment);
    const std::string results = path("results with blanks");
    const Result swept = program(NOLVA_SWEEP, {path("typology.toml"), "-o", results, "-j", "2", "--quiet"});
    ASSERT_EQ(swept.status, 0) << swept.err;
    const std::string merged = readFile(results + "/typology.tsv");
    const std::vector<TableRow> rows = checkTidyTable(results + "/typology.tsv", header);
    // Two lambdas by two seeds make four runs, and each finished run has one row.
    ASSERT_EQ(rows.size(), 4u);

    // readTable keeps the header as row 0, while checkTidyTable gives the data rows alone, so row
    // r of the typology stands beside row r + 1 here.
    const std::vector<TableRow> final = readTable(results + "/final.tsv");
    // The column is looked up by name, so this test doesn't depend on the layout of final.tsv. The
    // difference of two iterators is signed, hence the cast where it is used as an index.
    const auto sizeColumn = std::find(final[0].begin(), final[0].end(), "system_size") - final[0].begin();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TableRow& row = rows[r];
        SCOPED_TRACE(row[1]);
        EXPECT_EQ(row[1], final[r + 1][1]);
        EXPECT_EQ(row[4], final[r + 1][static_cast<std::size_t>(sizeColumn)]);
        const double sameSize = std::stod(row[6]), same = std::stod(row[7]);
        // With no language of the same size there is nothing to divide by, and the share is
        // written as NA. std::stod throws on NA, so the share is parsed on this branch only.
        if (sameSize > 0) {
            EXPECT_DOUBLE_EQ(std::stod(row[8]), same / sameSize);
            EXPECT_NE(row[9], "NA");
        } else {
            EXPECT_EQ(row[8], "NA");
            EXPECT_EQ(row[11], "NA");
        }

        // The runner, on the run's final population at the run's lambda,
        // finds the same closest language at the same distance.
        const Result runner = program(NOLVA_SIM, {"-e", "open " + results + "/runs/" + row[1] + "/population.nolva",
                                                  "-e", "set lambda " + row[3], "-e", "typology " + path("one.tsv")});
        // The results path holds blanks and stands unquoted inside the open command, so success
        // here also shows that the command takes the rest of its line as the path.
        ASSERT_EQ(runner.status, 0) << runner.err;
        const std::vector<TableRow> languages = readTable(path("one.tsv"));
        ASSERT_GT(languages.size(), 1u);
        // The runner lists the languages by rising distance, so its first data row is the closest
        // one. Both this and the distance are compared as text, which means the two programs must
        // also print the number alike.
        EXPECT_EQ(languages[1][3], row[12]);
        EXPECT_EQ(languages[1][9], row[14]);
        // And the same structure and normalised closest distance.
        double nearest = 1e300;
        int sameStructure = 0;
        // The rows are ordered by the raw distance, not by the normalised one, so the nearest
        // normalised language can be anywhere and the whole table is searched. Starting at 1 skips
        // the header.
        for (std::size_t k = 1; k < languages.size(); ++k) {
            nearest = std::min(nearest, std::stod(languages[k][15]));
            sameStructure += languages[k][14] == "1";
        }
        EXPECT_EQ(std::stod(row[30]), nearest);
        EXPECT_EQ(row[22], std::to_string(sameStructure));
        if (sameSize > 0) {
            // sameSize is a double, so this isn't an integer division: 3 languages out of 20 give
            // 0.15, not 0.
            EXPECT_DOUBLE_EQ(std::stod(row[23]), sameStructure / sameSize);
        }
    }

    // The baseline is one for a size and lambda, from the programs' seed,
    // whichever run it stands beside; the dispersed systems are less
    // crowded than the random ones.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> baselines;
    for (const TableRow& row : rows) {
        // Cuts off the fifteen baseline cells, columns 31 to 45, so that position n in cells is
        // column 31 + n of the header.
        const std::vector<std::string> cells(row.begin() + 31, row.end());
        // This has to stop the test on failure, because the cells are indexed just below.
        ASSERT_EQ(cells.size(), 15u);
        EXPECT_EQ(cells.back(), "1");
        // Position 11 is column 42, dispersed_dispersion, and position 4 is column 35,
        // random_dispersion. The smaller number belongs to the less crowded systems.
        EXPECT_LT(std::stod(cells[11]), std::stod(cells[4])) << row[1];
        // emplace leaves an existing entry alone, so for a size and lambda seen before, at points
        // to the cells of the first such run. Two seeds that both end with, say, 5 vowels at
        // lambda 0.2 must therefore carry identical baseline cells.
        const auto [at, fresh] = baselines.emplace(std::make_pair(row[4], row[3]), cells);
        if (!fresh) {
            EXPECT_EQ(at->second, cells) << row[1];
        }
    }

    // Again by itself, byte for byte.
    std::filesystem::remove(results + "/typology.tsv");
    // The old table was removed first, so the bytes read next can only come from this command.
    const Result again = program(NOLVA_SWEEP, {"typology", results});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(readFile(results + "/typology.tsv"), merged);

    // Beside PHOIBLE, in a table of that world's own, the UPSID one kept.
    const Result families = program(NOLVA_SWEEP, {"typology", results, "--world", "phoible-families"});
    ASSERT_EQ(families.status, 0) << families.err;
    const std::vector<TableRow> beside = readTable(results + "/typology-phoible-families.tsv");
    ASSERT_EQ(beside.size(), rows.size() + 1);
    // Row 0 is the header in both, so the table for another world has the same columns as the
    // first one.
    EXPECT_EQ(beside[0], rows.empty() ? beside[0] : readTable(results + "/typology.tsv")[0]);
    EXPECT_EQ(readFile(results + "/typology.tsv"), merged);
    // An unknown world and a missing one both end with status 2, as does leaving out the directory
    // further down; failures over the data itself end with 1.
    EXPECT_EQ(program(NOLVA_SWEEP, {"typology", results, "--world", "mars"}).status, 2);
    EXPECT_EQ(program(NOLVA_SWEEP, {"typology", results, "--world"}).status, 2);


    // A run whose tables disagree is named, and the old table stays.
    writeFile(results + "/runs/" + rows[0][1] + "/systems.tsv", "category\tsymbol\n1\ti\n");
    const Result damaged = program(NOLVA_SWEEP, {"typology", results});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("/runs/" + rows[0][1]), std::string::npos) << damaged.err;
    // The failed command must leave the earlier table byte for byte, not a partial one.
    EXPECT_EQ(readFile(results + "/typology.tsv"), merged);

    EXPECT_EQ(program(NOLVA_SWEEP, {"typology"}).status, 2);
    EXPECT_EQ(program(NOLVA_SWEEP, {"typology", dir}).status, 1);
}

}  // namespace

#ifdef NOLVA_PLOT
namespace {

// Sweeps once, plots twice into the same files, first plain and then split by lambda, and finally
// plots with a broken world table. The picture names expected are worked out from the system sizes
// the sweep really reached.
TEST_F(SweepTypology, DrawsTheSizesAndEverySizesConfigurationsAndChart)
{
    writeFile(path("typology.toml"), experiment);
    const std::string results = path("results");
    ASSERT_EQ(program(NOLVA_SWEEP, {path("typology.toml"), "-o", results, "--quiet"}).status, 0);
    const Result r = program(NOLVA_SWEEP, {"plot", results});
    ASSERT_EQ(r.status, 0) << r.err;

    // A set, because several runs can end at one size and share its pictures. If the four runs
    // ended with sizes 4 and 5, there would be one picture of sizes and three for each of the two,
    // seven names in all.
    std::set<std::string> sizes;
    for (const TableRow& row : checkTidyTable(results + "/typology.tsv", header))
        sizes.insert(row[4]);
    std::vector<std::string> names = {"typology_sizes"};
    for (const std::string& size : sizes)
        if (size != "0") {
            names.push_back("typology_configurations_" + size);
            names.push_back("typology_structures_" + size);
            names.push_back("typology_chart_" + size);
        }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string png = results + "/plots/" + name + ".png";
        EXPECT_NE(r.out.find(png + "\n"), std::string::npos) << r.out;
        // A PNG file begins with a byte that is not text, followed by the letters PNG, so the
        // comparison starts at position 1.
        EXPECT_EQ(readFile(png).substr(1, 3), "PNG");
        EXPECT_NE(readFile(results + "/plots/" + name + ".svg").find("<svg"), std::string::npos);
    }
    // Searching the SVG for words works only while its labels are written as text and not as
    // outlines.
    EXPECT_NE(readFile(results + "/plots/typology_sizes.svg").find("world's languages (UPSID, 451)"), std::string::npos);
    // The configurations and structures stand beside chance's on their rows.
    for (const std::string& size : sizes)
        if (size != "0") {
            for (const char* kind : {"typology_configurations_", "typology_structures_"})
                EXPECT_NE(readFile(results + "/plots/" + kind + size + ".svg").find("random systems (50, seed 1"),
                          std::string::npos)
                    << kind << size;
        }
    // Every vowel chart draws the edge of the reachable space.
    for (const std::string& size : sizes)
        if (size != "0") {
            EXPECT_NE(readFile(results + "/plots/typology_chart_" + size + ".svg")
                          .find("the edge of the space the synthesiser reaches"),
                      std::string::npos)
                << size;
        }

    // --by splits the runs: a set of bars and a colour of points for each
    // lambda, beside the world's.
    const Result by = program(NOLVA_SWEEP, {"plot", results, "--by", "lambda"});
    ASSERT_EQ(by.status, 0) << by.err;
    for (const std::string& name : names) {
        const std::string svg = readFile(results + "/plots/" + name + ".svg");
        if (name == "typology_sizes") {
            // The number in brackets is the count of runs in the group: two seeds at each lambda.
            EXPECT_NE(svg.find("lambda = 0.2 (2)"), std::string::npos) << name;
            EXPECT_NE(svg.find("lambda = 0.5 (2)"), std::string::npos) << name;
        }
        EXPECT_NE(svg.find("lambda = "), std::string::npos) << name;
    }

    // Without the world's table the other pictures are still drawn, and the
    // program says why these are not.
    std::filesystem::create_directories(path("data/typology"));
    // The file has no valid header, so reading it must fail at its first line.
    writeFile(path("data/typology/vowel-inventories.tsv"), "broken\n");
    // program() quotes every word and has no place for an environment variable, so this command
    // line is put together by hand.
    const Result broken = shell("NOLVA_DATA_DIR=" + quote(path("data")) + " " + quote(NOLVA_SWEEP) + " plot " +
                                quote(results));
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("vowel-inventories.tsv: line 1: the header"), std::string::npos) << broken.err;
    EXPECT_NE(broken.out.find("/plots/success_over_games.png\n"), std::string::npos) << broken.out;
}

}  // namespace
#endif
