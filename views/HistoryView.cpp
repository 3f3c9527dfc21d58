#include "views/HistoryView.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "document/Nolvadoc.h"

namespace {

// Redrawing the chart costs far more than a game: a few times a second is
// enough to watch a run.
constexpr qint64 redrawIntervalMs = 250;

// The series is made without a parent: the chart owns it once addSeries() has taken it.
QLineSeries* lineSeries(const QString& name, const QColor& colour, qreal width = 2.0)
{
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(width);
    series->setPen(pen);
    return series;
}

} // namespace

double roundTickStep(double span)
{
    // 1, 2 or 5 times a power of ten, whole games, about six ticks.
    if (!(span > 0.0) || !std::isfinite(span))
        return 1.0;
    // A span of 1000 gives rough 166.7 and step 100; 1 x 100 is too small and 2 x 100 is enough,
    // so the ticks stand 200 apart.
    const double rough = span / 6.0;
    double step = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (step * factor >= rough) {
            step *= factor;
            break;
        }
    // A span of 3 games comes out as 0.5 and is raised to 1: the axis labels have no decimals, so
    // half steps would repeat numbers.
    return std::max(1.0, step);
}

CHistoryView::CHistoryView(CVornixDoc* doc, QWidget* parent) : QWidget(parent), document(doc)
{
    setWindowTitle(tr("History"));
    chart = new QChart;
    chart->setTitle(tr("History of the population"));
    chart->legend()->setAlignment(Qt::AlignBottom);

    success = lineSeries(tr("Success"), QColor(200, 60, 40));
    // Counted exactly over the games between two points, beside the running
    // average that follows about the last ten.
    successShare = lineSeries(tr("Successful games since the point before"), QColor(230, 140, 40));
    vowelsMean = lineSeries(tr("Vowels/agent"), QColor(40, 90, 200));
    vowelsMin = new QLineSeries(this);
    vowelsMax = new QLineSeries(this);
    vowelsBand = new QAreaSeries(vowelsMax, vowelsMin);
    vowelsBand->setName(tr("Vowels/agent, fewest to most"));
    vowelsBand->setBrush(QColor(40, 90, 200, 50));
    vowelsBand->setPen(Qt::NoPen);
    agents = lineSeries(tr("Agents"), QColor(90, 90, 90), 1.5);
    systemSize = lineSeries(tr("System size"), QColor(30, 150, 60));

    gamesAxis = new QValueAxis;
    gamesAxis->setTitleText(tr("Games played"));
    gamesAxis->setLabelFormat(QStringLiteral("%.0f"));
    countAxis = new QValueAxis;
    countAxis->setTitleText(tr("Vowels, agents, categories"));
    countAxis->setLabelFormat(QStringLiteral("%.0f"));
    successAxis = new QValueAxis;
    successAxis->setTitleText(tr("Success"));
    successAxis->setRange(0.0, 1.0);
    successAxis->setTickCount(6);
    successAxis->setLabelFormat(QStringLiteral("%.1f"));
    chart->addAxis(gamesAxis, Qt::AlignBottom);
    chart->addAxis(countAxis, Qt::AlignLeft);
    chart->addAxis(successAxis, Qt::AlignRight);

    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(vowelsBand), static_cast<QAbstractSeries*>(vowelsMean),
          static_cast<QAbstractSeries*>(agents), static_cast<QAbstractSeries*>(systemSize)}) {
        chart->addSeries(series);
        series->attachAxis(gamesAxis);
        series->attachAxis(countAxis);
    }
    chart->addSeries(success);
    success->attachAxis(gamesAxis);
    success->attachAxis(successAxis);
    chart->addSeries(successShare);
    successShare->attachAxis(gamesAxis);
    successShare->attachAxis(successAxis);

    view = new QChartView(chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    if (document) {
        document->keepHistory();
        gameListener = document->addGameListener([this] { gamePlayed(); });
        // The views are told when a batch ends and during continuous play:
        // shortly after, the chart catches up with the last game.
        catchUp = new QTimer(this);
        catchUp->setSingleShot(true);
        catchUp->setInterval(static_cast<int>(redrawIntervalMs));
        // While the games go on the sampler keeps the chart; only once they
        // have stopped (no update for a while) is the last game measured.
        connect(catchUp, &QTimer::timeout, this, [this] {
            if (updatedSince) {
                updatedSince = false;
                catchUp->start();
                return;
            }
            if (history().samples().empty() || history().samples().back().games != document->gamesPlayed)
                refresh();
        });
        viewListener = document->addViewListener([this] {
            updatedSince = catchUp->isActive();
            if (!updatedSince)
                catchUp->start();
        });
    }
    refresh();
}

CHistoryView::~CHistoryView()
{
    // Both listeners capture this view and must not be called once it is gone.
    if (document) {
        document->removeListener(gameListener);
        document->removeListener(viewListener);
    }
}

// Falls back to the empty history, so callers need no null test and redraw() then shows an empty
// chart.
const GameHistory& CHistoryView::history() const
{
    if (document && document->history())
        return *document->history();
    return none;
}

// Draws what is recorded without taking a sample. The interval counts from the start of the last
// redraw, whichever path caused it.
void CHistoryView::gamePlayed()
{
    // The document has recorded the game already.
    if (sinceRedraw.isValid() && sinceRedraw.elapsed() < redrawIntervalMs)
        return;
    redraw();
    // A Multiple batch holds the program: lay the chart out and paint it now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (view->isVisible())
        view->viewport()->repaint();
}

void CHistoryView::refresh()
{
    if (document && document->history())
        document->history()->sample(*document);
    redraw();
}

void CHistoryView::redraw()
{
    sinceRedraw.start();
    QList<QPointF> s, share, mean, low, high, n, size;
    double most = 1.0;
    const GameHistory& recorder = history();
    for (const VowelSystemMeasurement& m : recorder.samples()) {
        const double x = static_cast<double>(m.games);
        s.append(QPointF(x, m.averageSuccess));
        if (!std::isnan(m.successShare))
            share.append(QPointF(x, m.successShare));
        n.append(QPointF(x, m.agents));
        size.append(QPointF(x, m.systemSize));
        most = std::max({most, static_cast<double>(m.agents), static_cast<double>(m.systemSize)});
        if (m.agents > 0) {
            mean.append(QPointF(x, m.vowelsMean));
            low.append(QPointF(x, m.vowelsMin));
            high.append(QPointF(x, m.vowelsMax));
            most = std::max(most, static_cast<double>(m.vowelsMax));
        }
    }
    success->replace(s);
    successShare->replace(share);
    vowelsMean->replace(mean);
    vowelsMin->replace(low);
    vowelsMax->replace(high);
    agents->replace(n);
    systemSize->replace(size);
    const double first = recorder.samples().empty() ? 0.0 : recorder.samples().front().games;
    const double last = recorder.samples().empty() ? 0.0 : recorder.samples().back().games;
    // The axis ends at the data, with ticks at distinct round numbers.
    const double end = std::max(last, first + 1.0);
    const double step = roundTickStep(end - first);
    // The interval goes first: a range many times wider than the last one,
    // laid out with the last interval, would make a tick for every game.
    gamesAxis->setTickType(QValueAxis::TicksDynamic);
    gamesAxis->setTickAnchor(0.0);
    if (step > gamesAxis->tickInterval()) {
        gamesAxis->setTickInterval(step);
        gamesAxis->setRange(first, end);
    } else {
        gamesAxis->setRange(first, end);
        gamesAxis->setTickInterval(step);
    }
    countAxis->setRange(0.0, std::ceil(most * 1.1));
    countAxis->applyNiceNumbers();
}
