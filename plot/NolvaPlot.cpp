// nolva-plot DIR [RUN-ID]: draws a sweep's results as SVG and PNG pictures in
// DIR/plots, offscreen, so that a cluster node without a display can draw
// them. nolva-sweep's `plot` command runs it; the sweep itself links no GUI.
//
//   system_size_<parameter>   system size against each varied parameter:
//                             mean over seeds, a band of one standard
//                             deviation, and every run as a dot
//   success_over_games        average success against games, one line per
//   vowels_over_games         combination of the varied values, band over seeds
//   vowels_<run-id>           the final vowels of one run in the F2'/F1 plane,
//                             with the symbols of its categories
//   typology_*                the runs' vowel systems beside the world's
//                             languages (plot/TypologyPlots.cpp)

#include <QApplication>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QPixmap>
#include <QSvgGenerator>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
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
#include "io/Tsv.h"
#include "model/Synthesiser.h"
#include "plot/TypologyPlots.h"

#ifndef NOLVA_VERSION
#define NOLVA_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* programName = "nolva-plot";
constexpr QSize pictureSize(960, 600);
constexpr int fontPixels = 15;
constexpr int bandAlpha = 60;

const char* const usageText =
    "Usage: nolva-plot DIR [RUN-ID]\n"
    "Draws the results of the sweep in DIR as SVG and PNG pictures in DIR/plots:\n"
    "the system size against each varied parameter, success and vowels per agent\n"
    "against games, and the final vowels of run RUN-ID (default: the first\n"
    "finished run). It draws offscreen and needs no display; 'nolva-sweep plot'\n"
    "runs it.\n"
    "\n"
    "Options:\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n";

[[noreturn]] void fatal(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    std::exit(1);
}

// A tidy table read back: its columns by name, its rows as text.
struct Table : TsvTable {
    int column(const std::string& name) const
    {
        const int found = TsvTable::column(name);
        if (found < 0)
            fatal("a table lacks the column '" + name + "'");
        return found;
    }
    double number(std::size_t row, int column) const
    {
        double value = std::nan("");
        readTsvNumber(rows[row][static_cast<std::size_t>(column)], value);
        return value;
    }
};

Table readTable(const std::string& path)
{
    Table table;
    std::string error;
    if (!readTsvFile(path, table, error))
        fatal(error);
    return table;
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
    return QString::fromStdString(column);
}

