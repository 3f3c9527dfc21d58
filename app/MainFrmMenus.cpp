// CMainFrame's actions and menus: the commands made from the command table,
// routed to the document, the window or the application that handles them;
// the menus, the toolbar and the status bar.

#include "app/MainFrm.h"
#include "app/DocumentManager.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "app/CommandTable.h"
#include "app/DocCommands.h"
#include "app/DocWindow.h"
#include "app/FilmExport.h"
#include "app/GameSound.h"
#include "app/DocumentStatus.h"
#include "app/KeyIndicators.h"
#include "app/Pace.h"
#include "app/PrintSetup.h"
#include "app/RecentFiles.h"
#include "app/ResearchWindows.h"
#include "app/Resource.h"
#include "app/UserGuide.h"
#include "app/WindowList.h"
#include "document/Nolvadoc.h"
#include "views/AgentLabel.h"
#include "views/ChildFrm.h"
#include "views/Nolvaview.h"
#include "views/PlotFrame.h"

// Builds the frame's actions, connects each to its handler, and places them in the menus and the
// toolbar. Both menu sets and the toolbar share the same action objects, so a check or a disabled
// state set once shows in all of them. The actions must exist before the menus and the toolbar,
// which look them up by identifier, and the status bar's panes must exist before the first
// updateCommands(). Document commands pass through onActiveDocument(), which drops them silently
// when no document is active.
template <typename F> void CMainFrame::onActiveDocument(F command)
{
    if (CVornixDoc* doc = activeDocument())
        command(*doc);
}

// Handlers may use members that are made later, such as the toolbar, because they run only when a
// command is triggered. The captured frame is also the context object of each connection, so the
// connections end with it.
void CMainFrame::createActions()
{
    // action() gives null for an identifier that is not in this map, and the calls below use its
    // result unchecked, so every command named here needs its entry.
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
    on(ID_FILE_PRINT, [this] {
        // updateCommands() disables printing without a vowel view, yet both the window and the
        // view are looked up again here, at the moment of use.
        if (CDocWindow* w = activeDocWindow())
            if (CVornixView* view = w->childFrame()->activeVowelView())
                view->print(printing->printer());
    });
    on(ID_FILE_PRINT_PREVIEW, [this] {
        if (CDocWindow* w = activeDocWindow())
            if (CVornixView* view = w->childFrame()->activeVowelView())
                view->printPreview(printing->printer());
    });
    // Goes through closeEvent(), so modified documents are asked about first and Cancel keeps the
    // program open.
    on(ID_APP_EXIT, [this] { close(); });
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
            // The switch changes first, then the signal goes out, and only then is the playing
            // document looked up, so the answer counts this change. With an older document A
            // playing, switching on B leaves A as the playing document and the message appears for
            // 8 seconds; switching B off again shows none.
            d.OnContinuous();
            emit idleWorkChanged();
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
        // Sets the check mark from the document's own switch, whatever the click did to it. It
        // stands outside onActiveDocument(), so the mark is also put right when there is no
        // document.
        updateCommands();
    });
    on(ID_FILE_EXPORT, [this] { OnFileExport(); });
    on(ID_FILE_EXPORT_FILM, [this] { onActiveDocument([this](CVornixDoc& d) { exportFilm(*this, d); }); });
    // The setting is not kept per document, so the views of all open documents are redrawn, not
    // just the active one's.
    on(ID_VIEW_ACTUAL_SIZE, [this](bool on) {
        setPlotsAtActualSize(on);
        for (CVornixDoc* doc : documents())
            doc->UpdateAllViews();
    });
    on(ID_VIEW_HISTORY, [this] { research->showHistory(activeDocument()); });
    on(ID_VIEW_VOWEL_SYSTEM, [this] { research->showVowelSystem(activeDocument()); });
    on(ID_WINDOW_NEXT, [this] { mdi->activateNextSubWindow(); });
    // Closes this one window, while File Close takes every window of the document with it.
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
        onActiveDocument([this](CVornixDoc& d) { DocCommands::OnParametersSimulation(d, this, docs->newDocumentAgents); });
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
        // The handbook comes first; if there is none, or the desktop cannot open it, the built-in
        // guide is shown instead.
        const QString handbook = CUserGuide::handbookIndex(QCoreApplication::applicationDirPath());
        if (!handbook.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(handbook)))
            return;
        // At most one guide is open: a second request finds the frame's existing child and brings
        // it to the front. Closing the guide deletes it, so a later request makes a new one.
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
        // A null result means the file neither opened nor was open already; the user has seen the
        // reason by then, so nothing more is said here.
        if (!openDocumentFile(path))
            removeRecentFile(path);
    });
    // Connected after the constructor has called readSettings(), so a change to the list during
    // reading does not write the settings back through this signal.
    connect(recent, &RecentFiles::changed, this, &CMainFrame::writeSettings);
}

