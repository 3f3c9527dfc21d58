#include "plot/TypologyPlots.h"
#include "plot/PictureFiles.h"

#include <QApplication>
#include <QFont>
#include <QGraphicsTextItem>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "document/TypologyTable.h"
#include "io/Tsv.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "model/TypologyBaseline.h"
#include "model/VowelSymbol.h"
#include "model/VowelSystem.h"

// The pictures of a sweep's vowel systems beside the world's languages:
//
//   typology_sizes             the share of runs with each system size beside
//                              the share of the world's languages with that
//                              many vowel qualities
//   typology_configurations_N  for each size N the runs reached: the
//                              configurations of those runs and the world's
//                              most common ones of that size, each as a share
//                              of its own side
//   typology_structures_N      the same for structures (front, back and
//                              central vowels, heights), with random systems
//                              of the baseline beside them (also beside the
//                              configurations)
//   typology_chart_N           the shared categories of every run of size N
//                              in the F2'/F1 plane, with the world's most
//                              common system of that size at its prototypes
//
// Drawn in the style of the sweep's other pictures (960 x 600, Liberation
// Sans, Doulos SIL for phonetic symbols).

namespace {

constexpr QSize pictureSize(960, 600);
// The configurations one picture lists at most: the runs' most frequent and
// the world's, which may overlap.
constexpr std::size_t mostRunConfigurations = 10;
constexpr std::size_t mostWorldConfigurations = 5;
// The height a configuration's pair of bars needs, and that of the title,
// axis and legend around them.
constexpr int configurationRow = 40;
constexpr int configurationChrome = 200;
// The smallest type a configuration's label is set in to fit its row.
constexpr int smallestRowLabelPixels = 9;

const QColor runColor(0x1f, 0x77, 0xb4);
const QColor worldColor(0xd6, 0x27, 0x28);

QFont symbolFont(int pixels)
{
    QFont font(pictureFamily);
    font.setPixelSize(pixels);
    return font;
}

// Returns the axis under its own class rather than as a base pointer, so a caller can create and
// style it in one expression and still call members such as append or setRange.
template <class Axis>
Axis* titled(Axis* a, const QString& title, const QFont& labels = pictureFont())
{
    a->setTitleText(title);
    a->setTitleFont(pictureFont(fontPixels, true));
    a->setLabelsFont(labels);
    return a;
}

// Writes name.svg and name.png; false with error when either cannot be
// written.
bool save(QChartView& view, const std::string& dir, const std::string& name, std::vector<std::string>& written,
          std::string& error, const std::function<void()>& afterLayout = {}, QSize size = pictureSize)
{
    return savePictures(view, dir, name, written, error, afterLayout, size);
}

struct Run {
    std::string id;
    int size = 0;
    std::string configuration;
    // The value of the --by parameter; "" without one.
    std::string group;
    // "2+2+1, 3 heights", from the table's structure columns.
    std::string structure;
};

// The runs' groups in the order they first come, one "" group without --by.
std::vector<std::string> groupsOf(const std::vector<Run>& runs)
{
    std::vector<std::string> groups;
    for (const Run& r : runs)
        if (std::find(groups.begin(), groups.end(), r.group) == groups.end())
            groups.push_back(r.group);
    return groups;
}

// A group's colour: the runs' blue alone, a palette of distinct ones beside
// the world's red for several.
QColor groupColor(std::size_t group, std::size_t groups)
{
    static const QColor palette[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                                     QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2),
                                     QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf)};
    constexpr std::size_t colours = sizeof palette / sizeof palette[0];
    return groups <= 1 ? runColor : palette[group % colours];
}

// "runs" or "formant_noise = 0.09", and the count of its runs.
QString groupName(const std::string& by, const std::string& group, int runs)
{
    return (by.empty() ? QString("runs") : QString::fromStdString(by + " = " + group)) + QString(" (%1)").arg(runs);
}

