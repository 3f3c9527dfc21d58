#pragma once

// Reading a sweep's tables for the pictures: runs.tsv's varied values,
// final.tsv and trace.tsv summed into series, and one run's final vowels.
// Every cell is checked before anything is drawn; a table that is not a
// sweep's result ends the program with the reason (fatal).

#include <QPointF>
#include <QString>

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/SweepDirectory.h"
#include "model/Agent.h"
#include "model/Array.h"
#include "plot/VariedValues.h"

inline constexpr const char* programName = "nolva-plot";

// A picture shows at most this many series and points per series; more
// would be neither readable nor quick to draw.
inline constexpr std::size_t mostSeries = 24;
inline constexpr std::size_t mostPoints = 2000;

// "nolva-plot: message" on standard error, and exit status 1.
[[noreturn]] void fatal(const std::string& message);

// A running mean and variance (Welford), so that a million rows need no more
// memory than their summary; two can be joined (Chan) to thin a line.
struct Accumulator {
    double count = 0;
    double mean = 0;
    double squares = 0;

    void add(double value)
    {
        count += 1;
        const double delta = value - mean;
        mean += delta / count;
        squares += delta * (value - mean);
    }
    void join(const Accumulator& other)
    {
        if (other.count == 0)
            return;
        const double total = count + other.count;
        const double delta = other.mean - mean;
        mean += delta * other.count / total;
        squares += other.squares + delta * delta * count * other.count / total;
        count = total;
    }
    double spread() const { return count > 1 ? std::sqrt(squares / (count - 1)) : 0.0; }
};

// A column name as a table of ours spells it: snake_case, short.
bool plainColumnName(const std::string& name);
// Whether a column is one of the settable parameters (then it holds numbers).
bool isParameterColumn(const std::string& column);
// The label people know a parameter by: its dialog's, without the colon.
QString parameterLabel(const std::string& column);

// The sweep's tables, read and checked in full before anything is drawn.
struct SweepData {
    std::vector<std::string> columns;  // the varied parameters
    std::vector<VariedValues> varied;  // their values, column by column
    // Per varied parameter: series (the other parameters' values) -> value
    // on the axis -> system sizes, and how many runs reached each size.
    struct Point {
        Accumulator size;
        std::map<long long, long long> runsAt;
    };
    // Series are ordered by their values as numbers (0.05 before 0.1), a
    // text column's values in the order the run list names them.
    template <typename T>
    struct Series {
        std::string label;
        std::map<double, T> points;
    };
    using Key = std::vector<double>;
    std::vector<std::map<Key, Series<Point>>> bySize;
    // Series (every varied parameter's value) -> games -> success, vowels.
    struct Step {
        Accumulator success;
        Accumulator vowels;
    };
    std::map<Key, Series<Step>> overGames;
    std::string by;    // the parameter that makes the series, or "" for all
    // The success over the games is each row's success_share, or, in a trace
    // without it, the running average_success.
    bool windowedSuccess = true;
    std::string only;  // the one parameter on the axis, or "" for each
    std::string firstRun;
    long long finalRows = 0;
};

// Sums final.tsv (system sizes) and trace.tsv (success and vowels over the
// games) at path into data, whose columns and varied values are set.
void readFinal(const std::string& path, SweepData& data);
void readTrace(const std::string& path, SweepData& data);

// A line of more points than a picture can show is thinned into bins of
// neighbouring points, each the join of its points.
template <typename T, typename Join>
std::map<double, T> thinned(const std::map<double, T>& points, Join join)
{
    if (points.size() <= mostPoints)
        return points;
    std::map<double, T> bins;
    const std::size_t per = (points.size() + mostPoints - 1) / mostPoints;
    std::size_t k = 0;
    double at = 0.0;
    T bin{};
    for (const auto& [x, value] : points) {
        if (k % per == 0)
            at = x;
        join(bin, value);
        if (++k % per == 0) {
            bins[at] = bin;
            bin = T{};
        }
    }
    if (k % per != 0)
        bins[at] = bin;
    return bins;
}

// The run's final population and categories, checked before drawing.
struct RunPicture {
    const RunEntry* run = nullptr;
    Array<Agent> population;
    struct Symbol {
        QPointF at;
        QString text;
        bool shared;
    };
    std::vector<Symbol> symbols;
};

// Reads run's population.nolva and systems.tsv in the sweep.
void readRun(const SweepDirectory& sweep, const RunEntry& run, RunPicture& picture);
