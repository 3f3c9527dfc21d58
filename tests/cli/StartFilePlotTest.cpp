// nolva-plot on a sweep of start files: categories and series named by
// their files, whatever the names hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PlotTestSupport.h"
#include "SweepHardeningSupport.h"

namespace fs = std::filesystem;

namespace {

// A sweep whose first varied column holds start files, as a list of start
// files in an experiment gives it: the runs' absolute paths, names with
// blanks, quotes, $(...), markup, a backslash, a byte that is no UTF-8 and
// a character that changes the direction of the text.
class StartFilePlot : public SweepCopyTest<StartFilePlot> {
public:
    static std::string shared;

protected:
    struct Start {
        std::string cell;      // in runs.tsv and the merged tables
        std::string label;     // as the picture's SVG spells it
    };
    static const std::vector<Start>& starts()
    {
        static const std::vector<Start> table = {
            {"/tmp/pops/zeta founders.nolva", "zeta founders.nolva"},
            // One file name in two folders: the folder tells them apart.
            {"/tmp/a/same.nolva", "a/same.nolva"},
            {"/tmp/b/same.nolva", "b/same.nolva"},
            // A backslash as a cell escapes it; two blanks stay two.
            {"/tmp/pops/x\\\\y  z.nolva", "x\\y \u00a0z.nolva"},
            {"/tmp/pops/bad\xff.nolva", "bad\\xff.nolva"},
            {"/tmp/pops/it's $(touch pwned) & <i>x<i>.nolvack",
             "it's $(touch pwned) &amp; &lt;i&gt;x&lt;i&gt;.nolvack"},
            // A direction mark would turn the name around: shown escaped.
            {"/tmp/pops/Größe, \"q\"\u202e.nolvack", "Größe, &quot;q&quot;\\u202e.nolvack"},
        };
        return table;
    }

    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/nolva-start-plot-test.XXXXXX";
        shared = mkdtemp(pattern);
        // Seven lambdas stand for seven start files until the tables are
        // rewritten below.
        std::ofstream(shared + "/starts.toml") << "games = 100\nmeasure_every = 50\nseeds = 1\n[vary]\n"
                                                  "lambda = [0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8]\n"
                                                  "formantNoise = [0.1, 0.2]\n";
        const std::string line = quote(NOLVA_SWEEP) + " " + quote(shared + "/starts.toml") + " -o " +
                                 quote(shared + "/sweep") + " --quiet 2>/dev/null";
        ASSERT_EQ(std::system(line.c_str()), 0);
        const std::vector<std::string> lambdas = {"0.5", "0.55", "0.6", "0.65", "0.7", "0.75", "0.8"};
        for (const char* table : {"runs.tsv", "final.tsv", "trace.tsv", "systems.tsv", "typology.tsv"}) {
            std::vector<TableRow> rows = readTable(shared + "/sweep/" + table);
            const auto at = [&](const char* name) {
                return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), name) - rows[0].begin());
            };
            const std::size_t lambda = at("lambda"), first = at("seed") + 1;
            ASSERT_LT(lambda, rows[0].size()) << table;
            std::string text;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                std::string cell = r == 0 ? std::string("start") : std::string();
                for (std::size_t k = 0; r > 0 && k < lambdas.size(); ++k)
                    if (rows[r][lambda] == lambdas[k])
                        cell = starts()[k].cell;
                ASSERT_FALSE(cell.empty()) << table << " row " << r;
                rows[r].erase(rows[r].begin() + static_cast<std::ptrdiff_t>(lambda));
                rows[r].insert(rows[r].begin() + static_cast<std::ptrdiff_t>(first), cell);
                text += joinColumns(rows[r]) + "\n";
            }
            std::ofstream(shared + "/sweep/" + table, std::ios::binary) << text;
        }
    }
    static void TearDownTestSuite() { fs::remove_all(shared); }

    std::string picture(const std::string& name) { return readFile(results + "/plots/" + name + ".svg"); }
};
std::string StartFilePlot::shared;

