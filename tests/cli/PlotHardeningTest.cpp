// nolva-plot given tables and a plots folder a hostile user prepared, and
// the pictures of an uneven grid of many series at a chosen size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "PlotTestSupport.h"
#include "SweepHardeningSupport.h"

namespace fs = std::filesystem;

namespace {

// The plot program given tables and a plots folder a hostile user prepared.
// One small sweep is run once; each case draws from a copy of it.
class PlotHardening : public SweepCopyTest<PlotHardening> {
public:
    // Folder of the sweep that the whole suite draws from. SetUpTestSuite fills it once and
    // TearDownTestSuite removes it, so a test must change only its copy under results; damage done
    // here would reach the tests that run later.
    static std::string shared;

protected:
    static void SetUpTestSuite()
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/nolva-plot-test.XXXXXX";
        shared = mkdtemp(pattern);
        std::ofstream(shared + "/small.toml") << "games = 200\nmeasure_every = 100\nseeds = 2\n"
                                                 "[vary]\nformantNoise = [0.1, 0.2]\n";
        const std::string line = quote(NOLVA_SWEEP) + " " + quote(shared + "/small.toml") + " -o " +
                                 quote(shared + "/sweep") + " --quiet 2>/dev/null";
        ASSERT_EQ(std::system(line.c_str()), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(shared); }

    // Replaces every occurrence of from by to in a file of the copy.
    void edit(const std::string& name, const std::string& from, const std::string& to)
    {
        std::string text = readFile(results + "/" + name);
        // The search goes on behind the inserted text, so a replacement that itself contains from
        // is not replaced again and the loop ends.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        writeFile(results + "/" + name, text);
    }

    // The final table with its system_size cells of row `row` (from 1) set.
    void setSystemSize(std::size_t row, const std::string& value)
    {
        // rows[0] is the header, so row n is line n + 1 of the file: setSystemSize(2, ...) is
        // reported at final.tsv:3. The row must exist and the header must have the column, as
        // neither is checked before indexing.
        std::vector<TableRow> rows = readTable(results + "/final.tsv");
        const std::size_t column = static_cast<std::size_t>(
            std::find(rows[0].begin(), rows[0].end(), "system_size") - rows[0].begin());
        rows[row][column] = value;
        std::string text;
        for (const TableRow& r : rows)
            text += joinColumns(r) + "\n";
        writeFile(results + "/final.tsv", text);
    }

