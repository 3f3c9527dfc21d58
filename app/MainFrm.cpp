#include "app/MainFrm.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/CommandTable.h"
#include "app/DocWindow.h"
#include "app/DocumentManager.h"
#include "app/GameSound.h"
#include "app/Icons.h"
#include "app/Pace.h"
#include "app/PhonInfo.h"
#include "app/PrintSetup.h"
#include "app/RecentFiles.h"
#include "app/ResearchWindows.h"
#include "app/Resource.h"
#include "app/WindowList.h"
#include "document/Nolvadoc.h"
#include "views/ChildFrm.h"
#include "views/GameMark.h"

// The frame itself: it makes and wires its rooms, and keeps the menus, the
// commands' states and the titles in step with the document windows. Its
// other jobs have files of their own: MainFrmMenus (actions, menus, toolbar
// and status bar), MainFrmSettings (settings and recent files), MainFrmFiles
// (open, save, close), MainFrmPlay (continuous play and batches),
// MainFrmExport (File Export).

namespace {

// How long the last game stays marked after play has stopped.
constexpr int markFadeMs = 1500;

}  // namespace

CMainFrame::CMainFrame(Simulation& sim, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromUtf8(applicationTitle));
    setWindowIcon(applicationIcon());
    // A click on a vowel of any document window shows that vowel.
    setPhonemeInspector(&CPhonInfo::inspect);

    mdi = new QMdiArea(this);
    mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi);
    connect(mdi, &QMdiArea::subWindowActivated, this, [this] {
        updateTitles();
        updateCommands();
    });

    printing = std::make_unique<PrintSetup>();
    recent = new RecentFiles(this);
    docs = std::make_unique<DocumentManager>(sim, mdi, this, *recent);
    research = new ResearchWindows(this);
    windowList = new WindowList(mdi, this);
    paceControl = new PaceControl(this);
    gameSound = std::make_unique<GameSound>();
    markFade = new QTimer(this);
    markFade->setSingleShot(true);
    markFade->setInterval(markFadeMs);
    connect(markFade, &QTimer::timeout, this, [this] {
        // The pointer is copied before the mark is cleared, and is only compared with the open
        // documents. A document is thus used only if it is still in the list.
        const CVornixDoc* marked = gameMark().document;
        clearGameMark();
        for (CVornixDoc* doc : documents())
            if (doc == marked)
                doc->UpdateAllViews();
    });
    // The order counts from here on. The settings come first because the label menu ticks the
    // entry that vowelLabels() holds by then, and the actions come before the menus and the
    // toolbar, which look them up by identifier.
    readSettings();
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    connectDocuments();
    updateMenus();
    updateCommands();
    resize(900, 680);
}

CMainFrame::~CMainFrame()
{
    // The document windows and their documents go while the window they
    // report to is still whole.
    gameSound->finish();
    // The mark holds a pointer to a document, so it goes before the documents do.
    clearGameMark();
    docs->destroyAll();
}

// Gives null for an identifier that has no action. Many callers here use the result unchecked, so
// each identifier they pass must be among those createCommandActions() makes.
QAction* CMainFrame::action(int commandId) const
{
    const auto it = actions.find(commandId);
    return it == actions.end() ? nullptr : it->second;
}

void CMainFrame::connectDocuments()
{
    connect(docs.get(), &DocumentManager::documentsChanged, this, &CMainFrame::idleWorkChanged);
    connect(docs.get(), &DocumentManager::documentsChanged, this, &CMainFrame::updatePlayingPane);
    // Reached when documents change and when continuous play is switched. While some document
    // still plays, the pace control is left alone.
    connect(this, &CMainFrame::idleWorkChanged, this, [this] {
        if (!playingDocument())
            paceControl->stopped();
    });
    connect(docs.get(), &DocumentManager::documentClosing, research, &ResearchWindows::documentClosing);
    // Drops the mark before its document goes, so the fade timer and the views do not meet a
    // pointer to a deleted document.
    connect(docs.get(), &DocumentManager::documentClosing, this, [](const CVornixDoc* doc) {
        if (gameMark().document == doc)
            clearGameMark();
    });
    connect(docs.get(), &DocumentManager::titleChanged, this, &CMainFrame::updateTitles);
    connect(docs.get(), &DocumentManager::titleChanged, windowList, &WindowList::rebuild);
    connect(docs.get(), &DocumentManager::windowAdded, this, [this](CDocWindow* window) {
        connect(window->childFrame(), &CChildFrame::activeViewChanged, this,
                &CMainFrame::updateCommands);
        // After Qt's own title change on maximising and restoring.
        connect(window, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::updateTitles,
                Qt::QueuedConnection);
    });
    // A window opened or closed can change which menu set applies, the numbers in the titles and
    // which commands are enabled, so all of these are worked out again.
    connect(docs.get(), &DocumentManager::windowsChanged, this, [this] {
        windowList->rebuild();
        updateMenus();
        updateTitles();
        updateCommands();
    });
}

