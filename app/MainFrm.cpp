/*
 * Builds the main window and routes its commands to the documents. A triggered action runs a small
 * lambda that works on the active document, on DocumentManager or on one of the helper objects,
 * and signals from DocumentManager bring titles, menus and enabled commands back into line. Games
 * are driven in two ways: continuousPass() plays a short slice and returns the wait before the
 * next, while runBatch() holds the program until its batch ends. Paced play in both takes its
 * timing from the Pacer of paceControl and reports games to watchGame(). The flag stopRequested
 * carries a stop into a running batch.
 */
#include "app/MainFrm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>

#include "app/CommandTable.h"
#include "app/DocCommands.h"
#include "app/DocWindow.h"
#include "app/DocumentManager.h"
#include "app/ExportCommand.h"
#include "app/FilmExport.h"
#include "app/UserGuide.h"
#include "app/FileDialogs.h"
#include "app/GameSound.h"
#include "app/Icons.h"
#include "app/KeyIndicators.h"
#include "app/Modal.h"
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
#include "views/Nolvaview.h"
#include "views/PaintSurface.h"
#include "views/PlotFrame.h"
#include "views/SpaceView.h"

namespace {

// How often a long batch shows how far it is.
constexpr qint64 progressIntervalMs = 250;
// A pass of paced continuous play gives the window back after this long.
constexpr auto passBudget = std::chrono::milliseconds(15);
// How long the last game stays marked after play has stopped.
constexpr int markFadeMs = 1500;

// Rounds up, so that 2.3 ms gives 3 and a remainder under a millisecond does not become 0 and make
// the caller spin. The cap of 1000 has the caller look at the pace again within a second. A moment
// already past gives 0 or less.
int millisecondsUntil(Pacer::Clock::duration wait)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return static_cast<int>(std::min<long long>(ms, 1000));
}

// Climbs the chain of parents, counting the object itself as within the area. A null object or a
// null area gives false.
bool isWithin(const QObject* object, const QWidget* area)
{
    for (; object; object = object->parent())
        if (object == area)
            return true;
    return false;
}

// While a batch holds the program: of all input, only Esc and the Stop
// button get through, so no other command can start inside the batch.
class BatchInputFilter : public QObject {
public:
    // The filter owns neither widget, so both must outlive it. speed may be null, and then nothing
    // counts as lying within it.
    BatchInputFilter(QPushButton* stop, QWidget* speed, std::function<void()> onStop)
        : stop(stop), speed(speed), onStop(std::move(onStop))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                onStop();
            // Returning true swallows the event. Esc is swallowed too, after its stop request has
            // been noted.
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // The pace may change while a batch runs.
            return watched != stop && !isWithin(watched, speed);
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        // Painting, timers and other kinds not named above pass through, so the window can still
        // draw itself during a batch.
        default:
            return false;
        }
    }

private:
    QPushButton* stop;
    QWidget* speed;
    std::function<void()> onStop;
};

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

