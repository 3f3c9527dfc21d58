// nolva-plot DIR [RUN-ID]: draws a sweep's results as SVG and PNG pictures in
// DIR/plots, offscreen, so that a cluster node without a display can draw
// them. nolva-sweep's `plot` command runs it; the sweep itself links no GUI.
//
//   system_size_<parameter>   system size against each varied parameter:
//                             mean over seeds, a band of one standard
//                             deviation, and every run as a dot
//   success_over_games        average success against games, one line per
//   vowels_over_games         combination of the varied values, band over seeds
//                             (the success is the runs' average_success: each
//                             game's result weighs 0.1, so it follows about
//                             the last ten games)
//   vowels_<run-id>           the final vowels of one run in the F2'/F1 plane,
//                             with the symbols of its categories
//   typology_*                the runs' vowel systems beside the world's
//                             languages (plot/TypologyPlots.cpp)

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/Experiment.h"
#include "cli/SweepDirectory.h"
#include "document/ParameterTable.h"
#include "document/VowelFile.h"
#include "io/FileReplacement.h"
#include "io/TextFile.h"
#include "io/Tsv.h"
#include "model/Simulation.h"
#include "model/Synthesiser.h"
#include "plot/FilmCommand.h"
#include "plot/PictureFiles.h"
#include "plot/TypologyPlots.h"
#include "plot/VariedValues.h"

#ifndef NOLVA_VERSION
#define NOLVA_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* programName = "nolva-plot";
constexpr int bandAlpha = 60;

// What the tables may hold; anything beyond is not a sweep's result and is
// refused before a picture is drawn, instead of growing an axis or the
// memory without bound.
constexpr std::size_t longestColumnName = 64;
constexpr double largestSystemSize = 10000;
constexpr double largestVowelsPerAgent = 100000;
constexpr double mostGames = 1e13;
constexpr double largestParameterValue = 1e12;
constexpr std::size_t mostCategories = 100000;
// A picture shows at most this many series and points per series; more
// would be neither readable nor quick to draw.
constexpr std::size_t mostSeries = 24;
constexpr std::size_t mostPoints = 2000;

const char* const usageText =
    "Usage: nolva-plot DIR [RUN-ID]\n"
    "  or:  nolva-plot DIR RUN-ID --film [--fps N] [--size WxH] [--whole]\n"
    "  or:  nolva-plot film SNAPSHOTS OUT.mp4|OUT.gif [--fps N] [--size WxH] [--whole]\n"
    "Draws the results of the sweep in DIR as SVG and PNG pictures in DIR/plots:\n"
    "the system size against each varied parameter, success and vowels per agent\n"
    "against games, and the final vowels of run RUN-ID (default: the first\n"
    "finished run). It draws offscreen and needs no display; 'nolva-sweep plot'\n"
    "runs it. With --film it plays run RUN-ID again and draws its vowels over the\n"
    "games as DIR/plots/film_RUN-ID.mp4. 'film' draws a file of snapshots that\n"
    "nolva-sim's film command wrote (MP4, or an animated GIF for a .gif name).\n"
    "A varied column of start files is drawn as categories in the experiment's\n"
    "order, each named by its file.\n"
    "\n"
    "Options:\n"
    "  --x NAME      only the picture with parameter NAME on the axis\n"
    "  --by NAME     one series per value of parameter NAME (the other varied\n"
    "                parameters pooled), instead of one per combination\n"
    "  --dpi N       the PNG's resolution (default 96; 300 for print)\n"
    "  --size WxH    the pictures' size in mm (default 254x159)\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n";

[[noreturn]] void fatal(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    std::exit(1);
}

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
bool plainColumnName(const std::string& name)
{
    return !name.empty() && name.size() <= longestColumnName &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

// A cell as a number in [lowest, highest]; NA allowed when missingOk.
double checkedNumber(const std::string& where, long long line, const std::string& column, std::string_view cell,
                     double lowest, double highest, bool missingOk, const std::string& what)
{
    double value = 0.0;
    const bool number = readTsvNumber(cell, value);
    if (number && std::isnan(value) && missingOk)
        return value;
    if (!number || !std::isfinite(value) || value < lowest || value > highest)
        fatal(printablePath(where) + ":" + std::to_string(line) + ": " + column + ": '" + printableText(cell, 40) +
              "' is not " + what + " (" + tsvNumber(lowest) + " to " + tsvNumber(highest) + ")");
    return value;
}

bool isParameterColumn(const std::string& column)
{
    for (const ParameterInfo& p : parameterTable())
        if (snakeCase(p.name) == column)
            return true;
    return false;
}

// The label people know a parameter by: its dialog's, without the colon.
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
    std::string only;  // the one parameter on the axis, or "" for each
    std::string firstRun;
    long long finalRows = 0;
};

