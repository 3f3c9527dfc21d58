/*
 * Turns the sweep's collected series and one run's vowels into charts and saves them. Each
 * function builds a chart and its axes, adds the series, and hands a view to savePictures(); the
 * ranges come from the data, except for the vowel picture, where they are fixed. Counts and
 * symbols are plain scene items, so they get their places in the callback that runs after the
 * layout, when chart values can be mapped to pixels. In the functions that draw several pictures,
 * a failure adds a line to error and the loop goes on.
 */
#include "plot/SweepPlots.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "model/Synthesiser.h"
#include "plot/ChartParts.h"
#include "plot/DotPlacement.h"
#include "plot/PictureFiles.h"

namespace {

// Series beyond what a picture can show are left out, and the user told.
template <typename Map>
std::vector<typename Map::const_iterator> shownSeries(const Map& series, const std::string& picture)
{
    // Holds iterators into the caller's map, not copies, so the map must outlive the result. The
    // map's key order decides which series are kept.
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
// Counts beyond this many in one picture get no label; their dots are still drawn.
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

}  // namespace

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
        // The union over all series, also those shownSeries() leaves out. A value whose runs all
        // lack a size is here too, because readFinal() makes the point before it looks at the
        // size.
        std::set<double> values;
        for (const auto& [key, series] : data.bySize[p])
            for (const auto& entry : series.points)
                values.insert(entry.first);
        // Texts (start files) are categories in the run list's order.
        const bool categories = column.isText() || unevenValues(values);
        std::map<double, double> position;  // a value's place on the axis
        // The right side is evaluated before position[v] inserts, so size() counts only the
        // earlier values: 0, 0.001 and 0.01 get the places 0, 1 and 2. On a value axis the place
        // is the value itself.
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
            // The places run from 0 to n - 1, so the axis reaches half a step past both ends:
            // three categories span -0.5 to 2.5.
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
        // A dot that stands for several runs: where it lies in chart values, and the series
        // through which that is mapped to pixels.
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
        // The smallest distance between neighbouring places, which is 1 for categories. It stays
        // infinite when there is only one value.
        double gap = INFINITY;
        for (auto v = values.begin(); v != values.end() && std::next(v) != values.end(); ++v)
            gap = std::min(gap, position[*std::next(v)] - position[*v]);
        // How far the first series' dots are moved from their value; the margin of a value axis
        // leaves at least twice this at each end.
        const double reach = std::fabs(dotOffset(0, shown.size(), gap, categories));
        std::vector<QLineSeries*> meanLines;
        for (const auto& it : shown) {
            const std::string& label = it->second.label;
            const double offset = dotOffset(k, shown.size(), gap, categories);
            // Keyed by place instead of value, so that the joining of points below and the drawing
            // work in the axis's own units.
            std::map<double, SweepData::Point> placed;
            for (const auto& [value, point] : it->second.points)
                placed[position[value]] = point;
            // Where two points are joined, the sizes' statistics and the runs at each size are
            // both added up, so that ×n still counts every run.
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
            // The thirteenth series and those after it are dashed. This reads k before
            // seriesColor(k++) moves it on.
            const bool dashed = k >= 12;
            const QColor color = seriesColor(k++);
            addBandedLine(chart, x, y,
                          label.empty() ? QString("mean over seeds, ±1 sd") : QString::fromStdString(label), means,
                          color, dashed);
            // The cast relies on addBandedLine() adding the mean's line as its last series. The
            // callback below takes the line's points to keep the counts off it.
            meanLines.push_back(static_cast<QLineSeries*>(chart->series().back()));
            // One dot per size reached, hollow so the mean's line stays
            // apart from it; how many runs reached it is written beside it.
            auto* dots = new QScatterSeries;
            dots->setName("runs (×n: n runs at one value)");
            dots->setMarkerSize(9);
            dots->setColor(Qt::white);
            dots->setBorderColor(color.darker(130));
            dots->setPen(QPen(color.darker(130), 2));
            // Five runs with sizes 4, 4, 4, 5 and 5 give a dot at 4 marked ×3 and one at 5 marked
            // ×2, while the mean's line passes at 4.4. Only the dots are moved by offset; the line
            // stays on the value. A single run's dot gets no count.
            for (const auto& [at, point] : points)
                for (const auto& [size, runs] : point.runsAt) {
                    dots->append(at + offset, static_cast<double>(size));
                    highest = std::max(highest, static_cast<double>(size));
                    if (runs > 1 && counts.size() < mostCountLabels)
                        counts.push_back({QPointF(at + offset, static_cast<double>(size)), runs, dots});
                }
            attach(chart, dots, x, y);
            allDots.push_back(dots);
            // k has already moved on, so this holds from the second series on: one legend entry
            // stands for the dots of all series.
            if (k > 1)
                chart->legend()->markers(dots).first()->setVisible(false);
        }
        if (categories) {
            x->setRange(-0.5, static_cast<double>(values.size()) - 0.5);
        } else {
            // A margin so that the dots at the ends show.
            const double margin = right > left ? std::max((right - left) * 0.04, 2.0 * reach) : 0.0;
            // With values from 1 to 11 and a reach of 0.3 the margin is the larger of 0.4 and 0.6,
            // so 0.4 to 11.6 is asked for. A single value gets no margin.
            niceAxis(x, left - margin, right + margin, 8);
        }
        // At least one whole category above the highest dot, so that it and its count have room: a
        // highest size of 7 asks for 8.
        niceAxis(y, 0, std::ceil(highest + 1), 8, true);
        keepLegendReadable(chart, data.columns);
        // The view takes over the chart with its axes, series and child items, and all of them go
        // when this round of the loop ends. The pointers gathered above must not be kept longer.
        QChartView view(chart);
        // labels[n] belongs to counts[n]; the callback pairs them by index, so both must keep the
        // same order and length.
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
                    // New labels can change the room left for the plot. Pending layout events are
                    // handled first, so that mapToPosition() below answers for the final layout.
                    QApplication::processEvents();
                }
                // Each count beside its dot where no mean's line passes and
                // no other dot or count lies.
                std::vector<PlacedSegment> lines;
                for (QLineSeries* line : meanLines) {
                    const QList<QPointF> at = line->points();
                    // Starts at the second point, since each segment joins a point to the one
                    // before it; a mean with a single point gives no segment.
                    for (qsizetype n = 1; n < at.size(); ++n) {
                        const QPointF a = chart->mapToPosition(at[n - 1], line), b = chart->mapToPosition(at[n], line);
                        lines.push_back({a.x(), a.y(), b.x(), b.y()});
                    }
                }
                // Half the marker size of 9 and half the pen's width of 2: 4.5 + 1 = 5.5 pixels.
                constexpr double radius = 5.5;
                // Every dot of every series is entered before the first count is placed, so that a
                // count also keeps clear of dots drawn later.
                std::vector<PlacedBox> taken;
                for (QScatterSeries* dots : allDots)
                    for (const QPointF& at : dots->points()) {
                        const QPointF p = chart->mapToPosition(at, dots);
                        taken.push_back({p.x() - radius, p.y() - radius, 2 * radius, 2 * radius});
                    }
                for (std::size_t n = 0; n < counts.size(); ++n) {
                    const QPointF p = chart->mapToPosition(counts[n].at, counts[n].series);
                    const QRectF size = labels[n]->boundingRect();
                    const PlacedBox box = placeCount(p.x(), p.y(), radius, size.width(), size.height(), lines, taken);
                    labels[n]->setPos(box.left, box.top);
                }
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
    // What differs between the two pictures. success picks both the figure taken from each step
    // and the way the y axis is fitted.
    struct Figure {
        bool success;
        const char* name;
        const char* title;
        const char* yTitle;
    };
    const Figure figures[] = {
        {true, "success_over_games", "Success over the games",
         data.windowedSuccess ? "share of successful games since last measurement"
                              : "average success (exponential mean, last ~10 games)"},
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
        // top and last start at 1 so that neither axis shrinks to nothing when the data are empty
        // or all zero.
        double top = 1.0, last = 1.0, bottom = INFINITY;
        const auto shown = shownSeries(data.overGames, f.name);
        // Decided by the series really drawn, not by all there are. The title then says that the
        // bands are missing.
        const bool bands = shown.size() <= mostBandedSeries;
        if (!bands)
            chart->setTitle(QString(f.title) + " (means over seeds; bands left out for " +
                            QString::number(shown.size()) + " series)");
        for (const auto& it : shown) {
            std::map<double, Accumulator> samples;
            // Copied out of data, which is const and serves both pictures; the joining below
            // changes only the copy.
            for (const auto& [games, step] : it->second.points)
                samples[games] = f.success ? step.success : step.vowels;
            samples = thinned(samples, [](Accumulator& into, const Accumulator& from) { into.join(from); });
            // The map is ordered by games, so its last key is the latest row of this series.
            if (!samples.empty())
                last = std::max(last, samples.rbegin()->first);
            const QString label = it->second.label.empty() ? QString("mean over seeds, ±1 sd")
                                                           : QString::fromStdString(it->second.label);
            const bool dashed = k >= 12;
            const auto [low, high] = addBandedLine(chart, x, y, label, samples, seriesColor(k++), dashed, bands);
            // A low of 0.62 starts the success axis near 0.62, and one below zero, which a band
            // can reach, is raised to 0. With no series bottom stays infinite and the axis starts
            // at 0.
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
    // run.values runs parallel to varied: entry k is this run's cell of column k. A text is shown
    // by its label, a number as it was written.
    for (std::size_t k = 0; k < varied.size(); ++k)
        what << parameterLabel(varied[k].name()) + " " +
                    QString::fromStdString(varied[k].isText() ? varied[k].labelOf(run.values[k]) : run.values[k]);
    what << "seed " + QString::number(run.seed);
    QChart* chart = newChart("");
    // Set after newChart() because the line breaks depend on the chart's own title font. The 60
    // pixels keep the title off the picture's edges.
    chart->setTitle(labelHtml("Final vowels of run " + QString::fromStdString(run.id) + " (" + what.join(", ") + ")",
                              chart->titleFont(), pictureLayoutWidth() - 60));
    QValueAxis* x = axis("F2' (Bark)");
    QValueAxis* y = axis("F1 (Bark)");
    // As phoneticians draw it: front vowels left, high vowels on top.
    x->setReverse(true);
    y->setReverse(true);
    // Fixed ranges let the pictures of different runs be compared directly. Ten ticks from 7 to 16
    // and eight from 1 to 8 put one tick on each whole Bark. With both axes reversed, their low
    // ends meet at the top right, where the axes are drawn.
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
    // items[k] and cards[k] belong to picture.symbols[k]; the callback relies on the shared index.
    std::vector<QGraphicsRectItem*> cards;
    for (const auto& s : picture.symbols) {
        auto* card = new QGraphicsRectItem(chart);
        card->setBrush(QColor(255, 255, 255, 225));
        card->setPen(QPen(QColor(0, 0, 0, 60), 1));
        // Cards at 30 and symbols at 31: the text lies over its own card, and also over the card
        // of a neighbour that overlaps it.
        card->setZValue(30);
        auto* item = new QGraphicsSimpleTextItem(s.text, chart);
        QFont font(pictureFamily);
        font.setPixelSize(26);
        item->setFont(font);
        item->setBrush(s.shared ? QColor(Qt::black) : QColor(140, 140, 140));
        item->setZValue(31);
        items.push_back(item);
        cards.push_back(card);
    }
    return savePictures(view, dir, "vowels_" + run.id, written, error, [&]() {
        for (std::size_t k = 0; k < picture.symbols.size(); ++k) {
            // Pixels grow downwards, so this puts the symbol to the right of its centre and above
            // it.
            items[k]->setPos(chart->mapToPosition(picture.symbols[k].at, centres) + QPointF(6, -30));
            // Needs the symbol's new position, so it comes second. The card is 2 pixels wider on
            // each side and 1 pixel shorter at top and bottom than the text's box. Scene
            // coordinates serve as the card's own only while the chart lies at the scene's origin.
            cards[k]->setRect(items[k]->sceneBoundingRect().adjusted(-2, 1, 2, -1));
        }
    });
}