void CMainFrame::createActions()
{
    actions = createCommandActions(this);
    aboutMain = makeCommandAction(this, ID_APP_ABOUT, tr("&About Nolva..."),
                                  tr("Display program information, version number and copyright"));

    // One check mark each for all documents: it shows the last toggle.
    action(ID_LOG_GAMES)->setChecked(logGamesMark);
    action(ID_TOGGLE_SOUND)->setChecked(soundMark);
    action(ID_VIEW_TOOLBAR)->setChecked(true);
    action(ID_VIEW_STATUS_BAR)->setChecked(true);

    // The routing: which class handles which command.
    auto on = [this](int id, auto slot) { connect(action(id), &QAction::triggered, this, slot); };
    on(ID_FILE_NEW, [this] { OnFileNew(); });
    on(ID_FILE_OPEN, [this] { OnFileOpen(); });
    on(ID_FILE_CLOSE, [this] { OnFileClose(); });
    on(ID_FILE_SAVE, [this] { onActiveDocument([this](CVornixDoc& d) { saveDocument(&d, false); }); });
    on(ID_FILE_SAVE_AS,
       [this] { onActiveDocument([this](CVornixDoc& d) { saveDocument(&d, true); }); });
    on(ID_FILE_PRINT_SETUP, [this] { printing->OnFilePrintSetup(this); });
    // Print and its preview need an active vowel view and otherwise do nothing; updateCommands()
    // disables both by the same test.
    on(ID_FILE_PRINT, [this] {
        if (CDocWindow* w = activeDocWindow())
            if (CVornixView* view = w->childFrame()->activeVowelView())
                view->print(printing->printer());
    });
    on(ID_FILE_PRINT_PREVIEW, [this] {
        if (CDocWindow* w = activeDocWindow())
            if (CVornixView* view = w->childFrame()->activeVowelView())
                view->printPreview(printing->printer());
    });
    on(ID_APP_EXIT, [this] { close(); });
    // For a checkable action triggered carries the new state of the mark, so shown is the state
    // after the click.
    on(ID_VIEW_TOOLBAR, [this](bool shown) { tools->setVisible(shown); });
    on(ID_VIEW_STATUS_BAR, [this](bool shown) { statusBar()->setVisible(shown); });
    // The document's View > Add does nothing.
    on(ID_VIEW_ADD, [] {});
    on(ID_WINDOW_NEW, [this] { OnWindowNew(); });
    on(ID_WINDOW_CASCADE, [this] { mdi->cascadeSubWindows(); });
    on(ID_WINDOW_TILE_HORZ, [this] { mdi->tileSubWindows(); });
    on(ID_WINDOW_ARRANGE, [this] { arrangeIcons(); });
    on(ID_LOG_GAMES, [this] { OnLogGames(); });
    on(ID_TOGGLE_SOUND, [this] { OnToggleSound(); });
    on(ID_LOG_AGENTS,
       [this] { onActiveDocument([this](CVornixDoc& d) { DocCommands::OnLogAgents(d, this); }); });
    on(ID_GAMES_SINGLE, [this] {
        // One sound at a time on the output.
        gameSound->finish();
        onActiveDocument([](CVornixDoc& d) { d.OnGamesSingle(); });
    });
    on(ID_GAMES_MULTIPLE, [this] { onActiveDocument([this](CVornixDoc& d) { OnGamesMultiple(d); }); });
    on(ID_GAMES_CONTINUOUS, [this] {
        onActiveDocument([this](CVornixDoc& d) {
            d.OnContinuous();
            emit idleWorkChanged();
            // Asked after OnContinuous(), so it sees the new state. If A is already playing and B
            // is switched on, A is still found first and the message names both; if B is switched
            // off, its continuousPlay is 0 and nothing is said.
            CVornixDoc* playing = playingDocument();
            // One document plays at a time, the oldest first: say so when the
            // one just switched on has to wait.
            if (d.continuousPlay && playing && playing != &d)
                statusBar()->showMessage(
                    tr("%1 plays continuously when %2 stops: one document plays at a time, the "
                       "oldest first.")
                        .arg(QString::fromStdString(d.GetTitle()),
                             QString::fromStdString(playing->GetTitle())),
                    8000);
        });
        // Runs even without a document: the click has flipped the check mark by itself, and this
        // sets it back to what the active document says.
        updateCommands();
    });
    on(ID_FILE_EXPORT, [this] { OnFileExport(); });
    on(ID_FILE_EXPORT_FILM, [this] { onActiveDocument([this](CVornixDoc& d) { exportFilm(*this, d); }); });
    // The setting is shared by all plots, so the views of every document are redrawn, not just the
    // active one's.
    on(ID_VIEW_ACTUAL_SIZE, [this](bool on) {
        setPlotsAtActualSize(on);
        for (CVornixDoc* doc : documents())
            doc->UpdateAllViews();
    });
    on(ID_VIEW_HISTORY, [this] { research->showHistory(activeDocument()); });
    on(ID_VIEW_VOWEL_SYSTEM, [this] { research->showVowelSystem(activeDocument()); });
    on(ID_WINDOW_NEXT, [this] { mdi->activateNextSubWindow(); });
    on(ID_WINDOW_CLOSE, [this] {
        if (QMdiSubWindow* w = mdi->activeSubWindow())
            w->close();
    });
    on(ID_AGENT_ADD, [this] { onActiveDocument([](CVornixDoc& d) { DocCommands::OnAgentAdd(d); }); });
    on(ID_AGENT_REMOVE, [this] {
        onActiveDocument([this](CVornixDoc& d) { DocCommands::OnAgentRemove(d, this); });
    });
    on(ID_PARAMETERS_SYNTHESISE, [this] {
        onActiveDocument([this](CVornixDoc& d) { DocCommands::OnParametersSynthesise(d, this); });
    });
    on(ID_PARAMETERS_AGENT, [this] {
        onActiveDocument([this](CVornixDoc& d) { DocCommands::OnParametersAgent(d, this); });
    });
    on(ID_PARAMETERS_SIMULATION, [this] {
        onActiveDocument([this](CVornixDoc& d) { DocCommands::OnParametersSimulation(d, this); });
    });
    on(ID_PARAMETERS_STATISTICS, [this] {
        onActiveDocument([this](CVornixDoc& d) { DocCommands::OnParametersStatistics(d, this); });
    });
    on(ID_PARAMETERS_DISTANCE, [this] {
        onActiveDocument([this](CVornixDoc& d) { DocCommands::OnParametersDistance(d, this); });
    });
    on(ID_APP_ABOUT, [this] { emit aboutRequested(); });
    // The guide stays open beside the window while the user tries things.
    on(ID_HELP_GUIDE, [this] {
        // A guide that is still open is found as a child and brought to the front. A closed one
        // has deleted itself, so the next request builds a new one.
        auto* guide = findChild<CUserGuide*>();
        if (!guide) {
            guide = new CUserGuide(this);
            guide->setAttribute(Qt::WA_DeleteOnClose);
        }
        guide->show();
        guide->raise();
        guide->activateWindow();
    });
    connect(aboutMain, &QAction::triggered, this, [this] { emit aboutRequested(); });

    // A recent file that cannot be opened any more leaves the list.
    connect(recent, &RecentFiles::openRequested, this, [this](const QString& path) {
        if (!openDocumentFile(path))
            removeRecentFile(path);
    });
    // A change to the list is written at once. The connection is made after readSettings() has run
    // in the constructor, so loading the list cannot cause a write.
    connect(recent, &RecentFiles::changed, this, &CMainFrame::writeSettings);
}

