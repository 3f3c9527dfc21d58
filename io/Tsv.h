#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Tab-separated tables, the one reader and writer the runner, the sweep, the
// plot program and the tests share. A table is a header row of snake_case
// names and one row per line, cells separated by single tabs, '.' decimals
// whatever the locale, NA for an undefined value. R's read.delim and pandas'
// read_csv(sep='\t') read them unchanged.

inline constexpr std::string_view tsvMissing = "NA";

// The cells of one line (without its newline), as views into line.
void splitTsvLine(std::string_view line, std::vector<std::string_view>& cells);
std::vector<std::string> splitTsvLine(std::string_view line);

// Text made safe for one cell: a tab, newline, carriage return or backslash
// becomes \t, \n, \r or \\, so a cell can never split a row.
std::string tsvEscape(std::string_view text);
// The cells joined by tabs, with a newline at the end.
std::string tsvLine(const std::vector<std::string>& cells);

// A number in the shortest text that reads back to the same double (0.071,
// never 0.07100000000000001); NA for not-a-number, Inf and -Inf.
std::string tsvNumber(double value);
// A cell read as a number: NA gives NaN; false when the cell is no number.
bool readTsvNumber(std::string_view cell, double& value);
// A cell read as a whole number: an optional sign and decimal digits that fit
// in 64 bits; false otherwise (NA included).
bool readTsvWhole(std::string_view cell, long long& value);

// A table read whole (small tables: a run list, one run's categories).
struct TsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The index of a column, or -1.
    int column(std::string_view name) const;
};

// The line of text that starts at `at`, without its newline nor a carriage
// return before it (a table written on Windows reads as the same table), and
// `at` moved to the next line; false when no line is left.
bool nextTsvLine(std::string_view text, std::size_t& at, std::string_view& line);

// Reads text as a table: false with error ("NAME:LINE: why") when there is no
// header or a row is wider or narrower than the header.
bool parseTsv(std::string_view text, const std::string& name, TsvTable& table, std::string& error);

// The largest table read whole: far beyond any sweep's, and still a size a
// machine holds in memory.
inline constexpr std::size_t largestTsvBytes = std::size_t(1) << 30;
// The same from a regular file of at most mostBytes.
bool readTsvFile(const std::string& path, TsvTable& table, std::string& error,
                 std::size_t mostBytes = largestTsvBytes);

// A large table row by row, in constant memory; every row is checked against
// the header's width.
class TsvReader {
public:
    TsvReader() = default;
    TsvReader(const TsvReader&) = delete;
    TsvReader& operator=(const TsvReader&) = delete;
    ~TsvReader();

    // Opens a regular file and reads its header.
    bool open(const std::string& path, std::string& error);
    const std::vector<std::string>& header() const { return names; }
    int column(std::string_view name) const;
    // The next row's cells (views valid until the next call). False at the
    // end with error empty, or with error set for a bad row.
    bool next(std::vector<std::string_view>& cells, std::string& error);
    // The line number of the row last read, from 1 for the header.
    long long lineNumber() const { return line; }

    // A line longer than this is refused (a binary file has no newlines).
    static constexpr std::size_t mostLineBytes = std::size_t(1) << 20;

private:
    bool readLine(std::string_view& text, std::string& error);

    std::FILE* file = nullptr;
    std::string path;
    std::vector<std::string> names;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    long long line = 0;
};
