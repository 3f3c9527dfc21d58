/*
 * Shows the document's measured vowel categories as a table, a plot and a caption. A change in the
 * document calls viewsChanged, which only starts a timer; its timeout runs refresh, which stores a
 * measurement in current and fills all the parts from it. The plot keeps a pointer to current
 * rather than a copy, so it paints whatever the last refresh stored. A burst of changes therefore
 * costs one refresh.
 */
#include "views/VowelSystemView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "document/MeasureTable.h"
#include "document/Nolvadoc.h"
#include "document/TypologyTable.h"
#include "model/Parameters.h"
#include "model/VowelSymbol.h"
#include "views/TypologyCaption.h"
#include "views/PaintSurface.h"

namespace {

// The table is rebuilt at most this often; the measurement it shows comes
// as often as the document's time share for measuring allows.
constexpr qint64 minimumRefreshMs = 250;

// An unknown code gives a question mark, so its category still shows in the table and the plot.
QString symbolText(char code)
{
    const char32_t symbol = vowelSymbolUnicode(code);
    if (symbol == 0)
        return QStringLiteral("?");
    return QString::fromUcs4(&symbol, 1);
}

QStringList phoneticFaces()
{
    return {QStringLiteral("Doulos SIL"), QStringLiteral("Charis SIL"), QStringLiteral("Arial"),
            QStringLiteral("Liberation Sans")};
}

// The item has no owner until the caller hands it to a table with setItem.
QTableWidgetItem* numberItem(double value, int decimals)
{
    auto* item = new QTableWidgetItem(QString::number(value, 'f', decimals));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

CVowelSystemPlot::CVowelSystemPlot(QWidget* parent)
    : QWidget(parent),
      frame(150, 450, 600, 50, 17.0, 8.0, 8.0, 1.0, 2.0, 1.0, "F2'(Bark)", "F1(Bark)")
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 90);
}

void CVowelSystemPlot::OnDraw(PaintSurface& surface) const
{
    preparePlot(surface, frame);
    // No measurement has been set yet, so only the empty frame is shown.
    if (!measurement)
        return;
    const QFont symbolFont = PaintSurface::makeFont(phoneticFaces(), surface.textCell(45));
    surface.selectFont(symbolFont);
    surface.setBackgroundMode(BackgroundMode::Transparent);
    surface.setTextAlign(TextAlign::CentreTop);
    // Least shared first, so the shared ones are drawn on top.
    std::vector<const VowelCategory*> order;
    for (const VowelCategory& c : measurement->categories)
        order.push_back(&c);
    // The sort is stable, so categories with equal shares keep the measurement's order and overlap
    // the same way at each repaint.
    std::stable_sort(order.begin(), order.end(),
                     [](const VowelCategory* a, const VowelCategory* b) { return a->share < b->share; });
    for (const VowelCategory* c : order) {
        int x = 0;
        int y = 0;
        frame.markerPoint(c->f2PrimeBark, c->f1Bark, x, y);
        // Share 0 gives grey 200, still visible on white, 0.25 gives 150, and 1 gives black; the
        // clamp keeps the colour in range for a share outside 0 to 1.
        const int grey = static_cast<int>(std::lround(200.0 * (1.0 - std::clamp(c->share, 0.0, 1.0))));
        // A category that reaches the measurement's own share threshold is dark blue instead: with
        // a threshold of 0.5, a share of 0.5 is blue and 0.25 is grey 150.
        surface.setTextColour(c->share >= measurement->share ? QColor(0, 0, 160) : QColor(grey, grey, grey));
        // Centred on the mean: the cell's top half above the point.
        surface.textOut(x, y + surface.textCell(45) / 2, symbolText(c->symbol));
    }
}

void CVowelSystemPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintSurface surface(painter);
    surface.setPlacement(plotPlacement(*this));
    OnDraw(surface);
}

