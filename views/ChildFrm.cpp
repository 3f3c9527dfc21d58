#include "views/ChildFrm.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "document/Nolvadoc.h"
#include "views/Nolvaview.h"
#include "views/SpaceView.h"
#include "views/TextView.h"

namespace {

constexpr int paneWidth = 300;
constexpr int paneHeight = 220;
// Wide enough to grab, like the bars of a classic static splitter.
constexpr int splitterBarWidth = 6;
// When the screen does not say how often it shows a frame.
constexpr double defaultFrameRate = 60.0;
// The most of the time that painting the panes takes while the games go on.
constexpr double paintShare = 0.15;

} // namespace

CChildFrame::CChildFrame(CVornixDoc* doc, QWidget* parent) : QWidget(parent), document(doc)
{
    resize(600, 490);

    rows = new QSplitter(Qt::Vertical, this);
    topRow = new QSplitter(Qt::Horizontal, rows);
    bottomRow = new QSplitter(Qt::Horizontal, rows);
    for (QSplitter* splitter : {rows, topRow, bottomRow}) {
        splitter->setChildrenCollapsible(false);
        splitter->setOpaqueResize(true);
        splitter->setHandleWidth(splitterBarWidth);
    }

    // The creation order decides the halves: the top-right view gets the even
    // instance number (second half), the bottom-right the next, odd one.
    space = new CSpaceView(doc);
    vowelsTop = new CVornixView(doc);
    vowelsBottom = new CVornixView(doc);
    text = new CTextView(doc);

    topRow->addWidget(space);
    topRow->addWidget(vowelsTop);
    bottomRow->addWidget(text);
    bottomRow->addWidget(vowelsBottom);
    topRow->setSizes({paneWidth, paneWidth});
    bottomRow->setSizes({paneWidth, paneWidth});
    rows->setSizes({paneHeight, paneHeight});

    // The two rows share their column widths, as the bars of one grid.
    connect(topRow, &QSplitter::splitterMoved, this,
            [this] { bottomRow->setSizes(topRow->sizes()); });
    connect(bottomRow, &QSplitter::splitterMoved, this,
            [this] { topRow->setSizes(bottomRow->sizes()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rows);

    for (QWidget* view : {static_cast<QWidget*>(space), static_cast<QWidget*>(vowelsTop),
                          static_cast<QWidget*>(vowelsBottom), static_cast<QWidget*>(text)})
        view->installEventFilter(this);
    active = space;

    if (document)
        viewListener = document->addViewListener([this] { updateViews(); });
}

CChildFrame::~CChildFrame()
{
    if (document && viewListener)
        document->removeListener(viewListener);
}

QWidget* CChildFrame::pane(int row, int column) const
{
    if (row == 0)
        return column == 0 ? static_cast<QWidget*>(space) : static_cast<QWidget*>(vowelsTop);
    if (row == 1)
        return column == 0 ? static_cast<QWidget*>(text) : static_cast<QWidget*>(vowelsBottom);
    return nullptr;
}

CVornixView* CChildFrame::activeVowelView() const
{
    if (active == vowelsTop || active == vowelsBottom)
        return static_cast<CVornixView*>(active);
    return nullptr;
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
        setActiveView(static_cast<QWidget*>(watched));
    if (event->type() == QEvent::Paint) {
        // The pane paints here, timed, so that the frames can be spaced out
        // when painting many agents takes long.
        QElapsedTimer painting;
        painting.start();
        watched->event(event);
        paintNs += painting.nsecsElapsed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CChildFrame::setActiveView(QWidget* view)
{
    if (view == active)
        return;
    active = view;
    emit activeViewChanged(view);
}

void CChildFrame::updateViews()
{
    // Continuous play asks for a redraw after every game, many times more
    // often than the screen shows frames. Repaint at most once a frame; the
    // views then show the last game before the frame, and a late request
    // still gets its paint.
    if (repaintPending)
        return;
    double rate = screen() ? screen()->refreshRate() : defaultFrameRate;
    if (!(rate >= 1.0))
        rate = defaultFrameRate;
    // Painting a large population takes milliseconds: the frames come no
    // closer than painting them leaves most of the time to the games.
    const qint64 frameMs = std::max(static_cast<qint64>(1000.0 / rate),
                                    static_cast<qint64>(static_cast<double>(lastPaintNs) / paintShare / 1e6));
    const qint64 since = sinceRepaint.isValid() ? sinceRepaint.elapsed() : frameMs;
    if (since >= frameMs) {
        repaintViews();
        return;
    }
    repaintPending = true;
    QTimer::singleShot(static_cast<int>(frameMs - since), this, [this] {
        repaintPending = false;
        repaintViews();
    });
}

void CChildFrame::repaintViews()
{
    sinceRepaint.start();
    // What the panes took to paint since the last repaint was asked for.
    lastPaintNs = paintNs;
    paintNs = 0;
    space->update();
    vowelsTop->update();
    vowelsBottom->update();
    text->update();
    // Labelled by category, the plots show the last measurement until a new
    // one is due; when it is, they are drawn again, so that what stays on
    // screen after the last game is measured from it.
    if (!document || vowelLabels() == VowelLabels::AgentLetter || measurePending)
        return;
    LatestMeasurement& latest = document->latestMeasurement();
    const auto wait = latest.untilDue(LatestMeasurement::Clock::now());
    if (wait == LatestMeasurement::Clock::duration::zero() || !latest.outOfDate(*document))
        return;
    measurePending = true;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    QTimer::singleShot(static_cast<int>(std::min<long long>(ms, 2000)), this, [this] {
        measurePending = false;
        repaintViews();
    });
}
