/*
 * Reads a sweep's tables and one run's files into the structures the pictures are drawn from.
 * readFinal() and readTrace() look up their columns once, then take the table row by row: the
 * cells are checked, seriesOf() finds the row's series, and the figures are added to the point for
 * its x value. data.columns and data.varied must be filled beforehand, in the same order, since an
 * index into one is used for the other. Input that fails a check ends the program through fatal(),
 * so a reader that returns has read its whole input.
 */
#include "plot/SweepTables.h"

#include <cstdio>
#include <cstdlib>

#include "cli/Experiment.h"
#include "document/ParameterTable.h"
#include "document/VowelFile.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "io/Tsv.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"

namespace {

// What the tables may hold; anything beyond is not a sweep's result and is
// refused before a picture is drawn, instead of growing an axis or the
// memory without bound.
constexpr std::size_t longestColumnName = 64;
constexpr double largestSystemSize = 10000;
constexpr double largestVowelsPerAgent = 100000;
constexpr double mostGames = 1e13;
constexpr double largestParameterValue = 1e12;
constexpr std::size_t mostCategories = 100000;

}  // namespace

// std::exit() does not unwind the callers, so destructors of their local objects do not run.
// Nothing that needs cleaning up may be held when this is called.
[[noreturn]] void fatal(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    std::exit(1);
}

