// Fuzz target for the table readers: no input may crash, leak or hang them.
// The two readers (the whole table and row by row from a file) agree on
// every input, every row of a table they accept is as wide as its header,
// a cell read as a number is written back as that same number, and a column
// is placed and labelled as the plot program does it. The Python package's
// reader, column by column, accepts no table the shared reader refuses and
// sees the same cells, and a column it calls whole or numbers reads as such.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "io/Tsv.h"
#include "plot/VariedValues.h"
#include "python/TableColumns.h"
#include "tests/fuzz/Scratch.h"

namespace {

std::string scratchPath;

// The table as the row-by-row reader gives it, or false with its error.
bool readRows(TsvTable& table, std::string& error)
{
    TsvReader reader;
    if (!reader.open(scratchPath, error))
        return false;
    table.header = reader.header();
    std::vector<std::string_view> cells;
    while (reader.next(cells, error))
        table.rows.emplace_back(cells.begin(), cells.end());
    return error.empty();
}

void checkNumbers(const std::vector<std::string>& cells)
{
    for (const std::string& cell : cells) {
        double value = 0.0;
        if (!readTsvNumber(cell, value))
            continue;
        double again = 0.0;
        if (!readTsvNumber(tsvNumber(value), again) || !(again == value || (std::isnan(again) && std::isnan(value))))
            std::abort();
    }
}

// A column as the plot program reads a varied parameter from runs.tsv: every
// cell has a place, a place its label, and no two texts the same label.
void checkColumn(const TsvTable& table, std::size_t k)
{
    std::vector<std::string> cells;
    for (const auto& row : table.rows)
        cells.push_back(row[k]);
    const VariedValues column(table.header[k], cells);
    for (const std::string& cell : cells) {
        double at = 0.0;
        if (!column.place(cell, at))
            std::abort();
        column.label(at);
        column.labelOf(cell);
    }
    // Labels tell the texts apart.
    if (column.isText()) {
        const std::set<std::string> texts(cells.begin(), cells.end());
        const std::vector<std::string> labels = distinctLabels({texts.begin(), texts.end()});
        if (std::set<std::string>(labels.begin(), labels.end()).size() != texts.size())
            std::abort();
    }
}

void checkColumns(std::string_view text, bool parsed, const TsvTable& whole)
{
    TableColumns table;
    std::string error;
    if (!readTableColumns(std::string(text), "fuzz.tsv", table, error))
        return;
    if (!parsed || table.header != whole.header || table.rows() != whole.rows.size())
        std::abort();
    std::vector<double> numbers(table.rows());
    std::vector<long long> wholes(table.rows());
    std::unique_ptr<bool[]> missing(new bool[table.rows() + 1]);
    for (std::size_t k = 0; k < table.header.size(); ++k) {
        for (std::size_t r = 0; r < table.rows(); ++r)
            if (table.cells[k][r] != whole.rows[r][k])
                std::abort();
        const CellKind kind = guessKind(table.cells[k]);
        const bool asNumbers = numberColumn(table, k, "fuzz.tsv", numbers.data(), error);
        const bool asWholes = wholeColumn(table, k, "fuzz.tsv", wholes.data(), missing.get(), error);
        if ((kind == CellKind::Whole && !(asWholes && asNumbers)) || (kind == CellKind::Number && !asNumbers))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    scratchPath = fuzzScratchPath(".tsv");
    std::atexit([] { std::remove(scratchPath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TsvTable whole;
    std::string error;
    const bool parsed = parseTsv(text, "fuzz.tsv", whole, error);
    if (parsed != error.empty())
        std::abort();

    writeFuzzScratch(scratchPath, std::string(text));
    TsvTable rows;
    std::string rowError;
    const bool read = readRows(rows, rowError);
    if (read != parsed || (read && (rows.header != whole.header || rows.rows != whole.rows)))
        std::abort();
    checkColumns(text, parsed, whole);
    if (!parsed)
        return 0;

    for (const auto& row : whole.rows)
        if (row.size() != whole.header.size())
            std::abort();
    for (const auto& row : whole.rows)
        checkNumbers(row);
    for (std::size_t k = 0; k < whole.header.size() && k < 4; ++k)
        checkColumn(whole, k);
    return 0;
}