std::vector<CVornixDoc*> CMainFrame::documents() const
{
    return docs->documents();
}

CDocWindow* CMainFrame::activeDocWindow() const
{
    return docs->activeWindow();
}

CVornixDoc* CMainFrame::activeDocument() const
{
    return docs->activeDocument();
}

std::vector<CDocWindow*> CMainFrame::windowsOf(const CVornixDoc* doc) const
{
    return docs->windowsOf(doc);
}

void CMainFrame::OnWindowNew()
{
    if (CVornixDoc* doc = activeDocument())
        docs->createWindow(doc);
}

void CMainFrame::arrangeIcons()
{
    // Minimised windows in a row along the bottom of the area.
    int x = 0;
    // Creation order keeps each window's place in the row the same whichever was active last.
    // Windows 160 wide would land at x = 0, 160, 320; those not minimised take no room.
    for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized())
            continue;
        w->move(x, mdi->viewport()->height() - w->height());
        x += w->width();
    }
}

void CMainFrame::updateMenus()
{
    const bool anyWindow = docs->anyWindow();
    // Leaves the bar alone while the right set is already shown. An empty bar is filled in any
    // case.
    if (anyWindow == documentMenuShown && !menuBar()->actions().isEmpty())
        return;
    documentMenuShown = anyWindow;
    // This takes the menus off the bar without deleting them, so they can be put back later.
    menuBar()->clear();
    for (QMenu* m : anyWindow ? documentMenus : mainMenus)
        menuBar()->addMenu(m);
}

void CMainFrame::updateCommands()
{
    CDocWindow* window = activeDocWindow();
    const bool haveDoc = window != nullptr;
    // The commands for games, agents and parameters are not listed: they go through
    // onActiveDocument(), which does nothing without a document.
    for (int id : {ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_WINDOW_NEW, ID_WINDOW_CASCADE,
                   ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE, ID_WINDOW_NEXT, ID_WINDOW_CLOSE,
                   ID_FILE_EXPORT, ID_FILE_EXPORT_FILM, ID_VIEW_HISTORY, ID_VIEW_VOWEL_SYSTEM})
        action(id)->setEnabled(haveDoc);
    // The mark shows whether the active document has continuous play on.
    action(ID_GAMES_CONTINUOUS)->setChecked(window && window->document() &&
                                            window->document()->continuousPlay != 0);
    updatePlayingPane();
    // Only a vowel-space view prints.
    const bool printable = window && window->childFrame() &&
                           window->childFrame()->activeVowelView() != nullptr;
    action(ID_FILE_PRINT)->setEnabled(printable);
    action(ID_FILE_PRINT_PREVIEW)->setEnabled(printable);
}

void CMainFrame::updateTitles()
{
    for (CVornixDoc* doc : documents()) {
        const QString title = QString::fromStdString(doc->GetTitle());
        const std::vector<CDocWindow*> windows = windowsOf(doc);
        // A document with a single window shows its bare title; with two they become "title:1" and
        // "title:2", in the order windowsOf() gives. Closing one and calling this again removes
        // the number from the other.
        for (std::size_t i = 0; i < windows.size(); ++i)
            windows[i]->setWindowTitle(windows.size() > 1 ? QStringLiteral("%1:%2").arg(title).arg(i + 1)
                                                          : title);
    }
    const QString app = QString::fromUtf8(applicationTitle);
    CDocWindow* window = activeDocWindow();
    CVornixDoc* doc = window ? window->document() : nullptr;
    // A maximised document window adds " - [its title]" to the main title
    // by itself.
    if (doc && !window->isMaximized())
        setWindowTitle(app + QStringLiteral(" - ") + QString::fromStdString(doc->GetTitle()));
    else
        setWindowTitle(app);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Ask for every modified document first; one Cancel keeps everything open.
    if (!docs->saveAllModified()) {
        // Ignoring the event tells Qt to keep the window open.
        event->ignore();
        return;
    }
    docs->closeAllWindows();
    // A delayed write may still be pending; the next line saves everything, so the timer is no
    // longer needed.
    settingsWrite->stop();
    writeSettings();
    event->accept();
}