// Both values are in Bark. plotTypology fills this by position, so the order of the fields must
// stay F1, then F2'.
struct Category {
    double f1 = 0.0;
    double f2Prime = 0.0;
};

double percent(int part, int whole)
{
    // A side without members counts as 0 % instead of dividing by zero, which happens for a size
    // that no language has. The 100.0 comes first so that the division is not done in integers: 3
    // of 8 gives 37.5.
    return whole > 0 ? 100.0 * part / whole : 0.0;
}

QString qt(const std::string& s)
{
    return QString::fromStdString(s);
}

// A tick interval for a percentage axis up to top.
double percentTick(double top)
{
    // The limits are inclusive: 20 still gets steps of 2 and 50 steps of 5. With the headroom
    // roundUpPercentAxis adds, this keeps an axis to eleven steps at most, as 20 becomes 22 and 50
    // becomes 55.
    return top <= 20 ? 2 : top <= 50 ? 5 : 10;
}

// Ends the axis on a whole number of ticks. A highest bar of 37 takes ticks of 5, and 37 * 1.08 =
// 39.96 rounds up to 40; 97 takes ticks of 10 and would reach 110, so it is held at 100. When
// every bar is 0 the axis still spans one tick, 0 to 2, and not an empty range.
void roundUpPercentAxis(QValueAxis* axis, double highest)
{
    const double tick = percentTick(highest);
    // A little room above the highest bar, but never past 100 %.
    axis->setRange(0, std::min(100.0, std::max(tick, std::ceil(highest * 1.08 / tick) * tick)));
    // Dynamic ticks are counted from the anchor in steps of the interval, so they fall on
    // multiples of tick. A fixed tick count would divide the range evenly instead, and the labels,
    // which show no decimals, could then be rounded.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(tick);
    axis->setLabelFormat("%.0f");
}

bool plotSizes(const std::vector<Run>& runs, const std::string& by, const WorldInventories& world,
               const std::string& dir, std::vector<std::string>& written, std::string& error)
{
    std::map<int, int> runSizes, worldSizes;
    for (const Run& r : runs)
        ++runSizes[r.size];
    for (const WorldLanguage& l : world.languages())
        ++worldSizes[static_cast<int>(l.configuration.size())];
    const int smallest = std::min(runSizes.begin()->first, worldSizes.begin()->first);
    const int largest = std::max(runSizes.rbegin()->first, worldSizes.rbegin()->first);

    // One set of bars for each group of runs, each a share of its own runs.
    const std::vector<std::string> groups = groupsOf(runs);
    auto* series = new QBarSeries;
    double highest = 0.0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::map<int, int> counts;
        int total = 0;
        for (const Run& r : runs)
            if (r.group == groups[g]) {
                ++counts[r.size];
                ++total;
            }
        auto* ours = new QBarSet(groupName(by, groups[g], total));
        ours->setColor(groupColor(g, groups.size()));
        for (int n = smallest; n <= largest; ++n) {
            const double a = percent(counts[n], total);
            *ours << a;
            highest = std::max(highest, a);
        }
        series->append(ours);
    }
    auto* theirs = new QBarSet(QString("world's languages (UPSID, %1)").arg(world.languages().size()));
    theirs->setColor(worldColor);
    QStringList sizes;
    for (int n = smallest; n <= largest; ++n) {
        sizes << QString::number(n);
        const double b = percent(worldSizes[n], static_cast<int>(world.languages().size()));
        *theirs << b;
        highest = std::max(highest, b);
    }
    series->append(theirs);
    QChart* chart = newChart("System sizes: the runs beside the world's languages");
    chart->addSeries(series);
    auto* x = titled(new QBarCategoryAxis, "system size (vowels; vowel qualities of a language)");
    x->append(sizes);
    auto* y = titled(new QValueAxis, "share (%)");
    roundUpPercentAxis(y, highest);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    QChartView view(chart);
    return save(view, dir, "typology_sizes", written, error);
}

