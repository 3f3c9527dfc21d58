#include "views/ChildFrm.h"

#include <QEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "document/Nolvadoc.h"
#include "views/Nolvaview.h"
#include "views/SpaceView.h"
#include "views/TextView.h"

namespace {

constexpr int paneWidth = 300;
constexpr int paneHeight = 220;
// Wide enough to grab, like the bars of a classic static splitter.
constexpr int splitterBarWidth = 6;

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
    space->update();
    vowelsTop->update();
    vowelsBottom->update();
    text->update();
}