void CMainFrame::createMenus()
{
    // Both sets of menus are built once and share these entries as well as the actions;
    // updateMenus() later only swaps which set the menu bar shows.
    const std::vector<QAction*> recentEntries = recent->menuEntries();
    mainMenus = buildMenus(this, mainMenuTable(), actions, {recentEntries, aboutMain});
    documentMenus = buildMenus(this, documentMenuTable(), actions, {recentEntries, nullptr});
    for (const std::vector<QMenu*>* menus : {&mainMenus, &documentMenus})
        for (QMenu* m : *menus)
            if (m->property(windowListProperty).toBool())
                windowList->attach(m);
    // Start from the main menu; updateMenus switches.
    for (QMenu* m : mainMenus)
        menuBar()->addMenu(m);
    for (QMenu* m : documentMenus) {
        // The menus are recognised by their titles, ampersand included. Whoever renames one in
        // documentMenuTable() must change the text here too, or its extra entries are left out.
        if (m->title() == QLatin1String("&Games"))
            paceControl->addToMenu(m);
        if (m->title() == QLatin1String("&View"))
            addLabelMenu(m);
    }
}

void CMainFrame::addLabelMenu(QMenu* view)
{
    // After Actual Size, with the other ways of drawing the plots.
    QMenu* labels = new QMenu(tr("&Label Vowels By"), view);
    labels->menuAction()->setStatusTip(tr("Label the vowels by agent, by category symbol, or as dots coloured by category"));
    view->insertMenu(action(ID_VIEW_HISTORY), labels);
    // An action group is exclusive by default, so ticking one entry clears the others.
    auto* group = new QActionGroup(labels);
    const struct {
        VowelLabels labels;
        const char* text;
    } entries[] = {
        {VowelLabels::AgentLetter, "&Agent Letter"},
        {VowelLabels::CategorySymbol, "Category &Symbol"},
        {VowelLabels::CategoryDots, "&Dots Coloured by Category"},
    };
    for (const auto& e : entries) {
        QAction* a = labels->addAction(tr(e.text));
        a->setCheckable(true);
        a->setChecked(vowelLabels() == e.labels);
        group->addAction(a);
        labelActions.push_back(a);
        // chosen is a copy because e and the table end with this function, long before the entry
        // is clicked.
        connect(a, &QAction::triggered, this, [this, chosen = e.labels] {
            setVowelLabels(chosen);
            writeSettings();
            for (CVornixDoc* doc : documents())
                doc->UpdateAllViews();
        });
    }
}