// What the rows of a shares picture are: a configuration or a structure.
struct ShareRows {
    const char* title;  // "Configurations", "Structures"
    const char* file;   // "typology_configurations_", ...
    std::function<std::string(const Run&)> ofRun;
    std::function<std::string(const Configuration&)> ofSystem;
    // The rows are configurations, whose repeated regions are pointed out.
    bool regions = false;
};

// A configuration's row says which region it names twice or more: two
// categories that sound nearest to one prototype.
QString configurationLabel(const std::string& text)
{
    const std::optional<Configuration> c = parseConfiguration(text);
    QStringList repeated;
    if (c)
        for (char code : repeatedRegions(*c))
            repeated << QString::fromStdString(vowelSymbolUtf8(code));
    return repeated.isEmpty() ? QString::fromStdString(text)
                              : QString::fromStdString(text) + " (" + repeated.join(", ") + " twice)";
}

std::string structureKey(const Configuration& c)
{
    const VowelStructure s = vowelStructure(c);
    return structureText(s) + ", " + std::to_string(s.heights) + (s.heights == 1 ? " height" : " heights");
}

bool plotShares(const ShareRows& rows, int size, const std::vector<Run>& runs, const std::string& by,
                const WorldInventories& world, const std::string& dir, std::vector<std::string>& written,
                std::string& error)
{
    std::map<std::string, int> runCounts, worldCounts, chanceCounts;
    int runTotal = 0;
    for (const Run& r : runs)
        if (r.size == size) {
            ++runCounts[rows.ofRun(r)];
            ++runTotal;
        }
    const int worldTotal = static_cast<int>(world.languagesOfSize(size));
    for (const WorldLanguage& l : world.languages())
        if (static_cast<int>(l.configuration.size()) == size)
            ++worldCounts[rows.ofSystem(l.configuration)];
    // Chance beside them: the random baseline's systems of this size, named
    // by sound at the default lambda.
    const double lambda = Parameters{}.lambda;
    Random random;
    random.setState(typologyBaselineSeed);
    for (int k = 0; k < randomBaselineSystems; ++k)
        ++chanceCounts[rows.ofSystem(soundConfiguration(randomSystem(size, world.reachableSpace(), random), lambda))];

    // Most frequent first; equally frequent ones in the order of their text.
    auto mostFrequent = [](const std::map<std::string, int>& counts, std::size_t most) {
        std::vector<std::pair<int, std::string>> order;
        for (const auto& [text, count] : counts)
            order.emplace_back(-count, text);
        std::sort(order.begin(), order.end());
        if (order.size() > most)
            order.resize(most);
        return order;
    };
    std::vector<std::string> shown;
    std::set<std::string> seen;
    for (const auto& entry : mostFrequent(worldCounts, mostWorldConfigurations))
        if (seen.insert(entry.second).second)
            shown.push_back(entry.second);
    for (const auto& entry : mostFrequent(runCounts, mostRunConfigurations))
        if (seen.insert(entry.second).second)
            shown.push_back(entry.second);

    auto* theirs = new QBarSet(worldTotal > 0 ? QString("languages with %1 vowel qualities (%2)").arg(size).arg(worldTotal)
                                              : QString("no language has %1 vowel qualities").arg(size));
    theirs->setColor(worldColor);
    QStringList labels;
    double highest = 0.0;
    // A horizontal bar chart draws its first category at the bottom: the
    // most common configurations go last so that they come out on top.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const double b = percent(worldCounts[*it], worldTotal);
        labels << (rows.regions ? configurationLabel(*it) : qt(*it));
        *theirs << b;
        highest = std::max(highest, b);
    }
    // The runs beside the languages on each configuration's row, a set of
    // bars for each group, each a share of its group's runs of this size.
    auto* series = new QHorizontalBarSeries;
    series->append(theirs);
    const std::vector<std::string> groups = groupsOf(runs);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::map<std::string, int> counts;
        int total = 0;
        for (const Run& r : runs)
            if (r.size == size && r.group == groups[g]) {
                ++counts[rows.ofRun(r)];
                ++total;
            }
        if (total == 0 && groups.size() > 1)
            continue;
        auto* ours = new QBarSet(groups.size() > 1 ? groupName(by, groups[g], total)
                                                   : QString("runs with %1 vowels (%2)").arg(size).arg(total));
        ours->setColor(groupColor(g, groups.size()));
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            const double a = percent(counts[*it], total);
            *ours << a;
            highest = std::max(highest, a);
        }
        series->append(ours);
    }
    auto* chance = new QBarSet(QString("random systems (%1, seed %2, named at lambda %3)")
                                   .arg(randomBaselineSystems)
                                   .arg(typologyBaselineSeed)
                                   .arg(lambda));
    chance->setColor(QColor(0xaa, 0xaa, 0xaa));
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const double c = percent(chanceCounts[*it], randomBaselineSystems);
        *chance << c;
        highest = std::max(highest, c);
    }
    series->append(chance);
    std::set<std::string> every;
    for (const auto& entry : runCounts)
        every.insert(entry.first);
    for (const auto& entry : worldCounts)
        every.insert(entry.first);
    const bool leftOut = every.size() > shown.size();
    QChart* chart = newChart(QString("%1 of %2 vowels: the runs beside the world's languages and chance")
                                 .arg(rows.title)
                                 .arg(size));
    chart->addSeries(series);
    auto* categories = titled(new QBarCategoryAxis, "", symbolFont(fontPixels + 3));
    categories->append(labels);
    auto* share = titled(new QValueAxis, QString("share of its side (%)%1")
                                             .arg(leftOut ? "; the rarest are left out" : ""));
    roundUpPercentAxis(share, highest);
    chart->addAxis(categories, Qt::AlignLeft);
    chart->addAxis(share, Qt::AlignBottom);
    series->attachAxis(categories);
    series->attachAxis(share);
    QChartView view(chart);
    // Taller than the other pictures when the configurations need the room:
    // Qt elides a category's label that has less height than its font.
    const QSize room(pictureSize.width(),
                     std::max(pictureSize.height(), configurationChrome + configurationRow * static_cast<int>(shown.size())));
    // A column's picture may still give a row less height than the labels'
    // type needs, and Qt would then cut every label to "...": the type is
    // set smaller, down to a legible floor, until a row holds it.
    const auto cut = [&view]() {
        for (QGraphicsItem* item : view.scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                text && text->isVisible() && text->toPlainText().endsWith("..."))
                return true;
        return false;
    };
    const auto fitRows = [&]() {
        QFont font = categories->labelsFont();
        while (font.pixelSize() > smallestRowLabelPixels && cut()) {
            font.setPixelSize(font.pixelSize() - 1);
            categories->setLabelsFont(font);
            QApplication::processEvents();
        }
    };
    return save(view, dir, rows.file + std::to_string(size), written, error, fitRows, room);
}

