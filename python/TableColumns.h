#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A table as the Python package reads it: the lines, cells and numbers of the
// shared table reader (io/Tsv), held column by column for the DataFrame that
// is made of them. Plain C++, so that it is tried and fuzzed without an
// interpreter; the binding only copies its columns into Python's objects.

struct TableColumns {
    std::vector<std::string> header;
    // Per column, its cells from the second line on: views into the text,
    // which the table owns (on the heap, so that moving the table keeps them).
    std::vector<std::vector<std::string_view>> cells;
    std::unique_ptr<const std::string> text;

    std::size_t rows() const { return cells.empty() ? 0 : cells.front().size(); }
};

// What a column no table describes holds, by its cells other than NA:
// whole numbers, numbers, or text (also when every cell is NA).
enum class CellKind { Whole, Number, Text };

// Reads text (UTF-8, lines ended by LF or CRLF, a header of distinct names)
// as a table. False with error ("NAME: line N: why") otherwise.
bool readTableColumns(std::string text, const std::string& name, TableColumns& table, std::string& error);
CellKind guessKind(const std::vector<std::string_view>& cells);

// A column as numbers (NA as NaN) or as whole numbers with NA marked
// missing (its value 0), into room for table.rows() values. False with error
// naming the line and the cell that is not one.
bool numberColumn(const TableColumns& table, std::size_t column, const std::string& name, double* values,
                  std::string& error);
bool wholeColumn(const TableColumns& table, std::size_t column, const std::string& name, long long* values,
                 bool* missing, std::string& error);