// plotSystemSize() puts such a name into a file name, so a slash, a dot or a blank must not pass.
bool plainColumnName(const std::string& name)
{
    return !name.empty() && name.size() <= longestColumnName &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

namespace {

// A cell as a number in [lowest, highest]; NA allowed when missingOk.
double checkedNumber(const std::string& where, long long line, const std::string& column, std::string_view cell,
                     double lowest, double highest, bool missingOk, const std::string& what)
{
    double value = 0.0;
    const bool number = readTsvNumber(cell, value);
    // NA comes back as NaN, and callers that pass missingOk must test for it before adding the
    // value. Without missingOk a NaN fails the isfinite() test below and is refused.
    if (number && std::isnan(value) && missingOk)
        return value;
    if (!number || !std::isfinite(value) || value < lowest || value > highest)
        fatal(printablePath(where) + ":" + std::to_string(line) + ": " + column + ": '" + printableText(cell, 40) +
              "' is not " + what + " (" + tsvNumber(lowest) + " to " + tsvNumber(highest) + ")");
    return value;
}

}  // namespace

bool isParameterColumn(const std::string& column)
{
    for (const ParameterInfo& p : parameterTable())
        if (snakeCase(p.name) == column)
            return true;
    return false;
}

// Tries the parameter table first, without the label's closing colon, then the start file's
// column, and at last shows the column's name as it is.
QString parameterLabel(const std::string& column)
{
    for (const ParameterInfo& p : parameterTable())
        if (snakeCase(p.name) == column) {
            QString label = QString::fromUtf8(p.label);
            if (label.endsWith(':'))
                label.chop(1);
            return label;
        }
    if (column == "start")
        return "Start file";
    return QString::fromStdString(column);
}

namespace {

// The series of a row: the values of every varied column but `except` (or
// only of the chosen `by` column), as places for the order and as
// "Label value, Label value" for the legend. The cells were checked.
template <typename T>
SweepData::Series<T>& seriesOf(std::map<SweepData::Key, SweepData::Series<T>>& series,
                               const std::vector<std::string_view>& cells, const std::vector<int>& at,
                               const std::vector<VariedValues>& varied, std::size_t except, const std::string& by)
{
    // Rows with the same key share a series, which is how the seeds of one setting come together.
    // With columns A and B and except at A, a row with B = 0.1 gets the key {0.1}. When except is
    // the number of columns, no column is left out. An empty key is valid: one series with an
    // empty label, which the plots name as the mean over seeds.
    SweepData::Key key;
    for (std::size_t k = 0; k < varied.size(); ++k)
        if (k != except && (by.empty() || varied[k].name() == by)) {
            double value = 0.0;
            varied[k].place(cells[static_cast<std::size_t>(at[k])], value);
            key.push_back(value);
        }
    const auto found = series.find(key);
    if (found != series.end())
        return found->second;
    std::string label;
    // Counts along key, which has no entry for a column left out, so it can fall behind k.
    std::size_t v = 0;
    for (std::size_t k = 0; k < varied.size(); ++k)
        if (k != except && (by.empty() || varied[k].name() == by)) {
            if (!label.empty())
                label += ", ";
            label += parameterLabel(varied[k].name()).toStdString() + " " + varied[k].label(key[v++]);
        }
    // A map's entries stay where they are when others are added, so the reference stays good while
    // further series are made.
    SweepData::Series<T>& made = series[key];
    made.label = label;
    return made;
}

// A varied column's cell as its place: a number in range, or a text the
// run list names.
double checkedPlace(const std::string& where, long long line, const VariedValues& column, std::string_view cell)
{
    if (!column.isText())
        return checkedNumber(where, line, column.name(), cell, -largestParameterValue, largestParameterValue, false,
                             "a parameter's value");
    double at = 0.0;
    if (!column.place(cell, at))
        fatal(printablePath(where) + ":" + std::to_string(line) + ": " + column.name() + ": '" +
              printableText(cell, 80) + "' is not a value of any run in runs.tsv");
    return at;
}

std::vector<int> requireColumns(const TsvReader& table, const std::string& path,
                                const std::vector<std::string>& names)
{
    // Every column of the table is checked, not only those asked for.
    for (const std::string& name : table.header())
        if (!plainColumnName(name))
            fatal(printablePath(path) + ": column '" + printableText(name, 40) +
                  "' is not a column of a sweep's table (at most 64 lower-case letters, digits and _)");
    // The result follows the order of names, not that of the table; the readers below index it by
    // that order.
    std::vector<int> at;
    for (const std::string& name : names) {
        const int k = table.column(name);
        if (k < 0)
            fatal(printablePath(path) + ": no column '" + name + "'");
        at.push_back(k);
    }
    return at;
}

}  // namespace

void readFinal(const std::string& path, SweepData& data)
{
    TsvReader table;
    std::string error;
    if (!table.open(path, error))
        fatal(error);
    // The varied columns come first, so at[p] is column p. With two of them, at[2] is the system
    // size and at[3] the run's id.
    std::vector<std::string> names = data.columns;
    names.push_back("system_size");
    names.push_back("run_id");
    const std::vector<int> at = requireColumns(table, path, names);
    const std::size_t sizeAt = data.columns.size();
    data.bySize.assign(data.columns.size(), {});
    std::vector<std::string_view> cells;
    while (table.next(cells, error)) {
        const long long line = table.lineNumber();
        // Only the first row's id is kept, copied because the cells are views.
        if (data.firstRun.empty())
            data.firstRun = std::string(cells[static_cast<std::size_t>(at[sizeAt + 1])]);
        const double size = checkedNumber(path, line, "system_size", cells[static_cast<std::size_t>(at[sizeAt])], 0,
                                          largestSystemSize, true, "a count of categories");
        ++data.finalRows;
        // Each row is entered once for every varied column, with that column as x and the others
        // choosing the series.
        for (std::size_t p = 0; p < data.columns.size(); ++p) {
            const double x = checkedPlace(path, line, data.varied[p], cells[static_cast<std::size_t>(at[p])]);
            // The point is made before the size is tested, so a value with only NA sizes still
            // gets its place on the axis.
            SweepData::Point& point = seriesOf(data.bySize[p], cells, at, data.varied, p, data.by).points[x];
            if (std::isnan(size))
                continue;
            point.size.add(size);
            // The check above limits size to 10000, so the conversion cannot overflow; a fraction
            // would be cut off.
            ++point.runsAt[static_cast<long long>(size)];
        }
        if (data.columns.empty()) {
            // Nothing varied: one point, the seeds' spread.
            if (data.bySize.empty())
                data.bySize.resize(1);
        }
    }
    // next() returns false at the table's end and on a failure alike; only error tells them apart.
    if (!error.empty())
        fatal(error);
}

void readTrace(const std::string& path, SweepData& data)
{
    TsvReader table;
    std::string error;
    if (!table.open(path, error))
        fatal(error);
    // The share of the games between rows; results an earlier release wrote
    // have only the running average, and the picture says which it drew.
    data.windowedSuccess = table.column("success_share") >= 0;
    const char* successColumn = data.windowedSuccess ? "success_share" : "average_success";
    std::vector<std::string> names = data.columns;
    for (const char* name : {"games", successColumn, "vowels_mean"})
        names.push_back(name);
    const std::vector<int> at = requireColumns(table, path, names);
    // The place of games in at, with the two measures after it. Given to seriesOf() as except it
    // matches no column, so all varied columns tell the series apart.
    const std::size_t n = data.columns.size();
    std::vector<std::string_view> cells;
    while (table.next(cells, error)) {
        const long long line = table.lineNumber();
        // Called for the check alone: seriesOf() does not look at whether a cell could be placed.
        for (std::size_t p = 0; p < n; ++p)
            checkedPlace(path, line, data.varied[p], cells[static_cast<std::size_t>(at[p])]);
        const double games = checkedNumber(path, line, "games", cells[static_cast<std::size_t>(at[n])], 0, mostGames,
                                           false, "a number of games");
        const double success = checkedNumber(path, line, successColumn, cells[static_cast<std::size_t>(at[n + 1])],
                                             0, 1, true, "a success ratio");
        const double vowels = checkedNumber(path, line, "vowels_mean", cells[static_cast<std::size_t>(at[n + 2])], 0,
                                            largestVowelsPerAgent, true, "a number of vowels per agent");
        // Rows of different seeds at the same number of games meet in one step, which gives the
        // mean and its spread. The two measures are added separately, so NA in one does not lose
        // the other.
        SweepData::Step& step = seriesOf(data.overGames, cells, at, data.varied, n, data.by).points[games];
        if (!std::isnan(success))
            step.success.add(success);
        if (!std::isnan(vowels))
            step.vowels.add(vowels);
    }
    if (!error.empty())
        fatal(error);
}

void readRun(const SweepDirectory& sweep, const RunEntry& run, RunPicture& picture)
{
    // Only the address is kept, so the run's entry must outlive the picture; plotVowels() reads it
    // again.
    picture.run = &run;
    const std::string runDir = sweep.runDir(run.id);
    VowelFileContents contents;
    std::string error;
    // Some messages already begin with the run's folder; the path is put in front only where it is
    // missing.
    if (!readVowelFile(runDir + "/population.nolva", contents, error))
        fatal(error.rfind(runDir, 0) == 0 ? error : printablePath(runDir + "/population.nolva") + ": " + error);
    // Only the vowels are drawn: a simulation of its own takes the file's
    // parameters and the agents' position draws.
    Simulation sim;
    applyVowelFile(sim, contents, picture.population);
    TsvTable systems;
    const std::string path = runDir + "/systems.tsv";
    if (!readTsvFile(path, systems, error, std::size_t(64) << 20))
        fatal(error);
    if (systems.rows.size() > mostCategories)
        fatal(printablePath(path) + ": more than " + std::to_string(mostCategories) + " categories");
    // A missing column gives a negative index, which must be refused before it is used on a row.
    const int f1 = systems.column("f1_bark"), f2 = systems.column("f2_prime_bark");
    const int symbol = systems.column("symbol"), share = systems.column("share");
    if (f1 < 0 || f2 < 0 || symbol < 0 || share < 0)
        fatal(printablePath(path) + ": not a table of categories (f1_bark, f2_prime_bark, symbol, share)");
    for (std::size_t r = 0; r < systems.rows.size(); ++r) {
        const auto& cells = systems.rows[r];
        const long long line = static_cast<long long>(r) + 2;
        // F1 is the picture's y and F2' its x, so the names here are crossed against the table's
        // column order.
        const double y = checkedNumber(path, line, "f1_bark", cells[static_cast<std::size_t>(f1)], 0, 30, false,
                                       "a frequency in Bark");
        const double x = checkedNumber(path, line, "f2_prime_bark", cells[static_cast<std::size_t>(f2)], 0, 30, false,
                                       "a frequency in Bark");
        const double part = checkedNumber(path, line, "share", cells[static_cast<std::size_t>(share)], 0, 1, false,
                                          "a share of the agents");
        const std::string& text = cells[static_cast<std::size_t>(symbol)];
        // Exactly half is enough: a category that 10 of 20 agents share has 0.5 and is drawn
        // black.
        picture.symbols.push_back({QPointF(x, y), QString::fromStdString(printableText(text, 16)), part >= 0.5});
    }
}