// The series of a row: the values of every varied column but `except` (or
// only of the chosen `by` column), as places for the order and as
// "Label value, Label value" for the legend. The cells were checked.
template <typename T>
SweepData::Series<T>& seriesOf(std::map<SweepData::Key, SweepData::Series<T>>& series,
                               const std::vector<std::string_view>& cells, const std::vector<int>& at,
                               const std::vector<VariedValues>& varied, std::size_t except, const std::string& by)
{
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
    std::size_t v = 0;
    for (std::size_t k = 0; k < varied.size(); ++k)
        if (k != except && (by.empty() || varied[k].name() == by)) {
            if (!label.empty())
                label += ", ";
            label += parameterLabel(varied[k].name()).toStdString() + " " + varied[k].label(key[v++]);
        }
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
    for (const std::string& name : table.header())
        if (!plainColumnName(name))
            fatal(printablePath(path) + ": column '" + printableText(name, 40) +
                  "' is not a column of a sweep's table (at most 64 lower-case letters, digits and _)");
    std::vector<int> at;
    for (const std::string& name : names) {
        const int k = table.column(name);
        if (k < 0)
            fatal(printablePath(path) + ": no column '" + name + "'");
        at.push_back(k);
    }
    return at;
}

void readFinal(const std::string& path, SweepData& data)
{
    TsvReader table;
    std::string error;
    if (!table.open(path, error))
        fatal(error);
    std::vector<std::string> names = data.columns;
    names.push_back("system_size");
    names.push_back("run_id");
    const std::vector<int> at = requireColumns(table, path, names);
    const std::size_t sizeAt = data.columns.size();
    data.bySize.assign(data.columns.size(), {});
    std::vector<std::string_view> cells;
    while (table.next(cells, error)) {
        const long long line = table.lineNumber();
        if (data.firstRun.empty())
            data.firstRun = std::string(cells[static_cast<std::size_t>(at[sizeAt + 1])]);
        const double size = checkedNumber(path, line, "system_size", cells[static_cast<std::size_t>(at[sizeAt])], 0,
                                          largestSystemSize, true, "a count of categories");
        ++data.finalRows;
        for (std::size_t p = 0; p < data.columns.size(); ++p) {
            const double x = checkedPlace(path, line, data.varied[p], cells[static_cast<std::size_t>(at[p])]);
            SweepData::Point& point = seriesOf(data.bySize[p], cells, at, data.varied, p, data.by).points[x];
            if (std::isnan(size))
                continue;
            point.size.add(size);
            ++point.runsAt[static_cast<long long>(size)];
        }
        if (data.columns.empty()) {
            // Nothing varied: one point, the seeds' spread.
            if (data.bySize.empty())
                data.bySize.resize(1);
        }
    }
    if (!error.empty())
        fatal(error);
}

void readTrace(const std::string& path, SweepData& data)
{
    TsvReader table;
    std::string error;
    if (!table.open(path, error))
        fatal(error);
    std::vector<std::string> names = data.columns;
    for (const char* name : {"games", "average_success", "vowels_mean"})
        names.push_back(name);
    const std::vector<int> at = requireColumns(table, path, names);
    const std::size_t n = data.columns.size();
    std::vector<std::string_view> cells;
    while (table.next(cells, error)) {
        const long long line = table.lineNumber();
        for (std::size_t p = 0; p < n; ++p)
            checkedPlace(path, line, data.varied[p], cells[static_cast<std::size_t>(at[p])]);
        const double games = checkedNumber(path, line, "games", cells[static_cast<std::size_t>(at[n])], 0, mostGames,
                                           false, "a number of games");
        const double success = checkedNumber(path, line, "average_success", cells[static_cast<std::size_t>(at[n + 1])],
                                             0, 1, true, "a success ratio");
        const double vowels = checkedNumber(path, line, "vowels_mean", cells[static_cast<std::size_t>(at[n + 2])], 0,
                                            largestVowelsPerAgent, true, "a number of vowels per agent");
        SweepData::Step& step = seriesOf(data.overGames, cells, at, data.varied, n, data.by).points[games];
        if (!std::isnan(success))
            step.success.add(success);
        if (!std::isnan(vowels))
            step.vowels.add(vowels);
    }
    if (!error.empty())
        fatal(error);
}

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