QFont pictureFont(int pixels = fontPixels, bool bold = false)
{
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QValueAxis* axis(const QString& title)
{
    auto* a = new QValueAxis;
    a->setTitleText(title);
    a->setTitleFont(pictureFont(fontPixels, true));
    a->setLabelsFont(pictureFont());
    return a;
}

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(pictureFont(fontPixels + 3, true));
    chart->legend()->setFont(pictureFont());
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// Legend texts that name several parameters need the room of a column.
void keepLegendReadable(QChart* chart, const std::vector<std::string>& columns)
{
    if (columns.size() > 1)
        chart->legend()->setAlignment(Qt::AlignRight);
}

void attach(QChart* chart, QAbstractSeries* series, QValueAxis* x, QValueAxis* y)
{
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Writes name.svg and name.png from a chart view laid out at picture size.
// Labels put on the scene are placed by afterLayout, once the chart has its
// size.
void save(QChartView& view, const std::string& dir, const std::string& name, std::vector<std::string>& written,
          const std::function<void()>& afterLayout = {})
{
    view.resize(pictureSize);
    view.setRenderHint(QPainter::Antialiasing);
    view.show();
    QApplication::processEvents();
    if (afterLayout)
        afterLayout();

    const std::string svgPath = dir + "/" + name + ".svg";
    QSvgGenerator svg;
    svg.setFileName(QString::fromStdString(svgPath));
    svg.setSize(pictureSize);
    svg.setViewBox(QRect(QPoint(0, 0), pictureSize));
    svg.setTitle(view.chart()->title());
    {
        QPainter painter(&svg);
        view.render(&painter);
    }
    const std::string pngPath = dir + "/" + name + ".png";
    if (!view.grab().save(QString::fromStdString(pngPath), "PNG"))
        fatal(pngPath + ": cannot be written");
    written.push_back(svgPath);
    written.push_back(pngPath);
}

struct Summary {
    double mean = 0.0;
    double spread = 0.0;  // standard deviation over seeds (0 for one)
};

Summary summarise(const std::vector<double>& values)
{
    Summary s;
    if (values.empty())
        return {std::nan(""), 0.0};
    for (double v : values)
        s.mean += v;
    s.mean /= static_cast<double>(values.size());
    if (values.size() > 1) {
        double squares = 0.0;
        for (double v : values)
            squares += (v - s.mean) * (v - s.mean);
        s.spread = std::sqrt(squares / static_cast<double>(values.size() - 1));
    }
    return s;
}

// A line of means with a band of one standard deviation around it; gives the
// top of the band.
double addBandedLine(QChart* chart, QValueAxis* x, QValueAxis* y, const QString& name,
                   const std::map<double, std::vector<double>>& samples, QColor color)
{
    auto* line = new QLineSeries;
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    line->setName(name);
    double top = 0.0;
    for (const auto& [at, values] : samples) {
        const Summary s = summarise(values);
        if (std::isnan(s.mean))
            continue;
        top = std::max(top, s.mean + s.spread);
        line->append(at, s.mean);
        upper->append(at, s.mean + s.spread);
        lower->append(at, s.mean - s.spread);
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
    line->setPen(pen);
    attach(chart, line, x, y);
    return top;
}

QColor seriesColor(std::size_t k)
{
    static const QColor colors[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                                    QColor(0x94, 0x67, 0xbd), QColor(0xff, 0x7f, 0x0e), QColor(0x8c, 0x56, 0x4b),
                                    QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f)};
    return colors[k % (sizeof colors / sizeof colors[0])];
}

// The other varied parameters' values of a row, as a legend text ("" when
// only one parameter varies).
QString othersLabel(const Table& t, std::size_t row, const std::vector<std::string>& columns, const std::string& except)
{
    QStringList parts;
    for (const std::string& c : columns)
        if (c != except)
            parts << parameterLabel(c) + " " + QString::fromStdString(t.rows[row][static_cast<std::size_t>(t.column(c))]);
    return parts.join(", ");
}

void plotSystemSize(const Table& final, const std::vector<std::string>& columns, const std::string& dir,
                    std::vector<std::string>& written)
{
    const int size = final.column("system_size");
    for (const std::string& parameter : columns) {
        const int p = final.column(parameter);
        std::map<QString, std::map<double, std::vector<double>>> lines;
        for (std::size_t r = 0; r < final.rows.size(); ++r)
            lines[othersLabel(final, r, columns, parameter)][final.number(r, p)].push_back(final.number(r, size));

        QChart* chart = newChart("System size (categories at least half the agents share)");
        QValueAxis* x = axis(parameterLabel(parameter));
        QValueAxis* y = axis("system size (categories)");
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        std::size_t k = 0;
        double highest = 1.0;
        for (const auto& [label, samples] : lines) {
            const QColor color = seriesColor(k++);
            addBandedLine(chart, x, y, label.isEmpty() ? QString("mean over seeds, ±1 sd") : label, samples, color);
            auto* dots = new QScatterSeries;
            dots->setName("runs");
            dots->setMarkerSize(7);
            dots->setColor(color.darker(130));
            dots->setBorderColor(Qt::transparent);
            for (const auto& [at, values] : samples)
                for (double v : values) {
                    dots->append(at, v);
                    highest = std::max(highest, v);
                }
            attach(chart, dots, x, y);
            if (k > 1)
                chart->legend()->markers(dots).first()->setVisible(false);
        }
        // Ticks at the values the sweep ran, a margin so edge dots show.
        std::set<double> ran;
        for (const auto& [label, samples] : lines)
            for (const auto& entry : samples)
                ran.insert(entry.first);
        double step = 0.0;
        for (auto it = std::next(ran.begin()); !ran.empty() && it != ran.end(); ++it)
            step = step == 0.0 ? *it - *std::prev(it) : std::min(step, *it - *std::prev(it));
        if (step > 0.0) {
            x->setTickType(QValueAxis::TicksDynamic);
            x->setTickAnchor(*ran.begin());
            x->setTickInterval(step);
            x->setRange(*ran.begin() - step / 4, *ran.rbegin() + step / 4);
        } else {
            x->setRange(*ran.begin() - 1, *ran.begin() + 1);
        }
        x->setLabelFormat("%.4g");
        // Whole categories, at most about ten ticks.
        const double top = std::ceil(highest + 1);
        const double tick = top <= 10 ? 1 : top <= 20 ? 2 : top <= 50 ? 5 : 10;
        y->setRange(0, std::ceil(top / tick) * tick);
        keepLegendReadable(chart, columns);
        y->setTickType(QValueAxis::TicksDynamic);
        y->setTickAnchor(0);
        y->setTickInterval(tick);
        y->setLabelFormat("%.0f");
        QChartView view(chart);
        save(view, dir, "system_size_" + parameter, written);
    }
}

void plotOverGames(const Table& trace, const std::vector<std::string>& columns, const std::string& dir,
                   std::vector<std::string>& written)
{
    struct Figure {
        const char* column;
        const char* name;
        const char* title;
        const char* yTitle;
    };
    const Figure figures[] = {
        {"average_success", "success_over_games", "Average success over the games",
         "average success (running mean, 0 to 1)"},
        {"vowels_mean", "vowels_over_games", "Vowels per agent over the games", "vowels per agent (mean)"},
    };
    const int games = trace.column("games");
    for (const Figure& f : figures) {
        const int value = trace.column(f.column);
        std::map<QString, std::map<double, std::vector<double>>> lines;
        for (std::size_t r = 0; r < trace.rows.size(); ++r)
            lines[othersLabel(trace, r, columns, "")][trace.number(r, games)].push_back(trace.number(r, value));
        QChart* chart = newChart(f.title);
        QValueAxis* x = axis("games played");
        QValueAxis* y = axis(f.yTitle);
        x->setLabelFormat("%.0f");
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        std::size_t k = 0;
        double top = 1.0;
        for (const auto& [label, samples] : lines)
            top = std::max(top, addBandedLine(chart, x, y, label.isEmpty() ? QString("mean over seeds, ±1 sd") : label,
                                              samples, seriesColor(k++)));
        if (std::string(f.column) == "average_success") {
            y->setRange(0, 1);
            y->setTickCount(11);
            y->setLabelFormat("%.1f");
        } else {
            y->setRange(0, top);
            y->applyNiceNumbers();
        }
        keepLegendReadable(chart, columns);
        x->setMin(0);
        x->applyNiceNumbers();
        QChartView view(chart);
        save(view, dir, f.name, written);
    }
}

void plotVowels(const std::string& sweepDir, const RunEntry& run, const std::vector<std::string>& columns,
                const std::string& dir, std::vector<std::string>& written)
{
    const std::string runDir = sweepDir + "/runs/" + run.id;
    VowelFileContents contents;
    std::string error;
    if (!readVowelFile(runDir + "/population.nolva", contents, error))
        fatal(runDir + "/population.nolva: " + error);
    Array<Agent> population;
    applyVowelFile(contents, population);
    const Table systems = readTable(runDir + "/systems.tsv");

    QStringList what;
    for (std::size_t k = 0; k < columns.size(); ++k)
        what << parameterLabel(columns[k]) + " " + QString::fromStdString(run.values[k]);
    what << "seed " + QString::number(run.seed);
    QChart* chart = newChart("Final vowels of run " + QString::fromStdString(run.id) + " (" + what.join(", ") + ")");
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
    for (int a = 0; a < population.getCount(); ++a) {
        const Agent& agent = population.at(a);
        for (int v = 0; v < agent.formants.getCount(); ++v)
            vowels->append(barkF2Prime(agent.formants.at(v)), barkF1(agent.formants.at(v)));
    }
    attach(chart, vowels, x, y);

    // Category symbols: black when at least half the agents share the
    // category, grey otherwise.
    struct Symbol {
        QPointF at;
        QString text;
        bool shared;
    };
    std::vector<Symbol> symbols;
    const int f1 = systems.column("f1_bark"), f2 = systems.column("f2_prime_bark");
    const int symbol = systems.column("symbol"), share = systems.column("share");
    for (std::size_t r = 0; r < systems.rows.size(); ++r)
        symbols.push_back({QPointF(systems.number(r, f2), systems.number(r, f1)),
                           QString::fromStdString(systems.rows[r][static_cast<std::size_t>(symbol)]),
                           systems.number(r, share) >= 0.5});
    auto* centres = new QScatterSeries;
    centres->setName("category (symbol: black shared by half the agents or more)");
    centres->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    centres->setMarkerSize(5);
    centres->setColor(Qt::black);
    for (const Symbol& s : symbols)
        centres->append(s.at);
    attach(chart, centres, x, y);

    QChartView view(chart);
    std::vector<QGraphicsSimpleTextItem*> items;
    for (const Symbol& s : symbols) {
        auto* item = new QGraphicsSimpleTextItem(s.text, chart);
        QFont font("Doulos SIL");
        font.setPixelSize(26);
        item->setFont(font);
        item->setBrush(s.shared ? QColor(Qt::black) : QColor(140, 140, 140));
        items.push_back(item);
    }
    save(view, dir, "vowels_" + run.id, written, [&]() {
        for (std::size_t k = 0; k < symbols.size(); ++k)
            items[k]->setPos(chart->mapToPosition(symbols[k].at, centres) + QPointF(6, -30));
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
    // Text only: before any application object, so it works anywhere.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usageText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", programName, NOLVA_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    QApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "Usage: %s DIR [RUN-ID]\n", programName);
        return 2;
    }
    const std::string sweepDir = fs::absolute(argv[1]).lexically_normal().string();
    SweepDirectory sweep(sweepDir);
    RunList list;
    std::string error;
    if (!sweep.readRuns(list, error))
        fatal(error);
    const Table final = readTable(sweep.path() + "/final.tsv");
    if (final.rows.empty())
        fatal(sweep.path() + ": no finished runs to draw (try 'nolva-sweep collect " + sweep.path() + "')");
    const Table trace = readTable(sweep.path() + "/trace.tsv");

    const RunEntry* chosen = nullptr;
    const std::string wanted = argc == 3 ? argv[2] : final.rows[0][0];
    for (const RunEntry& run : list.runs)
        if (run.id == wanted)
            chosen = &run;
    if (!chosen || !sweep.isFinished(wanted))
        fatal(sweep.path() + ": no finished run '" + wanted + "'");

    const std::string dir = sweep.path() + "/plots";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        fatal(dir + ": " + ec.message());
    std::vector<std::string> written;
    plotSystemSize(final, list.columns, dir, written);
    plotOverGames(trace, list.columns, dir, written);
    plotVowels(sweep.path(), *chosen, list.columns, dir, written);
    // A sweep merged before typology.tsv existed simply has no such pictures;
    // when they fail, the others are still listed.
    bool typologyDrawn = true;
    if (fs::exists(sweep.path() + "/typology.tsv") && !plotTypology(sweep.path(), dir, written, error)) {
        std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
        typologyDrawn = false;
    }
    for (const std::string& path : written)
        std::printf("%s\n", path.c_str());
    return std::fflush(stdout) == 0 && typologyDrawn ? 0 : 1;
}
