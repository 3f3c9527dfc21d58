/*
 * Reads and writes tab-separated tables whose first line is a header. There are two ways in:
 * readTsvFile loads the whole text for parseTsv to turn into a TsvTable, while TsvReader walks a
 * file line by line through one reused buffer. Both split with splitTsvLine and refuse a row whose
 * cell count differs from the header's. A TsvReader must be opened before next is called, since
 * open consumes the header line that sets the expected width.
 */
#include "io/Tsv.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "io/FileReplacement.h"
#include "io/TextFile.h"

namespace {

// Drops a single trailing '\r', so files with CRLF line ends read like those with LF; a '\r'
// elsewhere in the line stays in its cell.
std::string_view withoutCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

std::string widthError(const std::string& name, long long line, std::size_t cells, std::size_t columns)
{
    return printablePath(name) + ":" + std::to_string(line) + ": " + std::to_string(cells) +
           (cells == 1 ? " cell" : " cells") + " where the header has " + std::to_string(columns);
}

}  // namespace

// The views point into line's characters and last only as long as those do. There is always one
// cell more than there are tabs: an empty line gives one empty cell, and "a\t\tb" gives "a", ""
// and "b".
void splitTsvLine(std::string_view line, std::vector<std::string_view>& cells)
{
    cells.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            cells.push_back(line.substr(start));
            return;
        }
        cells.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

std::vector<std::string> splitTsvLine(std::string_view line)
{
    std::vector<std::string_view> views;
    splitTsvLine(line, views);
    return {views.begin(), views.end()};
}

// The backslash is escaped too, so that a literal backslash followed by t stays distinct from a
// tab. Splitting a line leaves these escapes as they stand.
std::string tsvEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

// Cells are joined as given, so one that may hold a tab or line break has to go through tsvEscape
// first, or it would change the shape of the table.
std::string tsvLine(const std::vector<std::string>& cells)
{
    std::string out;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k)
            out += '\t';
        out += cells[k];
    }
    out += '\n';
    return out;
}

std::string tsvNumber(double value)
{
    if (std::isnan(value))
        return std::string(tsvMissing);
    if (std::isinf(value))
        return value > 0 ? "Inf" : "-Inf";
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // double, so 0.1 is "0.1"; that takes at most 24 characters, well within the buffer.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

bool readTsvNumber(std::string_view cell, double& value)
{
    if (cell == tsvMissing) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (cell == "Inf" || cell == "-Inf") {
        value = cell[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    const char* begin = cell.data();
    const char* end = begin + cell.size();
    // from_chars takes a '-' but not a '+'; one sign only.
    if (begin != end && *begin == '+' && ++begin != end && *begin == '-')
        return false;
    // By now begin has moved past a leading '+', so "+5" is read as "5". The cell must be used up
    // to its end: "1x" returns false, though value has then already become 1.
    const auto r = std::from_chars(begin, end, value);
    return r.ec == std::errc() && r.ptr == end && begin != end;
}

bool readTsvWhole(std::string_view cell, long long& value)
{
    const char* begin = cell.data();
    const char* end = begin + cell.size();
    if (begin != end && *begin == '+' && ++begin != end && *begin == '-')
        return false;
    // Read into a local first, so value changes only when the whole cell is a number that fits;
    // "1.5" and an overflowing number both leave it alone.
    long long read = 0;
    const auto r = std::from_chars(begin, end, read);
    if (r.ec != std::errc() || r.ptr != end || begin == end)
        return false;
    value = read;
    return true;
}

int TsvTable::column(std::string_view name) const
{
    // With duplicate column names the first one wins.
    const auto found = std::find(header.begin(), header.end(), name);
    return found == header.end() ? -1 : static_cast<int>(found - header.begin());
}

bool nextTsvLine(std::string_view text, std::size_t& at, std::string_view& line)
{
    if (at >= text.size())
        return false;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
        end = text.size();
    line = withoutCarriageReturn(text.substr(at, end - at));
    // Steps over the '\n', or to one past the end when the last line has none. Either way the next
    // call returns false, so "a\nb\n" and "a\nb" both give two lines, and a final line break adds
    // no empty row.
    at = end + 1;
    return true;
}

bool parseTsv(std::string_view text, const std::string& name, TsvTable& table, std::string& error)
{
    TsvTable read;
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    long long line = 0;
    std::string_view lineText;
    while (nextTsvLine(text, start, lineText)) {
        ++line;
        splitTsvLine(lineText, cells);
        if (line == 1) {
            read.header.assign(cells.begin(), cells.end());
            continue;
        }
        // A blank line counts as one empty cell, so it is an error in a table of several columns
        // but a valid row in a table of one.
        if (cells.size() != read.header.size()) {
            error = widthError(name, line, cells.size(), read.header.size());
            return false;
        }
        read.rows.emplace_back(cells.begin(), cells.end());
    }
    if (line == 0) {
        error = printablePath(name) + ": empty (no header row)";
        return false;
    }
    // Assigned only here, so a failed parse leaves the caller's table as it was.
    table = std::move(read);
    return true;
}

bool readTsvFile(const std::string& path, TsvTable& table, std::string& error, std::size_t mostBytes)
{
    std::string text;
    return readRegularFile(path, text, error, mostBytes) && parseTsv(text, path, table, error);
}

TsvReader::~TsvReader()
{
    if (file)
        std::fclose(file);
    // getline allocates the buffer with malloc, so it must be released with free, which also
    // accepts the null of a reader that never read.
    std::free(buffer);
}

bool TsvReader::open(const std::string& p, std::string& error)
{
    path = p;
    file = openRegularFile(path, error);
    if (!file)
        return false;
    std::string_view text;
    if (!readLine(text, error)) {
        if (error.empty())
            error = printablePath(path) + ": empty (no header row)";
        return false;
    }
    std::vector<std::string_view> cells;
    splitTsvLine(text, cells);
    names.assign(cells.begin(), cells.end());
    return true;
}

int TsvReader::column(std::string_view name) const
{
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// Returns false both at the end of the file and on failure; error tells them apart, as it stays
// empty at the end. text points into the shared buffer, so the next call invalidates it.
bool TsvReader::readLine(std::string_view& text, std::string& error)
{
    error.clear();
    // Cleared so that an old errno cannot be reported for this read; if the stream fails without
    // setting one, EIO stands in.
    errno = 0;
    const ssize_t n = ::getline(&buffer, &capacity, file);
    if (n < 0) {
        if (std::ferror(file))
            error = pathError(path, errno ? errno : EIO);
        return false;
    }
    ++line;
    if (static_cast<std::size_t>(n) > mostLineBytes) {
        error = printablePath(path) + ":" + std::to_string(line) + ": line longer than " +
                std::to_string(mostLineBytes) + " bytes (not a table?)";
        return false;
    }
    text = std::string_view(buffer, static_cast<std::size_t>(n));
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    text = withoutCarriageReturn(text);
    return true;
}

// The cells are views into the reader's buffer and hold only until the next call; copy what must
// outlive it. A false return with an empty error from an open reader means the rows have run out.
bool TsvReader::next(std::vector<std::string_view>& cells, std::string& error)
{
    std::string_view text;
    if (!file || !readLine(text, error))
        return false;
    splitTsvLine(text, cells);
    if (cells.size() != names.size()) {
        error = widthError(path, line, cells.size(), names.size());
        return false;
    }
    return true;
}