CVowelSystemView::CVowelSystemView(CVornixDoc* doc, QWidget* parent) : QWidget(parent), document(doc)
{
    setWindowTitle(tr("Vowel System"));
    categories = new QTableWidget(0, 5, this);
    categories->setHorizontalHeaderLabels(
        {tr("Symbol"), tr("F1 (Bark)"), tr("F2' (Bark)"), tr("Share of agents"), tr("Success")});
    categories->verticalHeader()->setVisible(false);
    categories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    categories->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    means = new CVowelSystemPlot(this);

    auto* summary = new QLabel(this);
    // refresh finds this label by its object name, so the two strings have to stay the same.
    summary->setObjectName(QStringLiteral("summary"));
    std::string error;
    // If loading yields nothing, world stays empty and the error text becomes the reason given in
    // the caption.
    world = loadWorldInventories(error);
    worldError = QString::fromStdString(error);
    worldCaption = new QLabel(this);
    worldCaption->setObjectName(QStringLiteral("typology"));
    worldCaption->setWordWrap(true);
    worldCaption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* left = new QVBoxLayout;
    left->addWidget(summary);
    left->addWidget(categories, 1);
    left->addWidget(worldCaption);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 0);
    layout->addWidget(means, 1);

    pending = new QTimer(this);
    // One timeout per start: the timer rests until viewsChanged starts it again.
    pending->setSingleShot(true);
    connect(pending, &QTimer::timeout, this, &CVowelSystemView::refresh);
    if (document)
        viewListener = document->addViewListener([this] { viewsChanged(); });
    // Comes last because refresh uses the table, the plot, the caption and the loaded inventories.
    refresh();
}

CVowelSystemView::~CVowelSystemView()
{
    // The listener captured this view, so it must be gone before the view is; the document has to
    // outlive the view for this call.
    if (document)
        document->removeListener(viewListener);
}

void CVowelSystemView::viewsChanged()
{
    // The refresh already waiting will read the document's state at that time, so it covers this
    // change too.
    if (pending->isActive())
        return;
    const qint64 since = sinceMeasured.isValid() ? sinceMeasured.elapsed() : minimumRefreshMs;
    // Rounded up, so that a fraction of a millisecond does not make the timer fire before the
    // measurement is due.
    const qint64 due = document ? std::chrono::ceil<std::chrono::milliseconds>(
                                      document->latestMeasurement().untilDue(LatestMeasurement::Clock::now()))
                                      .count()
                                : 0;
    // The longer of the two waits counts, up to 2000 ms: 100 ms after the last refresh with 400 ms
    // until due, max(150, 400) gives 400, while 5000 ms until due is cut to 2000.
    pending->start(static_cast<int>(std::min<qint64>(2000, std::max(minimumRefreshMs - since, due))));
}

void CVowelSystemView::refresh()
{
    current = document ? document->latestMeasurement().fresh(*document) : VowelSystemMeasurement{};
    // Restarted after measuring, so the time the measurement itself took does not count towards
    // the minimum interval.
    sinceMeasured.start();

    // Surplus rows are dropped with their items, and setItem below deletes the item it replaces,
    // so repeated refreshes do not pile up items.
    categories->setRowCount(static_cast<int>(current.categories.size()));
    const QFont symbolFont(phoneticFaces().front(), font().pointSize() + 3);
    for (int row = 0; row < categories->rowCount(); ++row) {
        const VowelCategory& c = current.categories[static_cast<std::size_t>(row)];
        auto* symbol = new QTableWidgetItem(symbolText(c.symbol));
        symbol->setFont(symbolFont);
        symbol->setTextAlignment(Qt::AlignCenter);
        categories->setItem(row, 0, symbol);
        categories->setItem(row, 1, numberItem(c.f1Bark, 2));
        categories->setItem(row, 2, numberItem(c.f2PrimeBark, 2));
        categories->setItem(row, 3, numberItem(c.share * 100.0, 0));
        // The share is stored as a fraction, so 0.25 reads "25 %"; the sign is appended once the
        // item is in the table.
        categories->item(row, 3)->setText(categories->item(row, 3)->text() + QStringLiteral(" %"));
        categories->setItem(row, 4, numberItem(c.successRatio, 2));
    }
    if (auto* summary = findChild<QLabel*>(QStringLiteral("summary")))
        summary->setText(tr("%1 agents, %2 games: %3 categories, %4 shared by at least %5 % of the agents")
                             .arg(current.agents)
                             .arg(current.games)
                             .arg(current.categories.size())
                             .arg(current.systemSize)
                             .arg(QString::number(current.share * 100.0, 'f', 0)));
    // Without a document the default parameters supply lambda, so the caption can still be built.
    const double lambda = document ? document->simulation().params.lambda : Parameters{}.lambda;
    worldCaption->setText(typologyCaption(current, world ? &*world : nullptr, worldError, lambda));
    // The address is the same each time; the call matters because it also schedules the plot's
    // repaint.
    means->setMeasurement(&current);
}

std::string CVowelSystemView::tsv() const
{
    // Writes the measurement of the last refresh, without taking a new one, so the text agrees
    // with the table on the screen.
    return categoryHeader() + '\n' + categoryRows(current);
}