    // Whether text can go to a terminal without acting on it: control characters other than the
    // newline are refused, the tab too, and so are DEL and bytes from 0xf8 up, which UTF-8 never
    // uses. The bytes are read as unsigned because the bytes of multi-byte UTF-8 characters would
    // be negative as signed chars and pass for control characters.
    static bool printable(const std::string& text)
    {
        for (unsigned char c : text)
            if ((c < 0x20 && c != '\n') || c == 0x7f || c >= 0xf8)
                return false;
        return true;
    }
};
std::string PlotHardening::shared;

// Three values of which two are 0.000001 apart on an axis 0.1 long: a tick step taken from the
// smallest gap would ask for about 100000 labels.
TEST_F(PlotHardening, TicksComeFromTheAxisRangeNotTheGapsBetweenValues)
{
    // The tabs on both sides make the pattern match a whole cell, so a longer number that merely
    // begins with 0.1 stays as it is.
    edit("final.tsv", "\t0.1\t", "\t0.100001\t");
    // One row keeps 0.1 again: values 0.1, 0.100001 and 0.2.
    std::string text = readFile(results + "/final.tsv");
    // 10 is the length of the pattern, two tabs and eight characters. Only the first match is put
    // back, which leaves the other seed's row at 0.100001. If the edit had matched nothing,
    // replace would throw here and the test would not go on with an unchanged table.
    text.replace(text.find("\t0.100001\t"), 10, "\t0.1\t");
    writeFile(results + "/final.tsv", text);
    const Result r = plot();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = readFile(results + "/plots/system_size_formant_noise.svg");
    // The predicate ignores the character it is given and keeps its own position, so it tests for
    // "<text " at each place of the picture in turn. Titles and legends are counted along with the
    // tick labels, hence a bound with room to spare.
    const std::size_t labels = static_cast<std::size_t>(std::count_if(
        svg.begin(), svg.end(), [&, at = std::size_t(0)](char) mutable { return svg.compare(at++, 6, "<text ") == 0; }));
    EXPECT_LT(labels, 60u);
}

// A folder, a link and a FIFO stand where three of the pictures go. Each has to be reported on a
// line of its own, so the program may not stop at the first failure, and the remaining pictures
// still have to be drawn although the exit status is 1.
TEST_F(PlotHardening, PicturesAreWrittenOnlyAsNewRegularFilesAndEveryFailureIsReported)
{
    writeFile(path("precious"), "keep me");
    // This also makes the plots folder itself, which the link and the FIFO below need as their
    // parent.
    fs::create_directories(results + "/plots/system_size_formant_noise.png");
    fs::create_symlink(path("precious"), results + "/plots/success_over_games.png");
    ASSERT_EQ(mkfifo((results + "/plots/vowels_over_games.svg").c_str(), 0600), 0);
    const Result r = plot();
    EXPECT_EQ(r.status, 1);
    const std::string plots = results + "/plots/";
    for (const std::string& expected :
         {plots + "system_size_formant_noise.png: Is a directory",
          plots + "success_over_games.png: a symbolic link; no file is written through a link",
          plots + "vowels_over_games.svg: not a regular file"})
        EXPECT_NE(r.err.find("nolva-plot: " + expected + "\n"), std::string::npos) << r.err;
    // The link's target still has its old contents, so nothing was written through it.
    EXPECT_EQ(readFile(path("precious")), "keep me");
    // What could be written was.
    EXPECT_NE(r.out.find(plots + "vowels_p1-s1.png\n"), std::string::npos) << r.out;
}

// Each case spoils one thing in a fresh copy. The refusal must open the error output, stay short
// and printable whatever the table held, and come before the plots folder is even made.
TEST_F(PlotHardening, TablesThatAreNoSweepsResultsAreRefusedBeforeAnythingIsDrawn)
{
    const std::string final = results + "/final.tsv";
    // The damage is kept as a function because it has to run after the loop has renewed the copy.
    // A message may give just the beginning of what is expected, as for the truncated population,
    // where the reason after the path is left open.
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string message;  // the start of the error output
    } cases[] = {
        {"a system size no run reaches", [&] { setSystemSize(2, "1e9"); },
         "nolva-plot: " + final + ":3: system_size: '1e9' is not a count of categories (0 to 10000)\n"},
        {"binary garbage in a cell", [&] { setSystemSize(3, "\x1b[2J\x01\xff"); },
         "nolva-plot: " + final + ":4: system_size: '\\x1b[2J\\x01\\xff' is not a count of categories"},
        {"a row narrower than the header", [&] { writeFile(final, readFile(final) + "p9-s9\t1\n"); },
         "nolva-plot: " + final + ":6: 2 cells where the header has 16\n"},
        {"a huge column name",
         [&] {
             // The column is renamed alike in the three tables, so that they still agree and the
             // name itself is what gets refused. Quoting it in full would break the 400-byte bound
             // below.
             const std::string huge(100000, 'x');
             for (const char* table : {"runs.tsv", "final.tsv", "trace.tsv"})
                 edit(table, "formant_noise", huge);
         },
         "nolva-plot: " + results + "/runs.tsv: column 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... (100000 bytes)' "
                                    "is not a parameter's column\n"},
        {"a truncated population",
         [&] { fs::resize_file(results + "/runs/p1-s1/population.nolva", 100); },
         "nolva-plot: " + results + "/runs/p1-s1/population.nolva: "},
    };
    for (const auto& c : cases) {
        // The old copy goes first: without an overwrite option fs::copy fails on files that
        // already exist, and the previous case's damage must not carry over.
        fs::remove_all(results);
        fs::copy(shared + "/sweep", results, fs::copy_options::recursive);
        c.damage();
        const Result r = plot();
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err.substr(0, 300);
        // rfind from position 0 can match only at the very start, so a warning printed before the
        // refusal fails the case.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.what << ": " << r.err.substr(0, 300);
        EXPECT_LT(r.err.size(), 400u) << c.what;
        EXPECT_TRUE(printable(r.err)) << c.what;
        EXPECT_FALSE(fs::exists(results + "/plots")) << c.what << ": pictures drawn before the inputs were checked";
    }
}

TEST_F(PlotHardening, TheTopOfTheSuccessAxisIsLabelled)
{
    // Success from 0.63 up: ticks every 0.05 from 0.60, where adding the
    // step eight times passes 1.00 by a rounding error.
    std::vector<TableRow> rows = readTable(results + "/trace.tsv");
    const std::size_t column = static_cast<std::size_t>(
        std::find(rows[0].begin(), rows[0].end(), "success_share") - rows[0].begin());
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The header row keeps its column name; every run at every measurement gets the same
        // success, which fixes the range of the axis.
        if (r > 0)
            rows[r][column] = "0.63";
        text += joinColumns(rows[r]) + "\n";
    }
    writeFile(results + "/trace.tsv", text);
    const Result r = plot();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = readFile(results + "/plots/success_over_games.svg");
    // The angle brackets make the match a label's whole text, so both ends of the axis must be
    // labelled with exactly two decimals.
    EXPECT_NE(svg.find(">0.60<"), std::string::npos);
    EXPECT_NE(svg.find(">1.00<"), std::string::npos);
}

