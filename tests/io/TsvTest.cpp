// The shared table reader and writer: cells split at every tab, rows held to
// the header's width, numbers read and written exactly, and files that are
// not tables refused instead of read for ever.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "io/TextFile.h"
#include "io/Tsv.h"
#include "tests/support/TempDirTest.h"

namespace {

using Cells = std::vector<std::string>;

// The number of cells is the number of tabs plus one, so an empty line gives one empty cell rather
// than none, and a lone tab gives two. Spaces, quotes and $(x) have no meaning to the splitter and
// come back as they were.
TEST(Tsv, SplitsAtEveryTab)
{
    const struct {
        std::string line;
        Cells cells;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\tb", {"a", "b"}},
        {"a\t\tb", {"a", "", "b"}},
        {"\t", {"", ""}},
        {"a b\t'c'\t$(x)", {"a b", "'c'", "$(x)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitTsvLine(c.line), c.cells) << c.line;
}

TEST(Tsv, EscapedTextStaysInItsCell)
{
    // Holds the characters that could break a row apart (tab, newline, carriage return) and the
    // backslash that the escapes begin with.
    const std::string hostile = "a\tb\nc\r\\d";
    const std::string escaped = tsvEscape(hostile);
    // The backslash must be doubled too: otherwise a cell holding a real tab and one holding a
    // backslash followed by a t would be written alike.
    EXPECT_EQ(escaped, "a\\tb\\nc\\r\\\\d");
    std::string line = tsvLine({escaped, "x"});
    ASSERT_EQ(line.back(), '\n');
    // Only the row's own newline is taken off, so one found after this would have come from inside
    // a cell.
    line.pop_back();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(splitTsvLine(line), (Cells{escaped, "x"}));
    EXPECT_EQ(tsvLine({"a", "b", "c"}), "a\tb\tc\n");
}

TEST(Tsv, NumbersAreShortestAndReadBackExactly)
{
    // The sum 0.1 + 0.2 needs all 17 digits, because "0.3" reads back as a neighbouring double.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.071, "0.071"}, {0.1 + 0.2, "0.30000000000000004"}, {1e-7, "1e-07"}, {20000, "20000"},
        {-2.5, "-2.5"},   {std::nan(""), "NA"},                 {INFINITY, "Inf"}, {-INFINITY, "-Inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tsvNumber(c.value), c.text);
        double back = 0.0;
        ASSERT_TRUE(readTsvNumber(c.text, back)) << c.text;
        // NaN is unequal to itself, so reading it back needs a check of its own.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_EQ(back, c.value) << c.text;
    }
    // The reader is stricter than strtod, which would skip the leading space, take 0x10 as
    // hexadecimal and stop quietly before the x of 1.5x.
    for (const char* bad : {"", "x", "1,5", "1.5x", " 1", "0x10", "--1", "+-1", "+", "1_0"}) {
        double value = 0.0;
        EXPECT_FALSE(readTsvNumber(bad, value)) << bad;
    }
}

TEST(Tsv, WholeNumbersAreDigitsThatFitInSixtyFourBits)
{
    // The smallest value is written as a subtraction because 9223372036854775808 alone does not
    // fit in a long long, and the minus sign is applied only after the literal is read.
    const struct {
        const char* text;
        long long value;
    } cases[] = {
        {"0", 0}, {"-0", 0}, {"+7", 7}, {"007", 7}, {"-12", -12},
        {"9223372036854775807", 9223372036854775807LL}, {"-9223372036854775808", -9223372036854775807LL - 1},
    };
    for (const auto& c : cases) {
        // No case expects -1, so a reader that returned true without storing anything would be
        // noticed.
        long long value = -1;
        ASSERT_TRUE(readTsvWhole(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // NA and Inf are values for readTsvNumber but not here. The two long numbers each lie one
    // beyond the range.
    for (const char* bad : {"", "NA", "1.0", "1e3", " 1", "1 ", "1_0", "+-1", "--1", "+", "-", "0x10",
                            "9223372036854775808", "-9223372036854775809", "Inf"}) {
        // A refused text must leave the caller's value as it was.
        long long value = 5;
        EXPECT_FALSE(readTsvWhole(bad, value)) << bad;
        EXPECT_EQ(value, 5) << bad;
    }
}

TEST(Tsv, RowsOfAnotherWidthThanTheHeaderAreReported)
{
    TsvTable table;
    std::string error;
    // Only the middle line ends in CRLF. Its last cell must still be "2", without the CR.
    ASSERT_TRUE(parseTsv("a\tb\n1\t2\r\n3\tNA\n", "t.tsv", table, error)) << error;
    EXPECT_EQ(table.header, (Cells{"a", "b"}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0], (Cells{"1", "2"}));
    EXPECT_EQ(table.column("b"), 1);
    EXPECT_EQ(table.column("c"), -1);
    // A header written with CRLF names its last column without the CR.
    ASSERT_TRUE(parseTsv("a\tb\r\n1\t2\r\n", "t.tsv", table, error)) << error;
    EXPECT_EQ(table.header, (Cells{"a", "b"}));

    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"a\tb\n1\t2\n3\n", "t.tsv:3: 1 cell where the header has 2"},
        {"a\tb\n1\t2\t3\n", "t.tsv:2: 3 cells where the header has 2"},
        {"", "t.tsv: empty (no header row)"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parseTsv(c.text, "t.tsv", table, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

class TsvFile : public TempDirTest {};

TEST_F(TsvFile, ReaderGoesRowByRowAndStopsAtABadRow)
{
    writeFile(path("t.tsv"), "games\tsuccess\n100\t0.5\n200\t0.75\n300\n");
    TsvReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path("t.tsv"), error)) << error;
    EXPECT_EQ(reader.column("success"), 1);
    // The views do not own their characters, so each row is checked before the next one is asked
    // for.
    std::vector<std::string_view> cells;
    ASSERT_TRUE(reader.next(cells, error));
    EXPECT_EQ(cells[1], "0.5");
    ASSERT_TRUE(reader.next(cells, error));
    EXPECT_EQ(cells[0], "200");
    EXPECT_FALSE(reader.next(cells, error));
    EXPECT_EQ(error, path("t.tsv") + ":4: 1 cell where the header has 2");

    // A last line without its newline is a row like the others.
    writeFile(path("u.tsv"), "a\n1");
    TsvReader last;
    ASSERT_TRUE(last.open(path("u.tsv"), error));
    ASSERT_TRUE(last.next(cells, error));
    EXPECT_EQ(cells[0], "1");
    EXPECT_FALSE(last.next(cells, error));
    // False with an empty error means the end of the file, false with a message a bad row. The
    // string held the first reader's message before, so this also shows that it was cleared.
    EXPECT_EQ(error, "");
}

TEST_F(TsvFile, OnlyRegularFilesOfABoundedSizeAreRead)
{
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    writeFile(path("big"), std::string(100, 'x'));
    // The last path is built with its length, 3, because a string made from the bare literal would
    // end at the NUL.
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {path("fifo"), path("fifo") + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {"/dev/null", "/dev/null: not a regular file"},
        {dir, dir + ": Is a directory"},
        {path("missing"), path("missing") + ": No such file or directory"},
        {path("big"), path("big") + ": too large (100 bytes; at most 99)"},
        {std::string("a\0b", 3), "a\\0b: a file name cannot contain a NUL byte"},
    };
    for (const auto& c : cases) {
        std::string text, error;
        EXPECT_FALSE(readRegularFile(c.path, text, error, 99)) << c.path;
        EXPECT_EQ(error, c.error);
        TsvReader reader;
        // The limit of 99 bytes is passed to readRegularFile only; open is given none, so the big
        // file's error does not apply to it.
        if (c.path != path("big")) {
            EXPECT_FALSE(reader.open(c.path, error)) << c.path;
            EXPECT_EQ(error, c.error);
        }
    }
    // A line far longer than any table's (a binary file) is refused.
    writeFile(path("long"), std::string(TsvReader::mostLineBytes + 10, 'x'));
    TsvReader reader;
    std::string error;
    EXPECT_FALSE(reader.open(path("long"), error));
    EXPECT_NE(error.find(":1: line longer than"), std::string::npos) << error;
}

}  // namespace
