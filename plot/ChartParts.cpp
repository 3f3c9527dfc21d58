#include "plot/ChartParts.h"

#include <QFontMetricsF>
#include <QPen>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <set>

#include "plot/PictureFiles.h"

namespace {

constexpr int bandAlpha = 60;

}  // namespace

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
void niceAxis(QValueAxis* a, double low, double high, int target, bool wholeNumbers, bool snap)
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
// the lowest and highest value drawn.
std::pair<double, double> addBandedLine(QChart* chart, QValueAxis* x, QValueAxis* y, const QString& name,
                                        const std::map<double, Accumulator>& samples, QColor color, bool dashed,
                                        bool withBand)
{
    auto* line = new QLineSeries;
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    line->setName(labelHtml(name, pictureFont()));
    double bottom = INFINITY, top = -INFINITY;
    for (const auto& [at, values] : samples) {
        if (values.count == 0)
            continue;
        const double spread = withBand ? values.spread() : 0.0;
        bottom = std::min(bottom, values.mean - spread);
        top = std::max(top, values.mean + spread);
        line->append(at, values.mean);
        upper->append(at, values.mean + spread);
        lower->append(at, values.mean - spread);
    }
    if (withBand) {
        auto* band = new QAreaSeries(upper, lower);
        QColor fill = color;
        fill.setAlpha(bandAlpha);
        band->setBrush(fill);
        band->setPen(Qt::NoPen);
        attach(chart, band, x, y);
        chart->legend()->markers(band).first()->setVisible(false);
    } else {
        delete upper;
        delete lower;
    }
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