void readRun(const SweepDirectory& sweep, const RunEntry& run, RunPicture& picture)
{
    picture.run = &run;
    const std::string runDir = sweep.runDir(run.id);
    VowelFileContents contents;
    std::string error;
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
    const int f1 = systems.column("f1_bark"), f2 = systems.column("f2_prime_bark");
    const int symbol = systems.column("symbol"), share = systems.column("share");
    if (f1 < 0 || f2 < 0 || symbol < 0 || share < 0)
        fatal(printablePath(path) + ": not a table of categories (f1_bark, f2_prime_bark, symbol, share)");
    for (std::size_t r = 0; r < systems.rows.size(); ++r) {
        const auto& cells = systems.rows[r];
        const long long line = static_cast<long long>(r) + 2;
        const double y = checkedNumber(path, line, "f1_bark", cells[static_cast<std::size_t>(f1)], 0, 30, false,
                                       "a frequency in Bark");
        const double x = checkedNumber(path, line, "f2_prime_bark", cells[static_cast<std::size_t>(f2)], 0, 30, false,
                                       "a frequency in Bark");
        const double part = checkedNumber(path, line, "share", cells[static_cast<std::size_t>(share)], 0, 1, false,
                                          "a share of the agents");
        const std::string& text = cells[static_cast<std::size_t>(symbol)];
        picture.symbols.push_back({QPointF(x, y), QString::fromStdString(printableText(text, 16)), part >= 0.5});
    }
}

QValueAxis* axis(const QString& title)
{
    auto* a = new QValueAxis;
    a->setTitleText(title);
    a->setTitleFont(pictureFont(fontPixels, true));
    a->setLabelsFont(pictureFont());
    return a;
}