void CMainFrame::createMenus()
{
    // The same entries go into both menu sets. The main menus get their own About action, and the
    // document menus get null in its place.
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
    // These menus are found by their exact titles, ampersand included, so a title changed in the
    // table must be changed here too or the additions silently stay out.
    for (QMenu* m : documentMenus) {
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
    // Both submenus are inserted before History, so the one inserted first stays on top: Label
    // Vowels By, Name Agents By, History.
    view->insertMenu(action(ID_VIEW_HISTORY), labels);
    // A QActionGroup is exclusive by default, so checking one entry unchecks the others.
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
        // Shows the choice in force while the menu is being built. The handler below listens to
        // triggered(), which setChecked() does not emit, so this writes no settings and redraws
        // nothing.
        a->setChecked(vowelLabels() == e.labels);
        group->addAction(a);
        labelActions.push_back(a);
        // The value is copied into the lambda because the table of entries is local and gone by
        // the time the user clicks.
        connect(a, &QAction::triggered, this, [this, chosen = e.labels] {
            setVowelLabels(chosen);
            writeSettings();
            for (CVornixDoc* doc : documents())
                doc->UpdateAllViews();
        });
    }

    // How every agent is named, beside how the vowels are labelled.
    QMenu* names = new QMenu(tr("&Name Agents By"), view);
    names->menuAction()->setStatusTip(tr("Name the agents by letter, or by number (the runner's agent index)"));
    view->insertMenu(action(ID_VIEW_HISTORY), names);
    auto* nameGroup = new QActionGroup(names);
    const struct {
        AgentNames names;
        const char* text;
    } nameEntries[] = {
        {AgentNames::Letter, "&Letter"},
        {AgentNames::Number, "&Number"},
    };
    for (const auto& e : nameEntries) {
        QAction* a = names->addAction(tr(e.text));
        a->setCheckable(true);
        a->setChecked(agentNames() == e.names);
        nameGroup->addAction(a);
        nameActions.push_back(a);
        connect(a, &QAction::triggered, this, [this, chosen = e.names] {
            // The new naming is set before the settings are written and the views redrawn, so both
            // steps run with it in force.
            setAgentNames(chosen);
            writeSettings();
            for (CVornixDoc* doc : documents())
                doc->UpdateAllViews();
        });
    }
}

void CMainFrame::createToolBar()
{
    tools = new QToolBar(tr("Toolbar"), this);
    // Qt's saveState() and restoreState() recognise a toolbar by its object name.
    tools->setObjectName(QStringLiteral("toolBar"));
    tools->setIconSize(QSize(16, 16));
    tools->setMovable(true);
    tools->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : toolBarCommands()) {
        // There is no else here: at About the pace control goes in first and the About button
        // follows it. A list without About would leave the pace control out.
        if (id == ID_APP_ABOUT)
            paceControl->addToToolBar(tools);
        // The separator is a marker in the list, not a command, so it must be caught before
        // action() looks it up.
        if (id == separator)
            tools->addSeparator();
        else
            tools->addAction(action(id));
    }
    addToolBar(Qt::TopToolBarArea, tools);
    // Keeps the check mark right when the toolbar is shown or hidden by other means, such as Qt's
    // own context menu. setChecked() does not emit triggered(), so the command's handler is not
    // run in return.
    connect(tools, &QToolBar::visibilityChanged, action(ID_VIEW_TOOLBAR), &QAction::setChecked);
}

void CMainFrame::createStatusBar()
{
    // The message pane shows "Ready" whenever no prompt is shown: a prompt is
    // a temporary message, which hides this label while it lasts.
    auto* ready = new QLabel(tr("Ready"), this);
    ready->setObjectName(QStringLiteral("readyPane"));
    // The stretch of 1 gives this label the free width. The panes added as permanent widgets sit
    // to its right, and temporary messages do not hide them.
    statusBar()->addWidget(ready, 1);
    // Which document plays continuously, while one does.
    playingPane = new QLabel(this);
    playingPane->setObjectName(QStringLiteral("playingPane"));
    statusBar()->addPermanentWidget(playingPane);
    playingPane->hide();
    stopButton = new QPushButton(tr("Stop"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    stopButton->setToolTip(tr("Stop the batch after the current game (Esc)"));
    // The click only raises a flag, so the game in progress is played to its end.
    connect(stopButton, &QPushButton::clicked, this, [this] { stopRequested = true; });
    statusBar()->addPermanentWidget(stopButton);
    stopButton->hide();
    // Takes a function instead of a document, because the active document changes during the life
    // of the status bar and may be null.
    new DocumentStatus(statusBar(), [this] { return activeDocument(); });
    new KeyIndicators(statusBar());
}