// --format pdf: one vector page of the size asked for per picture, and only
// the formats named; a format it cannot write is a usage error.
TEST_F(PlotHardening, PdfPagesHaveTheSizeAskedForInMm)
{
    const Result r = plot(" --format pdf --size 85x60 --dpi 300");
    ASSERT_EQ(r.status, 0) << r.err;
    std::size_t pdfs = 0;
    for (const auto& entry : fs::directory_iterator(results + "/plots")) {
        ASSERT_EQ(entry.path().extension(), ".pdf") << entry.path();
        const std::string pdf = readFile(entry.path().string());
        EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << entry.path();
        // The end mark must begin within the last 8 bytes, so a file cut short fails. For a file
        // of fewer than 8 bytes the subtraction wraps to a huge position, where find returns npos,
        // and that fails as well.
        EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos) << entry.path();
        const std::size_t box = pdf.find("/MediaBox [");
        ASSERT_NE(box, std::string::npos) << entry.path();
        double left = -1, bottom = -1, width = 0, height = 0;
        ASSERT_EQ(std::sscanf(pdf.c_str() + box, "/MediaBox [%lf %lf %lf %lf]", &left, &bottom, &width, &height), 4);
        EXPECT_EQ(left, 0.0);
        EXPECT_EQ(bottom, 0.0);
        // A MediaBox is in points, 72 to the inch: 85 mm is 240.9 points, and a page rounded to
        // 241 reads back as 85.02 mm. Rounding to whole points shifts a side by at most 0.18 mm,
        // which the tolerance of 0.2 allows. The --dpi given must not change the page.
        EXPECT_NEAR(width / 72 * 25.4, 85, 0.2) << entry.path();
        EXPECT_NEAR(height / 72 * 25.4, 60, 0.2) << entry.path();
        ++pdfs;
    }
    // Without this the loop would pass on an empty folder.
    EXPECT_GE(pdfs, 4u);
    EXPECT_NE(r.out.find("/plots/success_over_games.pdf\n"), std::string::npos) << r.out;

    // Cleared so that the files found next can only come from the second call.
    fs::remove_all(results + "/plots");
    ASSERT_EQ(plot(" --format svg,pdf").status, 0);
    EXPECT_TRUE(fs::exists(results + "/plots/success_over_games.svg"));
    EXPECT_TRUE(fs::exists(results + "/plots/success_over_games.pdf"));
    EXPECT_FALSE(fs::exists(results + "/plots/success_over_games.png"));
    // An unknown name, an empty item at the end, alone or in the middle, and a name in capitals:
    // the whole list is refused, even where part of it is valid.
    for (const char* bad : {"eps", "pdf,", "", "svg,,png", "PDF"}) {
        const Result refused = plot(std::string(" --format ") + quote(bad));
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.err.find("is not a list of formats from svg, png and pdf"), std::string::npos) << refused.err;
    }
}

// Over the games, the bands of eight series would lie on one another: from
// eight on the lines are drawn alone, and the title says so.
TEST_F(SweepHardening, ManySeriesOverTheGamesAreLinesWithoutBands)
{
    // Four noise values times two distances make the eight series at which the bands are dropped.
    writeFile(path("eight.toml"), "games = 100\nmeasure_every = 50\nseeds = 1\n"
                                  "[vary]\nformantNoise = [0.1, 0.15, 0.2, 0.25]\ndistanceImportance = [9, 10]\n");
    ASSERT_EQ(sweep({path("eight.toml"), "-o", path("a"), "--quiet"}).status, 0);
    const auto bands = [](const std::string& svg) {
        // The pattern leaves out the closing quote, so an opacity written with further decimals
        // after 0.23 is counted too.
        std::size_t count = 0;
        for (std::size_t at = svg.find("fill-opacity=\"0.23"); at != std::string::npos;
             at = svg.find("fill-opacity=\"0.23", at + 1))
            ++count;
        return count;
    };
    struct Case {
        std::vector<std::string> options;
        bool banded;
    };
    // Without options each of the eight combinations is a series; --by formantNoise leaves four,
    // below the limit. The banded case also shows that the pattern does find bands, so the zero of
    // the other case means something.
    for (const Case& c : {Case{{}, false}, Case{{"--by", "formantNoise"}, true}}) {
        std::vector<std::string> words = {"plot", path("a")};
        words.insert(words.end(), c.options.begin(), c.options.end());
        const Result r = sweep(words);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* name : {"success_over_games", "vowels_over_games"}) {
            const std::string svg = readFile(path("a/plots/") + name + ".svg");
            EXPECT_EQ(bands(svg) > 0, c.banded) << name << " " << c.options.size();
            EXPECT_EQ(svg.find("bands left out for 8 series") != std::string::npos, !c.banded) << name;
        }
    }
}

