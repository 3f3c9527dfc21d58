/*
 * Turns the text of a table into columns of cell views, then converts single columns to numbers on
 * request. Reading checks the text as a whole, then the header, then each row's width, and stops
 * at the first error. The cells stay unparsed text until guessKind or one of the column converters
 * looks at them, so a bad number surfaces only there, with its line worked out from the row index.
 */
#include "python/TableColumns.h"

#include <set>

#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "io/Tsv.h"

namespace {

std::string lineError(const std::string& name, long long line, const std::string& why)
{
    return printablePath(name) + ": line " + std::to_string(line) + ": " + why;
}

// The line of the first byte that is not UTF-8 (the text holds one).
long long lineOfBadText(std::string_view text)
{
    // Checking line by line is enough: a line feed is never part of a multi-byte UTF-8 character,
    // so cutting there splits no valid one.
    std::size_t at = 0;
    std::string_view line;
    long long number = 0;
    while (nextTsvLine(text, at, line)) {
        ++number;
        if (!isUtf8(line))
            return number;
    }
    return number;
}

// Returns false in every case, so that a converter can set the error and fail in one statement.
bool cellError(const TableColumns& table, std::size_t row, const std::string& name, std::size_t column,
               std::string_view cell, const char* what, std::string& error)
{
    error = lineError(name, static_cast<long long>(row) + 2,
                      "column " + table.header[column] + ": '" + printableText(cell, 40) + "' is not " + what);
    return false;
}

}  // namespace

bool readTableColumns(std::string text, const std::string& name, TableColumns& table, std::string& error)
{
    if (text.empty()) {
        error = printablePath(name) + ": empty (a table starts with a header row)";
        return false;
    }
    if (!isUtf8(text)) {
        error = lineError(name, lineOfBadText(text), "not a table of text (bytes that are not UTF-8)");
        return false;
    }
    TableColumns read;
    // The text moves to the heap before any view is taken; views into the parameter itself could
    // dangle after the move.
    read.text = std::make_unique<const std::string>(std::move(text));
    const std::string_view all = *read.text;
    std::size_t at = 0;
    std::string_view line;
    nextTsvLine(all, at, line);
    std::vector<std::string_view> cells;
    splitTsvLine(line, cells);
    const std::set<std::string_view> distinct(cells.begin(), cells.end());
    // Names a, b, a give three cells but two distinct ones, and are refused; so is an empty name.
    if (distinct.size() != cells.size() || distinct.count(std::string_view()) != 0) {
        error = lineError(name, 1, "not a header row");
        return false;
    }
    read.header.assign(cells.begin(), cells.end());
    read.cells.resize(cells.size());
    for (long long number = 2; nextTsvLine(all, at, line); ++number) {
        splitTsvLine(line, cells);
        if (cells.size() != read.header.size()) {
            error = lineError(name, number,
                              std::to_string(cells.size()) + (cells.size() == 1 ? " field" : " fields") +
                                  " where the header has " +
                                  std::to_string(read.header.size()));
            return false;
        }
        for (std::size_t k = 0; k < cells.size(); ++k)
            read.cells[k].push_back(cells[k]);
    }
    // The caller's table is replaced only here, so a failed read leaves it as it was.
    table = std::move(read);
    return true;
}

CellKind guessKind(const std::vector<std::string_view>& cells)
{
    bool present = false, whole = true;
    for (const std::string_view cell : cells) {
        if (cell == tsvMissing)
            continue;
        present = true;
        long long integer = 0;
        double number = 0.0;
        // Once one cell is not whole, later cells are tried only as numbers: 1, 2.5, 3 makes a
        // Number column.
        if (whole && readTsvWhole(cell, integer))
            continue;
        whole = false;
        if (!readTsvNumber(cell, number))
            return CellKind::Text;
    }
    if (!present)
        return CellKind::Text;
    return whole ? CellKind::Whole : CellKind::Number;
}

bool numberColumn(const TableColumns& table, std::size_t column, const std::string& name, double* values,
                  std::string& error)
{
    const std::vector<std::string_view>& cells = table.cells[column];
    for (std::size_t row = 0; row < cells.size(); ++row)
        if (!readTsvNumber(cells[row], values[row]))
            return cellError(table, row, name, column, cells[row], "a number", error);
    return true;
}

bool wholeColumn(const TableColumns& table, std::size_t column, const std::string& name, long long* values,
                 bool* missing, std::string& error)
{
    const std::vector<std::string_view>& cells = table.cells[column];
    for (std::size_t row = 0; row < cells.size(); ++row) {
        missing[row] = cells[row] == tsvMissing;
        values[row] = 0;
        if (missing[row] || readTsvWhole(cells[row], values[row]))
            continue;
        // Tells a value out of range from one of the wrong form: 99999999999999999999 has digits
        // only but exceeds 64 bits, while 1.5 has a point.
        const bool digits = cells[row].find_first_not_of("+-0123456789") == std::string_view::npos;
        return cellError(table, row, name, column, cells[row], digits ? "a whole number of 64 bits" : "a whole number",
                         error);
    }
    return true;
}
