/*
 * Keeps up to one history window and one vowel-system window for each document, in a map keyed by
 * the document's address. Showing a window creates it on first use and afterwards brings the
 * existing one forward; framed supplies the shared frame, the Export button and the closing keys.
 * The views listen to their document, so documentClosing must be called while the document still
 * exists.
 */
#include "app/ResearchWindows.h"

#include <QChartView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

#include "app/ExportCommand.h"
#include "document/Nolvadoc.h"
#include "views/HistoryView.h"
#include "views/VowelSystemView.h"

namespace {

// A window of its own around a view, with an Export button under it.
template <typename View>
QWidget* framed(QWidget* owner, View* view, const QString& title,
                const std::function<Exportable()>& exportable)
{
    auto* window = new QWidget(owner, Qt::Window);
    // Closing destroys the window and the view in it instead of hiding them.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    view->setParent(window);
    auto* exportButton = new QPushButton(QObject::tr("&Export..."), window);
    // exportable runs at each click, so the export takes the plot as it is then. With window as
    // context, the connection ends before the captured view can dangle.
    QObject::connect(exportButton, &QPushButton::clicked, window,
                     [window, exportable] { runExport(window, exportable()); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(view, 1);
    layout->addLayout(buttons);
    // The 8 covers the left and right margins of 4; the 48 leaves height for margins and buttons.
    // A hint of 600 x 400 opens at 608 x 448.
    window->resize(view->sizeHint() + QSize(8, 48));
    // Closed as a desktop's other windows are.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
    return window;
}

QString docTitle(const CVornixDoc* doc)
{
    return QString::fromStdString(doc->GetTitle());
}

}  // namespace

ResearchWindows::ResearchWindows(QWidget* owner) : QObject(owner), owner(owner) {}

ResearchWindows::~ResearchWindows()
{
    // The windows are children of owner, not of this object, so they would otherwise outlive it.
    closeAll();
}

CHistoryView* ResearchWindows::historyOf(const CVornixDoc* doc) const
{
    // find, unlike the index operator, adds no entry for a document without windows. An entry may
    // hold only the other window, hence the second test.
    const auto it = windows.find(doc);
    if (it == windows.end() || !it->second.history)
        return nullptr;
    return it->second.history->findChild<CHistoryView*>();
}

CVowelSystemView* ResearchWindows::vowelSystemOf(const CVornixDoc* doc) const
{
    const auto it = windows.find(doc);
    if (it == windows.end() || !it->second.vowelSystem)
        return nullptr;
    return it->second.vowelSystem->findChild<CVowelSystemView*>();
}

CHistoryView* ResearchWindows::showHistory(CVornixDoc* doc)
{
    if (!doc)
        return nullptr;
    Windows& w = windows[doc];
    if (!w.history) {
        auto* view = new CHistoryView(doc);
        w.history = framed(owner, view, tr("History - %1").arg(docTitle(doc)), [view, doc] {
            // Drawing and size are taken at once, the table only when its function is called.
            return Exportable{QStringLiteral("history"),
                              graphicsDrawing(*view->chartView()), view->chartView()->size(),
                              [view] { return view->history().tsv(); }};
        });
    }
    w.history->show();
    w.history->raise();
    w.history->activateWindow();
    return historyOf(doc);
}

CVowelSystemView* ResearchWindows::showVowelSystem(CVornixDoc* doc)
{
    if (!doc)
        return nullptr;
    Windows& w = windows[doc];
    if (!w.vowelSystem) {
        auto* view = new CVowelSystemView(doc);
        w.vowelSystem = framed(owner, view, tr("Vowel System - %1").arg(docTitle(doc)), [view] {
            CVowelSystemPlot* plot = view->plot();
            return Exportable{QStringLiteral("vowel-system"),
                              plotDrawing([plot](PaintSurface& s) { plot->OnDraw(s); }), plot->size(),
                              [view] { return view->tsv(); }};
        });
    } else if (CVowelSystemView* view = vowelSystemOf(doc)) {
        // An existing window is brought up to date before it is shown again.
        view->refresh();
    }
    w.vowelSystem->show();
    w.vowelSystem->raise();
    w.vowelSystem->activateWindow();
    return vowelSystemOf(doc);
}

void ResearchWindows::documentClosing(const CVornixDoc* doc)
{
    const auto it = windows.find(doc);
    if (it == windows.end())
        return;
    // The views listen to the document: they go now, not later.
    for (QPointer<QWidget> w : {it->second.history, it->second.vowelSystem})
        delete w.data();
    // Without this, a later document at the same address would find the old entry.
    windows.erase(it);
}

void ResearchWindows::closeAll()
{
    // Each call erases its entry, so the loop starts from begin() again and ends when the map is
    // empty.
    while (!windows.empty())
        documentClosing(windows.begin()->first);
}