// The configurations' labels show whole at every size down to a journal's
// column, where Qt would cut each one to "...".
TEST_F(SweepHardening, ConfigurationLabelsShowAtEverySizeDownToAColumn)
{
    // Three values of each parameter make nine configurations, enough labels to crowd the
    // narrowest picture.
    writeFile(path("many.toml"), "games = 2000\nmeasure_every = 1000\nseeds = 4\n"
                                 "[vary]\nformantNoise = [0.1, 0.15, 0.2]\nstepSizeYoung = [0.1, 0.2, 0.3]\n");
    ASSERT_EQ(sweep({path("many.toml"), "-o", path("a"), "--quiet"}).status, 0);
    for (const char* size : {"254x159", "127x80", "85x60"}) {
        const Result r = sweep({"plot", path("a"), "--x", "formantNoise", "--size", size, "--dpi", "300"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The program may exit with 0 and still warn, so its error output must not mention these
        // pictures either.
        EXPECT_EQ(r.err.find("typology_configurations"), std::string::npos) << size << ": " << r.err;
        std::size_t pictures = 0;
        for (const auto& entry : fs::directory_iterator(path("a/plots")))
            if (entry.path().filename().string().rfind("typology_configurations_", 0) == 0 &&
                entry.path().extension() == ".svg") {
                ++pictures;
                EXPECT_EQ(readFile(entry.path().string()).find("..."), std::string::npos) << size << " " << entry.path();
            }
        // Guards against a loop that found no picture to look into.
        EXPECT_GE(pictures, 3u) << size;
    }
}

TEST_F(SweepHardening, PicturesFitUnevenGridsManySeriesAndAChosenSize)
{
    // The distances are listed as 10, 9 on purpose of the order check below: both the order in the
    // file and the order as texts put 10 first, so only sorting by number puts 9 first.
    writeFile(path("grid.toml"), "games = 100\nmeasure_every = 50\nseeds = 1\n"
                                 "[vary]\nformantNoise = [0, 0.001, 0.1]\ndistanceImportance = [10, 9]\n");
    ASSERT_EQ(sweep({path("grid.toml"), "-o", path("a"), "--quiet"}).status, 0);
    // One parameter is named as in the experiment file, the other by its column in the tables;
    // both spellings have to work.
    const Result r = sweep({"plot", path("a"), "--x", "formantNoise", "--by", "distance_importance", "--dpi", "192",
                            "--size", "127x80"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("system_size_formant_noise.png"), std::string::npos) << r.out;
    // With --x given, no picture is drawn with the other parameter along its axis.
    EXPECT_EQ(r.out.find("system_size_distance_importance"), std::string::npos) << r.out;

    const std::string svg = readFile(path("a/plots/system_size_formant_noise.svg"));
    EXPECT_NE(svg.find("width=\"127mm\""), std::string::npos);
    // Uneven values evenly spaced, labelled as people write them.
    EXPECT_NE(svg.find("evenly spaced"), std::string::npos);
    EXPECT_NE(svg.find(">0.001<"), std::string::npos);
    // Series in the order of their values, not of their texts.
    const std::size_t nine = svg.find("distance 9<"), ten = svg.find("distance 10<");
    ASSERT_NE(nine, std::string::npos);
    ASSERT_NE(ten, std::string::npos);
    EXPECT_LT(nine, ten);
    EXPECT_EQ(svg.find("..."), std::string::npos) << "a text was cut short";

    const std::string png = readFile(path("a/plots/system_size_formant_noise.png"));
    // A PNG has its width at byte 16 and its height at byte 20, after the 8-byte signature and the
    // length and type of the first chunk, so the reads below need 24 bytes.
    ASSERT_GT(png.size(), 24u);
    // PNG numbers are big-endian. The casts keep bytes above 0x7f from being sign-extended: 960 is
    // 0x03c0, and its last byte would otherwise turn negative and spoil the result.
    const auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 960);  // 127 mm at 192 dpi
    // 80 mm at 192 dpi is 604.7 pixels; the fraction is dropped, not rounded up.
    EXPECT_EQ(be32(20), 604);

    // Whether a parameter is varied shows only in the sweep's tables, so this ends with 1, while
    // the malformed size below is a usage error and ends with 2.
    const Result unknown = sweep({"plot", path("a"), "--by", "lambda"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "nolva-plot: 'lambda' is not a varied parameter of this sweep\n");
    const Result badSize = sweep({"plot", path("a"), "--size", "huge"});
    EXPECT_EQ(badSize.status, 2);
}

}  // namespace