void CMainFrame::createToolBar()
{
    tools = new QToolBar(tr("Toolbar"), this);
    tools->setObjectName(QStringLiteral("toolBar"));
    tools->setIconSize(QSize(16, 16));
    tools->setMovable(true);
    tools->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : toolBarCommands()) {
        // There is no else between the two tests: after the pace controls are added, the same
        // round goes on to add About itself, so they stand just before it.
        if (id == ID_APP_ABOUT)
            paceControl->addToToolBar(tools);
        if (id == separator)
            tools->addSeparator();
        else
            tools->addAction(action(id));
    }
    addToolBar(Qt::TopToolBarArea, tools);
    // Keeps the mark right when the toolbar is hidden by other means than the View menu.
    // setChecked() does not emit triggered, so the command is not run a second time.
    connect(tools, &QToolBar::visibilityChanged, action(ID_VIEW_TOOLBAR), &QAction::setChecked);
}

void CMainFrame::createStatusBar()
{
    // The message pane shows "Ready" whenever no prompt is shown: a prompt is
    // a temporary message, which hides this label while it lasts.
    auto* ready = new QLabel(tr("Ready"), this);
    ready->setObjectName(QStringLiteral("readyPane"));
    statusBar()->addWidget(ready, 1);
    // Which document plays continuously, while one does.
    playingPane = new QLabel(this);
    playingPane->setObjectName(QStringLiteral("playingPane"));
    statusBar()->addPermanentWidget(playingPane);
    playingPane->hide();
    stopButton = new QPushButton(tr("Stop"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    stopButton->setToolTip(tr("Stop the batch after the current game (Esc)"));
    // Only sets the flag. The batch looks at it between games, so the current game is finished
    // first.
    connect(stopButton, &QPushButton::clicked, this, [this] { stopRequested = true; });
    statusBar()->addPermanentWidget(stopButton);
    stopButton->hide();
    new KeyIndicators(statusBar());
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

void CMainFrame::readSettings()
{
    QSettings settings;
    recent->read(settings);
    printing->read(settings);
    paceControl->read(settings);
    const int labels = settings.value(QStringLiteral("View/vowelLabels"), 0).toInt();
    // writeSettings() stores the number of the enum value, which makes those numbers part of the
    // settings format. A missing entry reads as 0, and anything but 1 or 2 gives the agent
    // letters.
    setVowelLabels(labels == 1 ? VowelLabels::CategorySymbol
                   : labels == 2 ? VowelLabels::CategoryDots
                                 : VowelLabels::AgentLetter);
    // A slider dragged across the pace changes it many times a second; the
    // settings file is written once it has come to rest (and at closing).
    if (!settingsWrite) {
        // Made only once, so reading the settings again would not connect the signals twice.
        settingsWrite = new QTimer(this);
        settingsWrite->setSingleShot(true);
        settingsWrite->setInterval(settingsRestMs);
        connect(settingsWrite, &QTimer::timeout, this, &CMainFrame::writeSettings);
        // Each change restarts the countdown, so the write comes only after settingsRestMs without
        // a further change. The empty qOverload picks the start() that takes no interval.
        connect(paceControl, &PaceControl::changed, settingsWrite, qOverload<>(&QTimer::start));
    }
}

void CMainFrame::writeSettings() const
{
    QSettings settings;
    recent->write(settings);
    printing->write(settings);
    paceControl->write(settings);
    settings.setValue(QStringLiteral("View/vowelLabels"), static_cast<int>(vowelLabels()));
    // Writes to storage now instead of leaving it to a later moment chosen by QSettings.
    settings.sync();
}

QStringList CMainFrame::recentFiles() const
{
    return recent->files();
}

void CMainFrame::addRecentFile(const QString& path)
{
    recent->add(path);
}

void CMainFrame::removeRecentFile(const QString& path)
{
    recent->remove(path);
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

// Without an active document the command is silently dropped, so the lambdas above need no check
// of their own.
template <typename F> void CMainFrame::onActiveDocument(F command)
{
    if (CVornixDoc* doc = activeDocument())
        command(*doc);
}

CVornixDoc* CMainFrame::OnFileNew()
{
    return docs->newDocument();
}

void CMainFrame::OnFileOpen()
{
    const QString path = askFileName(this, FileQuestion::Open, QString());
    // An empty path means that no file was chosen.
    if (!path.isEmpty())
        openDocumentFile(path);
}

CVornixDoc* CMainFrame::openDocumentFile(const QString& path)
{
    return docs->openDocumentFile(path);
}

CVornixDoc* CMainFrame::openDocumentPath(const std::string& path)
{
    return docs->openDocumentPath(path);
}

bool CMainFrame::saveDocument(CVornixDoc* doc, bool askForName)
{
    return docs->saveDocument(doc, askForName);
}

bool CMainFrame::saveModified(CVornixDoc* doc)
{
    return docs->saveModified(doc);
}

void CMainFrame::OnFileClose()
{
    docs->closeDocument(activeDocument());
}

void CMainFrame::OnWindowNew()
{
    if (CVornixDoc* doc = activeDocument())
        docs->createWindow(doc);
}

void CMainFrame::OnLogGames()
{
    CVornixDoc* doc = activeDocument();
    if (doc) {
        // The mark follows the last toggle, not the active document. If logging was switched on in
        // A and B is then active with logging off, the mark is still set; a click switches B on
        // and leaves the mark set.
        doc->logGames = doc->logGames ? 0 : 1;
        logGamesMark = doc->logGames != 0;
    }
    // Triggering a checkable action flips its mark by itself: put back the
    // one that belongs.
    action(ID_LOG_GAMES)->setChecked(logGamesMark);
}

void CMainFrame::OnToggleSound()
{
    CVornixDoc* doc = activeDocument();
    if (doc) {
        doc->soundOn = doc->soundOn ? 0 : 1;
        soundMark = doc->soundOn != 0;
    }
    // Also needed when reportAudioError() calls this, since no click has changed the mark then.
    // Without a document the old mark is put back.
    action(ID_TOGGLE_SOUND)->setChecked(soundMark);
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

// Takes the first document in the list whose continuousPlay is set. Others with the flag set keep
// it and get their turn once those before them have stopped.
CVornixDoc* CMainFrame::playingDocument() const
{
    for (CVornixDoc* doc : documents())
        if (doc->continuousPlay)
            return doc;
    return nullptr;
}

void CMainFrame::updatePlayingPane()
{
    // The activation signal of the document area is connected before the status bar is built, so a
    // call may come before there is a pane.
    if (!playingPane)
        return;
    CVornixDoc* playing = playingDocument();
    playingPane->setVisible(playing != nullptr);
    if (playing)
        playingPane->setText(tr("Playing continuously: %1").arg(QString::fromStdString(playing->GetTitle())));
}

// The result is the number of milliseconds to wait before the next pass, 0 meaning as soon as the
// program is idle.
int CMainFrame::continuousPass()
{
    CVornixDoc* doc = playingDocument();
    if (!doc)
        return 0;
    Pacer& pacer = paceControl->pacer();
    // Without a pace each pass plays one step and asks for the next at once, so input is handled
    // in between. No listener is added on this path, so these games are neither marked nor
    // sounded.
    if (!pacer.paced()) {
        doc->continuousStep();
        paceControl->playing(doc->gamesPlayed);
        return 0;
    }
    // Added for this pass only and removed after the loop; otherwise each pass would leave one
    // more behind and a game would be reported several times.
    const int listener = doc->addGameListener([this, doc] { watchGame(*doc); });
    const auto start = Pacer::Clock::now();
    auto now = start;
    // The loop ends when no game is due, after one game if games are marked, or once passBudget is
    // used up. The budget is tested after a step, so at least one due game is played however long
    // it takes.
    while (pacer.mayPlay(now)) {
        doc->continuousStep();
        now = Pacer::Clock::now();
        // A watched game is shown before the next is played.
        if (paceControl->marksGames() || now - start > passBudget)
            break;
    }
    doc->removeListener(listener);
    paceControl->playing(doc->gamesPlayed);
    // The clock is read again because the games themselves took time. At a slow pace the cap in
    // millisecondsUntil() brings further passes that find nothing due and just return the
    // remaining wait.
    return millisecondsUntil(pacer.untilNext(Pacer::Clock::now()));
}

void CMainFrame::watchGame(const CVornixDoc& doc)
{
    if (!paceControl->marksGames())
        return;
    setGameMark(takeGameMark(doc));
    // Each marked game restarts the countdown, so the mark goes only when no new one has come for
    // markFadeMs.
    markFade->start();
    // A sound needs both the switch of the pace control and the document's own soundOn.
    if (paceControl->soundsGames() && doc.soundOn)
        gameSound->sound(doc);
}

void CMainFrame::OnGamesMultiple(CVornixDoc& doc)
{
    runBatch(doc, true, nullptr);
}

// Returns only when the batch has ended. With paced false the user's pace, marks and sounds are
// left out. afterGame may be empty; otherwise it is asked after each progress report, and false
// stops the batch.
void CMainFrame::runBatch(CVornixDoc& doc, bool paced, const std::function<bool()>& afterGame)
{
    // The menu has closed: let the window show what lay under it before the
    // batch holds the program.
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    inBatch = true;
    // Cleared here because a stop of the previous batch leaves it set.
    stopRequested = false;
    stopButton->show();
    BatchInputFilter filter(stopButton, paceControl->slider() ? paceControl->slider()->parentWidget() : nullptr,
                            [this] { stopRequested = true; });
    // The filter lives on the stack, so it is taken off again below before this function returns.
    qApp->installEventFilter(&filter);
    // The first game is shown at once, however short the batch.
    QElapsedTimer sinceShown;
    // Used when paced is false, so that the user's Pacer is neither consulted nor changed.
    Pacer unpaced;
    Pacer& pacer = paced ? paceControl->pacer() : unpaced;
    pacer.setRate(pacer.rate());  // counting starts with this batch
    // The answer is ignored because the batch plays its first game without asking; the waiting is
    // done between games, in batchProgress.
    pacer.mayPlay(Pacer::Clock::now());
    // 0 stands for no listener and is tested before the removal below.
    const int listener = paced ? doc.addGameListener([this, &doc] { watchGame(doc); }) : 0;
    // The document calls this during the batch with the games done and the total. It holds
    // references to local variables, so it must be cleared before they go.
    doc.batchProgress = [this, &doc, &sinceShown, &pacer, paced, &afterGame](int done, int total) {
        if (afterGame && !afterGame())
            stopRequested = true;
        // At a slow pace every game is shown.
        const bool watched = paced && paceControl->marksGames();
        // A paced batch is there to be watched: the plots follow it (the
        // windows repaint at most once a frame, while the batch waits).
        if (paced && pacer.paced())
            doc.UpdateAllViews();
        // Games of 10 ms that are not watched update the line at game 1 and then about every 25
        // games, which keeps the cost of painting low.
        if (watched || !sinceShown.isValid() || sinceShown.elapsed() >= progressIntervalMs) {
            sinceShown.start();
            statusBar()->showMessage(tr("Game %1 of %2").arg(done).arg(total));
            // Paints, and lets Esc and the Stop button in; nothing else.
            QCoreApplication::processEvents();
        }
        // The pace: the next game waits until it is due, the window painting
        // and listening to Esc, Stop and the speed control meanwhile.
        while (done < total && !stopRequested && !pacer.mayPlay(Pacer::Clock::now())) {
            // The wait is cut into slices so that a stop or a new pace is noticed soon. With 700
            // ms to go, events get up to 20 ms and the sleep is 10 ms, then the loop asks again;
            // with 4 ms to go both are 4. The sleep keeps the loop from using the processor all
            // the time. After the last game there is no wait.
            const int wait = std::min(millisecondsUntil(pacer.untilNext(Pacer::Clock::now())), 20);
            QCoreApplication::processEvents(QEventLoop::AllEvents, wait);
            QThread::msleep(static_cast<unsigned long>(std::max(0, std::min(wait, 10))));
        }
        paceControl->playing(doc.gamesPlayed);
        // Asks the document to end the batch, so OnGamesMultiple() returns in its own way and the
        // cleanup below still runs.
        if (stopRequested)
            doc.stopBatch();
    };
    doc.OnGamesMultiple();
    // Cleared before filter, sinceShown and unpaced go out of scope.
    doc.batchProgress = nullptr;
    if (listener)
        doc.removeListener(listener);
    paceControl->stopped();
    qApp->removeEventFilter(&filter);
    stopButton->hide();
    inBatch = false;
    statusBar()->clearMessage();
    QApplication::restoreOverrideCursor();
}

void CMainFrame::OnFileExport()
{
    CDocWindow* window = activeDocWindow();
    if (!window || !window->childFrame())
        return;
    // If no view is active both casts give null, and the user gets the message below.
    QWidget* view = window->childFrame()->activeView();
    Exportable what;
    if (auto* vowels = qobject_cast<CVornixView*>(view)) {
        what.name = QStringLiteral("vowels");
        // The picture is passed as a routine that calls OnDraw(), not as a copy of the screen. It
        // keeps a plain pointer to the view, which must exist for as long as the routine is used.
        what.picture = plotDrawing([vowels](PaintSurface& s) { vowels->OnDraw(s); });
    } else if (auto* space = qobject_cast<CSpaceView*>(view)) {
        what.name = QStringLiteral("agents");
        what.picture = plotDrawing([space](PaintSurface& s) { space->OnDraw(s); });
    } else {
        showMessage(this, QMessageBox::Information,
                    tr("Click the plot to export first: the agents or either vowel plot. The "
                       "History and Vowel System windows export with their own Export button."));
        return;
    }
    what.screenSize = view->size();
    runExport(this, what);
}

void CMainFrame::reportAudioError(const QString& message)
{
    // A Single plays two vowels and both fail alike: one message is enough.
    if (audioMessagePending)
        return;
    audioMessagePending = true;
    // The zero delay shows the box after the code that reported the error has returned, not in the
    // middle of a game. The flag is cleared only when the box is closed, so errors arriving while
    // it is open bring no second one.
    QTimer::singleShot(0, this, [this, message] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Audio Error"), message, QMessageBox::Ok,
                        this);
        QPushButton* off = box.addButton(tr("Turn sound off"), QMessageBox::ActionRole);
        runModal(box);
        audioMessagePending = false;
        if (box.clickedButton() == off) {
            CVornixDoc* doc = activeDocument();
            // OnToggleSound() flips the state, so it is called only while sound is on; otherwise
            // the button would turn it on.
            if (doc && doc->soundOn)
                OnToggleSound();
        }
    });
}