bool plotChart(int size, const std::vector<Run>& runs, const std::string& by,
               const std::map<std::string, std::vector<Category>>& categories, const WorldInventories& world,
               const std::string& dir, std::vector<std::string>& written, std::string& error)
{
    // The category means of each group's runs of this size, a colour a group.
    std::vector<QScatterSeries*> groupMeans;
    const std::vector<std::string> groups = groupsOf(runs);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        int runCount = 0;
        auto* means = new QScatterSeries;
        means->setMarkerSize(8);
        QColor fill = groupColor(g, groups.size());
        fill.setAlpha(120);
        means->setColor(fill);
        means->setBorderColor(Qt::transparent);
        for (const Run& r : runs) {
            if (r.size != size || r.group != groups[g])
                continue;
            ++runCount;
            const auto found = categories.find(r.id);
            if (found != categories.end())
                for (const Category& c : found->second)
                    means->append(c.f2Prime, c.f1);
        }
        if (runCount == 0 && groups.size() > 1) {
            delete means;
            continue;
        }
        if (groups.size() > 1)
            means->setName("categories of " + groupName(by, groups[g], runCount));
        else
            means->setName(runCount == 1 ? QString("a shared category of the one run with %1 vowels").arg(size)
                                         : QString("a shared category of one of the %1 runs with %2 vowels")
                                               .arg(runCount)
                                               .arg(size));
        groupMeans.push_back(means);
    }

    const Configuration common = world.mostCommonConfiguration(size);
    auto* prototypes = new QScatterSeries;
    prototypes->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    prototypes->setMarkerSize(12);
    prototypes->setColor(worldColor);
    prototypes->setBorderColor(Qt::black);
    std::vector<std::pair<QPointF, QString>> symbols;
    for (char code : common) {
        const Percept p = prototypePercept(code);
        prototypes->append(p.f2Prime, p.f1);
        symbols.emplace_back(QPointF(p.f2Prime, p.f1), qt(configurationText({code})));
    }
    prototypes->setName(common.empty() ? QString("no language has %1 vowel qualities").arg(size)
                                       : QString("the world's most common system of %1: %2 (%3 of %4 languages)")
                                             .arg(size)
                                             .arg(qt(configurationText(common)))
                                             .arg(qt(languagesCount(world.languagesWith(common))))
                                             .arg(qt(languagesCount(world.languagesOfSize(size)))));

    // Where the synthesiser's vowels end, so that a gap to the edge is seen.
    auto* edge = new QLineSeries;
    edge->setName("the edge of the space the synthesiser reaches");
    edge->setPen(QPen(QColor(0x55, 0x55, 0x55), 1.5, Qt::DashLine));
    const std::vector<Percept>& outline = world.reachableSpace().outline();
    for (const Percept& p : outline)
        edge->append(p.f2Prime, p.f1);
    if (!outline.empty())
        edge->append(outline.front().f2Prime, outline.front().f1);

    QChart* chart = newChart(QString("Systems of %1 vowels: category means of the runs, the world's most common").arg(size));
    auto* x = titled(new QValueAxis, "F2' (Bark)");
    auto* y = titled(new QValueAxis, "F1 (Bark)");
    // As phoneticians draw it: front vowels left, high vowels on top.
    x->setReverse(true);
    y->setReverse(true);
    x->setRange(7, 16);
    x->setTickCount(10);
    x->setLabelFormat("%.0f");
    // Room below the lowest vowels for their symbols.
    y->setRange(1, 9);
    y->setTickCount(9);
    y->setLabelFormat("%.0f");
    chart->addAxis(x, Qt::AlignTop);
    chart->addAxis(y, Qt::AlignRight);
    std::vector<QXYSeries*> drawn = {edge};
    drawn.insert(drawn.end(), groupMeans.begin(), groupMeans.end());
    drawn.push_back(prototypes);
    for (QXYSeries* s : drawn) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    chart->legend()->setFont(symbolFont(fontPixels));
    QChartView view(chart);
    std::vector<QGraphicsSimpleTextItem*> items;
    for (const auto& s : symbols) {
        auto* item = new QGraphicsSimpleTextItem(s.second, chart);
        item->setFont(symbolFont(28));
        item->setBrush(worldColor.darker(150));
        items.push_back(item);
    }
    return save(view, dir, "typology_chart_" + std::to_string(size), written, error, [&]() {
        for (std::size_t k = 0; k < symbols.size(); ++k)
            items[k]->setPos(chart->mapToPosition(symbols[k].first, prototypes) + QPointF(8, -34));
    });
}

}  // namespace