// Ticks from the axis's range, never from the gaps between the data's
// values: a step of 1, 2 or 5 times a power of ten giving about `target`
// ticks, labels with just the decimals the step needs.
void niceAxis(QValueAxis* a, double low, double high, int target, bool wholeNumbers = false, bool snap = false)
{
    if (!(high > low)) {
        const double half = low != 0.0 ? std::fabs(low) * 0.5 : 1.0;
        low -= half;
        high += half;
    }
    double step = (high - low) / target;
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    const double fraction = step / power;
    step = (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * power;
    if (wholeNumbers)
        step = std::max(1.0, std::round(step));
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    if (snap) {
        // The ends on ticks, so that the top and bottom are labelled. The
        // ticks are counted, not stepped: Qt's dynamic ticks add the step
        // up from the bottom, and 0.6 + 8 x 0.05 passes 1.0 by a rounding
        // error, which loses the top tick and its label.
        const double first = std::floor(low / step + 1e-9);
        const double last = std::ceil(high / step - 1e-9);
        low = first * step;
        high = last * step;
        a->setRange(low, high);
        a->setTickType(QValueAxis::TicksFixed);
        a->setTickCount(static_cast<int>(last - first) + 1);
        a->setLabelFormat(QString("%.%1f").arg(decimals));
        return;
    }
    a->setRange(low, high);
    a->setTickType(QValueAxis::TicksDynamic);
    a->setTickAnchor(std::ceil(low / step - 1e-9) * step);
    a->setTickInterval(step);
    a->setLabelFormat(QString("%.%1f").arg(decimals));
}

// Legend texts that name several parameters need the room of a column, and
// so do more entries than a row below the chart holds. Decided before the
// chart is laid out, since each layout redraws every series (savePictures
// still moves a legend that turns out too wide).
void keepLegendReadable(QChart* chart, const std::vector<std::string>& columns)
{
    std::set<QString> names;
    for (QAbstractSeries* series : chart->series())
        if (!series->name().isEmpty())
            names.insert(labelText(series->name()));
    double row = 0;
    for (const QString& name : names)
        row += labelWidth(name, chart->legend()->font()) + 50;
    if (columns.size() > 1 || row > pictureLayoutWidth() - 40)
        chart->legend()->setAlignment(Qt::AlignRight);
}

// Category names in full under their places: as they are where they fit,
// broken into lines as wide as a category where three lines suffice, else
// turned upright in as many lines as a category's width holds; in a smaller
// type where even that is too long. Qt cuts any longer name short.
void fitCategoryLabels(QChart* chart, QCategoryAxis* axis, const QStringList& names)
{
    if (names.isEmpty())
        return;
    const QStringList labels = axis->categoriesLabels();
    // Qt gives each label the room of one tick's gap (the axis has a tick
    // more than categories, its start), and an axis at most 0.4 of the
    // chart's height, its title and gaps included.
    const double room = chart->plotArea().width() / static_cast<double>(names.size() + 1) - 16;
    const double tallest = 0.4 * (chart->size().height() - 80) - 50;
    QFont font = axis->labelsFont();
    QStringList fitted;
    for (int pixels = font.pixelSize(); pixels >= 9; --pixels) {
        font.setPixelSize(pixels);
        double widest = 0;
        for (const QString& name : names)
            widest = std::max(widest, labelWidth(name, font));
        fitted.clear();
        int mostLines = 0;
        for (const QString& name : names) {
            fitted << labelHtml(name, font, room);
            mostLines = std::max(mostLines, static_cast<int>(fitted.back().count("<br>")) + 1);
        }
        if (widest <= room || (room >= 40 && mostLines <= 3)) {
            axis->setLabelsAngle(0);
            break;
        }
        const int lines = std::max(1, static_cast<int>((room - 8) / QFontMetricsF(font).lineSpacing()));
        fitted.clear();
        mostLines = 0;
        for (const QString& name : names) {
            fitted << labelHtml(name, font, tallest);
            mostLines = std::max(mostLines, static_cast<int>(fitted.back().count("<br>")) + 1);
        }
        axis->setLabelsAngle(-90);
        if (mostLines <= lines)
            break;
    }
    if (font.pixelSize() != axis->labelsFont().pixelSize())
        axis->setLabelsFont(font);
    for (qsizetype k = 0; k < labels.size(); ++k)
        if (labels[k] != fitted[k])
            axis->replaceLabel(labels[k], fitted[k]);
}

void attach(QChart* chart, QAbstractSeries* series, QValueAxis* x, QValueAxis* y)
{
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

QColor seriesColor(std::size_t k)
{
    // Twelve colours apart from one another; a picture shows at most
    // mostSeries series, the second dozen with dashed lines.
    static const QColor colors[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                                    QColor(0x94, 0x67, 0xbd), QColor(0xff, 0x7f, 0x0e), QColor(0x8c, 0x56, 0x4b),
                                    QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22),
                                    QColor(0x17, 0xbe, 0xcf), QColor(0x39, 0x3b, 0x79), QColor(0x8c, 0x6d, 0x31)};
    return colors[k % (sizeof colors / sizeof colors[0])];
}

// A line of means with a band of one standard deviation around it; gives
// the band's lowest and highest value.
std::pair<double, double> addBandedLine(QChart* chart, QValueAxis* x, QValueAxis* y, const QString& name,
                                        const std::map<double, Accumulator>& samples, QColor color,
                                        bool dashed = false)
{
    auto* line = new QLineSeries;
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    line->setName(labelHtml(name, pictureFont()));
    double bottom = INFINITY, top = -INFINITY;
    for (const auto& [at, values] : samples) {
        if (values.count == 0)
            continue;
        const double spread = values.spread();
        bottom = std::min(bottom, values.mean - spread);
        top = std::max(top, values.mean + spread);
        line->append(at, values.mean);
        upper->append(at, values.mean + spread);
        lower->append(at, values.mean - spread);
    }
    auto* band = new QAreaSeries(upper, lower);
    QColor fill = color;
    fill.setAlpha(bandAlpha);
    band->setBrush(fill);
    band->setPen(Qt::NoPen);
    attach(chart, band, x, y);
    chart->legend()->markers(band).first()->setVisible(false);
    QPen pen(color);
    pen.setWidth(3);
    if (dashed)
        pen.setDashPattern({2.0, 1.5});  // short enough to show in a legend's stretch of line
    line->setPen(pen);
    attach(chart, line, x, y);
    // A short stretch of the line itself, so that the second dozen's dashed
    // lines are told from the first dozen's in the legend too.
    chart->legend()->markers(line).first()->setShape(QLegend::MarkerShapeFromSeries);
    return {bottom, top};
}

// Series beyond what a picture can show are left out, and the user told.
template <typename Map>
std::vector<typename Map::const_iterator> shownSeries(const Map& series, const std::string& picture)
{
    std::vector<typename Map::const_iterator> shown;
    for (auto it = series.begin(); it != series.end() && shown.size() < mostSeries; ++it)
        shown.push_back(it);
    if (series.size() > mostSeries)
        std::fprintf(stderr, "%s: %s: only %zu of %zu series are drawn\n", programName, picture.c_str(), mostSeries,
                     series.size());
    return shown;
}

// Values whose gaps differ by more than this factor (0, 0.001, 0.01, 0.1)
// are drawn evenly spaced, one category each, instead of on a value axis
// where most of them would crowd at one end.
constexpr double unevenGaps = 8.0;
constexpr std::size_t mostCategoryValues = 40;
constexpr std::size_t mostCountLabels = 300;

bool unevenValues(const std::set<double>& values)
{
    if (values.size() < 3 || values.size() > mostCategoryValues)
        return false;
    double smallest = INFINITY, largest = 0.0;
    for (auto it = std::next(values.begin()); it != values.end(); ++it) {
        const double gap = *it - *std::prev(it);
        smallest = std::min(smallest, gap);
        largest = std::max(largest, gap);
    }
    return largest > smallest * unevenGaps;
}

bool plotSystemSize(const SweepData& data, const std::string& dir, std::vector<std::string>& written,
                    std::string& error)
{
    bool ok = true;
    for (std::size_t p = 0; p < data.columns.size(); ++p) {
        const std::string& parameter = data.columns[p];
        const VariedValues& column = data.varied[p];
        if (!data.only.empty() && parameter != data.only)
            continue;
        const std::string name = "system_size_" + parameter;
        std::set<double> values;
        for (const auto& [key, series] : data.bySize[p])
            for (const auto& entry : series.points)
                values.insert(entry.first);
        // Texts (start files) are categories in the run list's order.
        const bool categories = column.isText() || unevenValues(values);
        std::map<double, double> position;  // a value's place on the axis
        for (double v : values)
            position[v] = categories ? static_cast<double>(position.size()) : v;

        QChart* chart = newChart("System size (categories at least half the agents share)");
        QValueAxis* x = nullptr;
        QStringList categoryNames;
        if (categories) {
            auto* c = new QCategoryAxis;
            c->setTitleText(column.isText() ? parameterLabel(parameter)
                                            : parameterLabel(parameter) + " (uneven values, evenly spaced)");
            c->setTitleFont(pictureFont(fontPixels, true));
            c->setLabelsFont(pictureFont());
            c->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            c->setStartValue(-0.5);
            for (const auto& [value, at] : position) {
                categoryNames << QString::fromStdString(column.label(value));
                c->append(labelHtml(categoryNames.back(), c->labelsFont()), at);
            }
            c->setRange(-0.5, static_cast<double>(values.size()) - 0.5);
            x = c;
        } else {
            x = axis(parameterLabel(parameter));
        }
        QValueAxis* y = axis("system size (categories)");
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        std::size_t k = 0;
        double highest = 1.0;
        double left = INFINITY, right = -INFINITY;
        struct Count {
            QPointF at;
            long long runs;
            QScatterSeries* series;
        };
        std::vector<Count> counts;
        std::vector<QScatterSeries*> allDots;
        // The series' dots side by side around their value, so that runs of
        // different series at the same size do not hide each other.
        const auto shown = shownSeries(data.bySize[p], name);
        double gap = INFINITY;
        for (auto v = values.begin(); v != values.end() && std::next(v) != values.end(); ++v)
            gap = std::min(gap, position[*std::next(v)] - position[*v]);
        const double dodge = shown.size() > 1 && std::isfinite(gap) ? gap * 0.5 / static_cast<double>(shown.size()) : 0.0;
        for (const auto& it : shown) {
            const std::string& label = it->second.label;
            const double offset = (static_cast<double>(k) - static_cast<double>(shown.size() - 1) / 2.0) * dodge;
            std::map<double, SweepData::Point> placed;
            for (const auto& [value, point] : it->second.points)
                placed[position[value]] = point;
            const auto points = thinned(placed, [](SweepData::Point& into, const SweepData::Point& from) {
                into.size.join(from.size);
                for (const auto& [size, runs] : from.runsAt)
                    into.runsAt[size] += runs;
            });
            std::map<double, Accumulator> means;
            for (const auto& [at, point] : points) {
                means[at] = point.size;
                left = std::min(left, at);
                right = std::max(right, at);
            }
            const bool dashed = k >= 12;
            const QColor color = seriesColor(k++);
            addBandedLine(chart, x, y,
                          label.empty() ? QString("mean over seeds, ±1 sd") : QString::fromStdString(label), means,
                          color, dashed);
            // One dot per size reached, hollow so the mean's line stays
            // apart from it; how many runs reached it is written beside it.
            auto* dots = new QScatterSeries;
            dots->setName("runs (×n: n runs at one value)");
            dots->setMarkerSize(9);
            dots->setColor(Qt::white);
            dots->setBorderColor(color.darker(130));
            dots->setPen(QPen(color.darker(130), 2));
            for (const auto& [at, point] : points)
                for (const auto& [size, runs] : point.runsAt) {
                    dots->append(at + offset, static_cast<double>(size));
                    highest = std::max(highest, static_cast<double>(size));
                    if (runs > 1 && counts.size() < mostCountLabels)
                        counts.push_back({QPointF(at + offset, static_cast<double>(size)), runs, dots});
                }
            attach(chart, dots, x, y);
            allDots.push_back(dots);
            if (k > 1)
                chart->legend()->markers(dots).first()->setVisible(false);
        }
        if (categories) {
            x->setRange(-0.5, static_cast<double>(values.size()) - 0.5);
        } else {
            // A margin so that the dots at the ends show.
            const double margin = right > left ? std::max((right - left) * 0.04, dodge * static_cast<double>(shown.size())) : 0.0;
            niceAxis(x, left - margin, right + margin, 8);
        }
        niceAxis(y, 0, std::ceil(highest + 1), 8, true);
        keepLegendReadable(chart, data.columns);
        QChartView view(chart);
        std::vector<QGraphicsSimpleTextItem*> labels;
        for (const Count& c : counts) {
            auto* item = new QGraphicsSimpleTextItem(QString("×%1").arg(c.runs), chart);
            item->setFont(pictureFont(fontPixels - 3));
            item->setBrush(QColor(60, 60, 60));
            item->setZValue(20);
            labels.push_back(item);
        }
        std::string why;
        if (!savePictures(view, dir, name, written, why, [&]() {
                if (categories) {
                    fitCategoryLabels(chart, static_cast<QCategoryAxis*>(x), categoryNames);
                    QApplication::processEvents();
                }
                for (std::size_t n = 0; n < counts.size(); ++n)
                    labels[n]->setPos(chart->mapToPosition(counts[n].at, counts[n].series) + QPointF(7, -9));
            })) {
            error += (error.empty() ? "" : "\n") + why;
            ok = false;
        }
    }
    return ok;
}

bool plotOverGames(const SweepData& data, const std::string& dir, std::vector<std::string>& written,
                   std::string& error)
{
    struct Figure {
        bool success;
        const char* name;
        const char* title;
        const char* yTitle;
    };
    const Figure figures[] = {
        {true, "success_over_games", "Average success over the games", "average success (exponential mean, last ~10 games)"},
        {false, "vowels_over_games", "Vowels per agent over the games", "vowels per agent (mean)"},
    };
    bool ok = true;
    for (const Figure& f : figures) {
        QChart* chart = newChart(f.title);
        QValueAxis* x = axis("games played");
        QValueAxis* y = axis(f.yTitle);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        std::size_t k = 0;
        double top = 1.0, last = 1.0, bottom = INFINITY;
        for (const auto& it : shownSeries(data.overGames, f.name)) {
            std::map<double, Accumulator> samples;
            for (const auto& [games, step] : it->second.points)
                samples[games] = f.success ? step.success : step.vowels;
            samples = thinned(samples, [](Accumulator& into, const Accumulator& from) { into.join(from); });
            if (!samples.empty())
                last = std::max(last, samples.rbegin()->first);
            const QString label = it->second.label.empty() ? QString("mean over seeds, ±1 sd")
                                                           : QString::fromStdString(it->second.label);
            const bool dashed = k >= 12;
            const auto [low, high] = addBandedLine(chart, x, y, label, samples, seriesColor(k++), dashed);
            bottom = std::min(bottom, low);
            top = std::max(top, high);
        }
        // Success fitted to where the data lie, within 0 to 1.
        if (f.success)
            niceAxis(y, std::isfinite(bottom) ? std::max(0.0, bottom) : 0.0, 1, 8, false, true);
        else
            niceAxis(y, 0, top, 8, false, true);
        niceAxis(x, 0, last, 8, true);
        keepLegendReadable(chart, data.columns);
        QChartView view(chart);
        std::string why;
        if (!savePictures(view, dir, f.name, written, why)) {
            error += (error.empty() ? "" : "\n") + why;
            ok = false;
        }
    }
    return ok;
}

bool plotVowels(const RunPicture& picture, const std::vector<VariedValues>& varied, const std::string& dir,
                std::vector<std::string>& written, std::string& error)
{
    const RunEntry& run = *picture.run;
    QStringList what;
    for (std::size_t k = 0; k < varied.size(); ++k)
        what << parameterLabel(varied[k].name()) + " " +
                    QString::fromStdString(varied[k].isText() ? varied[k].labelOf(run.values[k]) : run.values[k]);
    what << "seed " + QString::number(run.seed);
    QChart* chart = newChart("");
    chart->setTitle(labelHtml("Final vowels of run " + QString::fromStdString(run.id) + " (" + what.join(", ") + ")",
                              chart->titleFont(), pictureLayoutWidth() - 60));
    QValueAxis* x = axis("F2' (Bark)");
    QValueAxis* y = axis("F1 (Bark)");
    // As phoneticians draw it: front vowels left, high vowels on top.
    x->setReverse(true);
    y->setReverse(true);
    x->setRange(7, 16);
    x->setTickCount(10);
    x->setLabelFormat("%.0f");
    y->setRange(1, 8);
    y->setTickCount(8);
    y->setLabelFormat("%.0f");
    chart->addAxis(x, Qt::AlignTop);
    chart->addAxis(y, Qt::AlignRight);

    auto* vowels = new QScatterSeries;
    vowels->setName("an agent's vowel");
    vowels->setMarkerSize(6);
    vowels->setColor(QColor(0x1f, 0x77, 0xb4, 150));
    vowels->setBorderColor(Qt::transparent);
    for (int a = 0; a < picture.population.getCount(); ++a) {
        const Agent& agent = picture.population.at(a);
        for (int v = 0; v < agent.formants.getCount(); ++v)
            vowels->append(barkF2Prime(agent.formants.at(v)), barkF1(agent.formants.at(v)));
    }
    attach(chart, vowels, x, y);

    // Category symbols: black when at least half the agents share the
    // category, grey otherwise.
    auto* centres = new QScatterSeries;
    centres->setName("category (symbol: black shared by half the agents or more)");
    centres->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    centres->setMarkerSize(5);
    centres->setColor(Qt::black);
    for (const auto& s : picture.symbols)
        centres->append(s.at);
    attach(chart, centres, x, y);

    QChartView view(chart);
    // Each symbol on a white card above the dots, so that it stays legible
    // however many agents' vowels lie under it.
    std::vector<QGraphicsSimpleTextItem*> items;
    std::vector<QGraphicsRectItem*> cards;
    for (const auto& s : picture.symbols) {
        auto* card = new QGraphicsRectItem(chart);
        card->setBrush(QColor(255, 255, 255, 225));
        card->setPen(QPen(QColor(0, 0, 0, 60), 1));
        card->setZValue(30);
        auto* item = new QGraphicsSimpleTextItem(s.text, chart);
        QFont font("Doulos SIL");
        font.setPixelSize(26);
        item->setFont(font);
        item->setBrush(s.shared ? QColor(Qt::black) : QColor(140, 140, 140));
        item->setZValue(31);
        items.push_back(item);
        cards.push_back(card);
    }
    return savePictures(view, dir, "vowels_" + run.id, written, error, [&]() {
        for (std::size_t k = 0; k < picture.symbols.size(); ++k) {
            items[k]->setPos(chart->mapToPosition(picture.symbols[k].at, centres) + QPointF(6, -30));
            cards[k]->setRect(items[k]->sceneBoundingRect().adjusted(-2, 1, 2, -1));
        }
    });
}

// The offscreen platform's notes about window hints and the runtime
// directory say nothing about the pictures; real problems still show.
void quietNotes(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || message.contains("propagateSizeHints") ||
        message.contains("XDG_RUNTIME_DIR"))
        return;
    std::fprintf(stderr, "%s: %s\n", programName, message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    // Drawing needs no display: a cluster node has none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietNotes);
    ignoreWriteSignals();
    // Text only: before any application object, so it works anywhere.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usageText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", programName, NOLVA_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "film") == 0) {
        QApplication app(argc, argv);
        return filmCommand(argc - 2, argv + 2);
    }
    if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--film") == 0; })) {
        QApplication app(argc, argv);
        return sweepFilmCommand(argc - 1, argv + 1);
    }
    // DIR [RUN-ID] [--x NAME] [--by NAME] [--dpi N] [--size WxH]
    std::vector<std::string> positional;
    std::string onAxis, bySeries;
    const auto usage = [&](const std::string& why) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", programName, why.c_str(),
                     programName);
        return 2;
    };
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--x" || a == "--by" || a == "--dpi" || a == "--size") {
            if (k + 1 >= argc)
                return usage("option '" + a + "' needs a value");
            const std::string value = argv[++k];
            if (a == "--x")
                onAxis = snakeCase(value);
            else if (a == "--by")
                bySeries = snakeCase(value);
            else if (!setPictureOption(a, value))
                return usage("option '" + a + "': '" + printableText(value, 40) + "' is not " +
                             (a == "--dpi" ? "a resolution from 24 to 1200 dots per inch"
                                           : "a size WIDTHxHEIGHT in mm, each from 20 to 2000"));
        } else if (a.size() > 1 && a[0] == '-') {
            return usage("unknown option '" + printableText(a, 40) + "'");
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty() || positional.size() > 2)
        return usage("usage: nolva-plot DIR [RUN-ID] [--x NAME] [--by NAME] [--dpi N] [--size WxH]");

    // Every input is read and checked before the first picture is drawn.
    SweepDirectory sweep(fs::absolute(positional[0]).lexically_normal().string());
    RunList list;
    std::string error;
    if (!sweep.readRuns(list, error))
        fatal(error);
    SweepData data;
    data.columns = list.columns;
    for (const std::string& chosen : {onAxis, bySeries})
        if (!chosen.empty() && std::find(data.columns.begin(), data.columns.end(), chosen) == data.columns.end())
            fatal("'" + printableText(chosen, 40) + "' is not a varied parameter of this sweep");
    if (!onAxis.empty() && onAxis == bySeries)
        fatal("--x and --by name the same parameter");
    data.only = onAxis;
    data.by = bySeries;
    for (std::size_t k = 0; k < data.columns.size(); ++k) {
        const std::string& column = data.columns[k];
        if (!plainColumnName(column))
            fatal(printablePath(sweep.path()) + "/runs.tsv: column '" + printableText(column, 40) +
                  "' is not a parameter's column");
        std::vector<std::string> cells;
        cells.reserve(list.runs.size());
        for (const RunEntry& run : list.runs)
            cells.push_back(run.values[k]);
        data.varied.emplace_back(column, cells);
        // A parameter's column holds numbers; only other columns (the start
        // files) may hold text, so a damaged number is not drawn as a name.
        if (data.varied.back().isText() && isParameterColumn(column))
            for (const std::string& cell : cells) {
                double value = 0.0;
                if (!readTsvNumber(cell, value) || !std::isfinite(value))
                    fatal(printablePath(sweep.path()) + "/runs.tsv: " + column + ": '" + printableText(cell, 40) +
                          "' is not a parameter's value");
            }
    }
    readFinal(sweep.path() + "/final.tsv", data);
    if (data.finalRows == 0)
        fatal(printablePath(sweep.path()) + ": no finished runs to draw (try 'nolva-sweep collect " +
              printablePath(sweep.path()) + "')");
    readTrace(sweep.path() + "/trace.tsv", data);

    const std::string wanted = positional.size() == 2 ? positional[1] : data.firstRun;
    const RunEntry* chosen = nullptr;
    for (const RunEntry& run : list.runs)
        if (run.id == wanted)
            chosen = &run;
    if (!chosen || !sweep.isFinished(wanted))
        fatal(printablePath(sweep.path()) + ": no finished run '" + printableText(wanted, 80) + "'");
    for (std::size_t k = 0; k < chosen->values.size(); ++k) {
        double value = 0.0;
        if (!data.varied[k].isText() && (!readTsvNumber(chosen->values[k], value) || !std::isfinite(value)))
            fatal(printablePath(sweep.path()) + "/runs.tsv: run " + chosen->id + ": '" +
                  printableText(chosen->values[k], 40) + "' is not a parameter's value");
    }
    RunPicture run;
    readRun(sweep, *chosen, run);

    const std::string dir = sweep.path() + "/plots";
    if (!preparePictureFolder(dir, error))
        fatal(error);
    QApplication app(argc, argv);
    std::vector<std::string> written;
    std::string failures;
    bool ok = plotSystemSize(data, dir, written, failures);
    ok = plotOverGames(data, dir, written, failures) && ok;
    std::string why;
    if (!plotVowels(run, data.varied, dir, written, why)) {
        failures += (failures.empty() ? "" : "\n") + why;
        ok = false;
    }
    // A sweep merged before typology.tsv existed simply has no such pictures;
    // when they fail, the others are still listed.
    if (fs::exists(sweep.path() + "/typology.tsv") && !plotTypology(sweep.path(), dir, written, why)) {
        failures += (failures.empty() ? "" : "\n") + why;
        ok = false;
    }
    for (const std::string& path : written)
        std::printf("%s\n", printableText(path, 4096).c_str());
    if (!failures.empty()) {
        std::size_t start = 0;
        while (start <= failures.size()) {
            const std::size_t end = std::min(failures.find('\n', start), failures.size());
            std::fprintf(stderr, "%s: %s\n", programName, failures.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    return std::fflush(stdout) == 0 && ok ? 0 : 1;
}