TEST_F(StartFilePlot, StartFilesAreCategoriesNamedByTheirFilesInTheExperimentsOrder)
{
    // Wide enough that every name fits on one line under its place.
    const Result r = plot(" p01-s1 --size 800x300");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(results + "/plots/system_size_start.svg\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(results + "/plots/system_size_formant_noise.svg\n"), std::string::npos) << r.out;
    const std::string svg = picture("system_size_start");
    std::size_t previous = 0;
    for (const Start& start : starts()) {
        // In the run list's order, not sorted as text (zeta first).
        const std::size_t at = svg.find(">" + start.label + "<");
        ASSERT_NE(at, std::string::npos) << start.label;
        EXPECT_GT(at, previous) << start.label;
        previous = at;
    }
    EXPECT_NE(svg.find(">Start file<"), std::string::npos);
    EXPECT_EQ(svg.find("evenly spaced"), std::string::npos);
    EXPECT_NE(picture("vowels_p01-s1").find("(Start file zeta founders.nolva, Formant noise 0.1, seed 1)"),
              std::string::npos);
    for (const char* name : {"system_size_start", "system_size_formant_noise", "success_over_games",
                             "vowels_over_games", "vowels_p01-s1"}) {
        EXPECT_EQ(picture(name).find("..."), std::string::npos) << name << ": a text was cut short";
        EXPECT_EQ(picture(name).find("<i>"), std::string::npos) << name << ": a name was read as markup";
    }
    EXPECT_FALSE(fs::exists(path("pwned")));
}

TEST_F(StartFilePlot, StartFilesAreSeriesBesideANumberAndManySeriesKeepTheirNames)
{
    const struct {
        const char* options;
        const char* picture;
        std::vector<std::string> texts;
    } cases[] = {
        {" --x formant_noise --by start", "system_size_formant_noise",
         {">Start file zeta founders.nolva<", ">Start file a/same.nolva<", ">Start file b/same.nolva<"}},
        {" --x start --by formant_noise", "system_size_start",
         {">Formant noise 0.1<", ">Formant noise 0.2<", ">Start file<"}},
        // Fourteen series of a start file and a noise each, in the default
        // size: the legend breaks the long names into lines and no entry is
        // cut short or left out.
        {"",
         "success_over_games",
         {">Start file a/same.nolva, Formant noise 0.1<", ">Start file bad\\xff.nolva, Formant noise 0.2<"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Result r = plot(c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string svg = picture(c.picture);
        for (const std::string& text : c.texts)
            EXPECT_NE(svg.find(text), std::string::npos) << text;
        EXPECT_EQ(svg.find("..."), std::string::npos) << "a text was cut short";
    }
    const std::string svg = picture("success_over_games");
    for (const char* name : {"zeta founders", "a/same", "b/same", "bad\\xff", "Größe"})
        EXPECT_NE(svg.find(name), std::string::npos) << name;
}

TEST_F(StartFilePlot, TextWhereNoneBelongsIsRefused)
{
    const struct {
        const char* table;
        std::string from, to;
        std::string message;
    } cases[] = {
        // A start file no run names.
        {"final.tsv", "\t/tmp/b/same.nolva\t", "\t/tmp/c/same.nolva\t",
         "/final.tsv:6: start: '/tmp/c/same.nolva' is not a value of any run in runs.tsv\n"},
        // A parameter's column holds numbers only.
        {"runs.tsv", "\t0.2\n", "\tlots\n", "/runs.tsv: formant_noise: 'lots' is not a parameter's value\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        fs::remove_all(results);
        fs::copy(shared + "/sweep", results, fs::copy_options::recursive);
        std::string text = readFile(results + "/" + c.table);
        for (std::size_t at = text.find(c.from); at != std::string::npos; at = text.find(c.from, at + c.to.size()))
            text.replace(at, c.from.size(), c.to);
        writeFile(results + "/" + c.table, text);
        const Result r = plot();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "nolva-plot: " + results + c.message);
        EXPECT_FALSE(fs::exists(results + "/plots"));
    }
}

TEST_F(StartFilePlot, TheTypologyTableKeepsTheStartCellsAsTheRunListHasThem)
{
    const Result r = shell(quote(sweepProgram()) + " typology " + quote(results));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<TableRow> runs = readTable(results + "/runs.tsv"), typology = readTable(results + "/typology.tsv");
    ASSERT_EQ(typology.size(), runs.size());
    for (std::size_t k = 1; k < runs.size(); ++k)
        EXPECT_EQ(typology[k][3], runs[k][2]) << runs[k][0];
}

}  // namespace