bool plotTypology(const std::string& sweepDir, const std::string& dir, std::vector<std::string>& written,
                  std::string& error, const std::string& by)
{
    TsvTable typology, systems;
    if (!readTsvFile(sweepDir + "/typology.tsv", typology, error) ||
        !readTsvFile(sweepDir + "/systems.tsv", systems, error))
        return false;
    const int id = typology.column("run_id"), size = typology.column("system_size"),
              configuration = typology.column("configuration");
    const int categoryRun = systems.column("run_id"), f1 = systems.column("f1_bark"),
              f2 = systems.column("f2_prime_bark"), share = systems.column("share");
    const int group = by.empty() ? -1 : typology.column(by);
    const int front = typology.column("front_periphery"), back = typology.column("back_periphery"),
              central = typology.column("central"), heights = typology.column("heights");
    if (front < 0 || back < 0 || central < 0 || heights < 0) {
        error = sweepDir + ": typology.tsv lacks the structure's columns (rerun 'nolva-sweep typology " + sweepDir + "')";
        return false;
    }
    if (!by.empty() && group < 0) {
        error = sweepDir + "/typology.tsv: no column '" + by + "' (rerun 'nolva-sweep typology " + sweepDir + "')";
        return false;
    }
    if (id < 0 || size < 0 || configuration < 0 || categoryRun < 0 || f1 < 0 || f2 < 0 || share < 0) {
        error = sweepDir + ": typology.tsv or systems.tsv lacks a column (rerun 'nolva-sweep typology " + sweepDir + "')";
        return false;
    }
    std::vector<Run> runs;
    for (const auto& row : typology.rows) {
        double n = 0.0;
        if (!readTsvNumber(row[static_cast<std::size_t>(size)], n) || std::isnan(n)) {
            error = sweepDir + "/typology.tsv: run " + row[static_cast<std::size_t>(id)] + " has no system size";
            return false;
        }
        const std::string& text = row[static_cast<std::size_t>(configuration)];
        // The structure as the comparison gave it, from its own columns.
        std::string structure;
        if (front >= 0 && back >= 0 && central >= 0 && heights >= 0) {
            const std::string& h = row[static_cast<std::size_t>(heights)];
            structure = row[static_cast<std::size_t>(front)] + "+" + row[static_cast<std::size_t>(back)] + "+" +
                        row[static_cast<std::size_t>(central)] + ", " + h + (h == "1" ? " height" : " heights");
        }
        runs.push_back({row[static_cast<std::size_t>(id)], static_cast<int>(n), text == tsvMissing ? "" : text,
                        group < 0 ? "" : row[static_cast<std::size_t>(group)], structure});
    }
    if (runs.empty()) {
        error = sweepDir + "/typology.tsv: no runs";
        return false;
    }
    // The categories that make up each run's system, as the comparison
    // counted them.
    std::map<std::string, std::vector<Category>> categories;
    const double counted = MeasureOptions{}.share;
    for (const auto& row : systems.rows) {
        double f1Bark = 0.0, f2Bark = 0.0, s = 0.0;
        if (readTsvNumber(row[static_cast<std::size_t>(share)], s) && s >= counted &&
            readTsvNumber(row[static_cast<std::size_t>(f1)], f1Bark) &&
            readTsvNumber(row[static_cast<std::size_t>(f2)], f2Bark))
            categories[row[static_cast<std::size_t>(categoryRun)]].push_back({f1Bark, f2Bark});
    }

    const std::optional<WorldInventories> world = loadWorldInventories(error);
    if (!world)
        return false;
    if (!plotSizes(runs, by, *world, dir, written, error))
        return false;
    std::set<int> sizes;
    for (const Run& r : runs)
        sizes.insert(r.size);
    for (int n : sizes) {
        if (n == 0)
            continue;
        const ShareRows configurations{"Configurations", "typology_configurations_",
                                       [](const Run& r) { return r.configuration; },
                                       [](const Configuration& c) { return configurationText(c); }, true};
        const ShareRows structures{"Structures", "typology_structures_", [](const Run& r) { return r.structure; },
                                   structureKey};
        if (!plotShares(configurations, n, runs, by, *world, dir, written, error) ||
            !plotShares(structures, n, runs, by, *world, dir, written, error) ||
            !plotChart(n, runs, by, categories, *world, dir, written, error))
            return false;
    }
    return true;
}
