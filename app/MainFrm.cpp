#include "app/MainFrm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

#include "app/DocCommands.h"
#include "app/DocWindow.h"
#include "app/FileDialogs.h"
#include "app/Icons.h"
#include "app/KeyIndicators.h"
#include "app/Modal.h"
#include "app/PhonInfo.h"
#include "app/Resource.h"
#include "document/Nolvadoc.h"
#include "views/ChildFrm.h"
#include "views/Nolvaview.h"

namespace {

// A menu entry: a command, a separator (0) or the recent-file block (-1).
struct MenuItem {
    int id;
    const char* text;
    const char* prompt;  // null: the command has no prompt
};
constexpr int separator = 0;
constexpr int recentFileBlock = -1;

struct MenuTable {
    const char* title;
    std::vector<int> items;
};

// Every command once, with its item text and its status-bar prompt.
const MenuItem commandTable[] = {
    {ID_FILE_NEW, "&New\tCtrl+N", "Create a new document"},
    {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open an existing document"},
    {ID_FILE_CLOSE, "&Close", "Close the active document"},
    {ID_FILE_SAVE, "&Save\tCtrl+S", "Save the active document"},
    {ID_FILE_SAVE_AS, "Save &As...", "Save the active document with a new name"},
    {ID_LOG_GAMES, "Log &Games", "Log scores, number of phonemes and number of agents"},
    {ID_LOG_AGENTS, "&Log Agents", "Write phonemes of agents to textfile"},
    {ID_FILE_PRINT, "&Print...\tCtrl+P", "Print the active document"},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Display full pages"},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options"},
    {ID_APP_EXIT, "E&xit", "Quit the application; prompts to save documents"},
    {ID_EDIT_UNDO, "&Undo\tCtrl+Z", "Undo the last action"},
    {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard"},
    {ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard"},
    {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Insert Clipboard contents"},
    {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar"},
    {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar"},
    {ID_VIEW_ADD, "&Add", "Add a new view on the agents."},
    {ID_WINDOW_NEW, "&New Window", nullptr},
    {ID_WINDOW_CASCADE, "&Cascade", nullptr},
    {ID_WINDOW_TILE_HORZ, "&Tile", nullptr},
    {ID_WINDOW_ARRANGE, "&Arrange Icons", nullptr},
    {ID_GAMES_SINGLE, "&Single", "Execute a single game"},
    {ID_GAMES_MULTIPLE, "&Multiple", "Executes a number of games"},
    {ID_GAMES_CONTINUOUS, "&Continuous", "Play games continuously."},
    {ID_AGENT_ADD, "&Add", "Add a random agent."},
    {ID_AGENT_REMOVE, "&Remove...", "Removes a selected agent."},
    {ID_PARAMETERS_SYNTHESISE, "S&ynthesise...", "Change synthesiser parameters"},
    {ID_PARAMETERS_AGENT, "&Agent...", "Change agent parameters."},
    {ID_PARAMETERS_SIMULATION, "S&imulation...", "Change simulation parameters"},
    {ID_PARAMETERS_STATISTICS, "&Statistics", "Gives information on game statistics."},
    {ID_PARAMETERS_DISTANCE, "&Distance", "Change distance parameters"},
    {ID_TOGGLE_SOUND, "&Toggle", "Toggle sound."},
    {ID_APP_ABOUT, "&About Nolva...", "Display program information, version number and copyright"},
};

// The menu of the document windows, shown while one of them is open.
const std::vector<MenuTable> documentMenuTable = {
    {"&File",
     {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, separator, ID_LOG_GAMES,
      ID_LOG_AGENTS, separator, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP,
      separator, recentFileBlock, separator, ID_APP_EXIT}},
    {"&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_ADD}},
    {"&Window", {ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE}},
    {"&Games", {ID_GAMES_SINGLE, ID_GAMES_MULTIPLE, ID_GAMES_CONTINUOUS}},
    {"&Agent", {ID_AGENT_ADD, ID_AGENT_REMOVE}},
    {"&Parameters",
     {ID_PARAMETERS_SYNTHESISE, ID_PARAMETERS_AGENT, ID_PARAMETERS_SIMULATION,
      ID_PARAMETERS_STATISTICS, ID_PARAMETERS_DISTANCE}},
    {"Sound", {ID_TOGGLE_SOUND}},
    {"&Help", {ID_APP_ABOUT}},
};

// The main window's own menu, shown while no document window is open. Its
// About item has a text of its own (see createMenus).
const std::vector<MenuTable> mainMenuTable = {
    {"&File",
     {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, separator,
      ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, separator, recentFileBlock,
      separator, ID_APP_EXIT}},
    {"&Edit", {ID_EDIT_UNDO, separator, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}},
    {"&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}},
    {"&Window", {ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE}},
    {"&Help", {ID_APP_ABOUT}},
};

// How often a long batch shows how far it is.
constexpr qint64 progressIntervalMs = 250;

const char* const recentFileGroup = "Recent File List";
const char* const settingsGroup = "Settings";

QString fromDocPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string toDocPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Two paths name the same file.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromUtf8(applicationTitle));
    setWindowIcon(applicationIcon());

    mdi = new QMdiArea(this);
    mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi);
    connect(mdi, &QMdiArea::subWindowActivated, this, [this] {
        updateTitles();
        updateCommands();
    });

    // A click on a vowel of any document window shows that vowel.
    setPhonemeInspector(&CPhonInfo::inspect);

    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    readSettings();
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    updateRecentFileItems();
    updateMenus();
    updateCommands();
    resize(900, 680);
}

CMainFrame::~CMainFrame()
{
    // Windows before documents: the views listen to their document.
    destroying = true;
    for (QMdiSubWindow* w : mdi->subWindowList())
        delete w;
    for (OpenDocument& entry : docs)
        entry.doc->removeListener(entry.stateListener);
    docs.clear();
}

QAction* CMainFrame::makeAction(int id, const QString& text, const QString& prompt)
{
    auto* a = new QAction(text, this);
    if (!prompt.isEmpty())
        a->setStatusTip(prompt);
    a->setData(id);
    return a;
}

QAction* CMainFrame::action(int commandId) const
{
    const auto it = actions.find(commandId);
    return it == actions.end() ? nullptr : it->second;
}

void CMainFrame::createActions()
{
    for (const MenuItem& item : commandTable) {
        QAction* a = makeAction(item.id, QString::fromUtf8(item.text),
                                item.prompt ? QString::fromUtf8(item.prompt) : QString());
        actions[item.id] = a;
    }
    aboutMain = makeAction(ID_APP_ABOUT, tr("&About Vornix..."),
                           tr("Display program information, version number and copyright"));

    // The shortcuts the menus name. The texts already carry them after the
    // tab, so Qt does not add them a second time.
    action(ID_FILE_NEW)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    action(ID_FILE_OPEN)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    action(ID_FILE_SAVE)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    action(ID_FILE_PRINT)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // Also on the window itself, so they work whichever menu is shown.
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_PRINT})
        addAction(action(id));

    // Tooltips of the toolbar buttons.
    const std::pair<int, const char*> tips[] = {
        {ID_FILE_NEW, "New"},   {ID_FILE_OPEN, "Open"},   {ID_FILE_SAVE, "Save"},
        {ID_EDIT_CUT, "Cut"},   {ID_EDIT_COPY, "Copy"},   {ID_EDIT_PASTE, "Paste"},
        {ID_FILE_PRINT, "Print"}, {ID_APP_ABOUT, "About"},
    };
    for (const auto& [id, tip] : tips) {
        action(id)->setToolTip(QString::fromUtf8(tip));
        action(id)->setIcon(commandIcon(id));
        // The pictures belong to the toolbar; the menus show only text.
        action(id)->setIconVisibleInMenu(false);
    }

    // Nothing in the program can be undone, cut, copied or pasted.
    for (int id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        action(id)->setEnabled(false);

    // One check mark each for all documents: it shows the last toggle.
    action(ID_LOG_GAMES)->setCheckable(true);
    action(ID_LOG_GAMES)->setChecked(logGamesMark);
    action(ID_TOGGLE_SOUND)->setCheckable(true);
    action(ID_TOGGLE_SOUND)->setChecked(soundMark);
    action(ID_VIEW_TOOLBAR)->setCheckable(true);
    action(ID_VIEW_TOOLBAR)->setChecked(true);
    action(ID_VIEW_STATUS_BAR)->setCheckable(true);
    action(ID_VIEW_STATUS_BAR)->setChecked(true);

    recentPlaceholder = makeAction(ID_FILE_MRU_FILE1, tr("Recent File"), tr("Open this document"));
    recentPlaceholder->setEnabled(false);
    for (int i = 0; i < recentFileCount; ++i) {
        QAction* a = makeAction(ID_FILE_MRU_FILE1 + i, QString(), tr("Open this document"));
        connect(a, &QAction::triggered, this, [this, i] { openRecentFile(i); });
        recentItems.push_back(a);
    }

    // The routing: which class handles which command.
    auto on = [this](int id, auto slot) { connect(action(id), &QAction::triggered, this, slot); };
    on(ID_FILE_NEW, [this] { OnFileNew(); });
    on(ID_FILE_OPEN, [this] { OnFileOpen(); });
    on(ID_FILE_CLOSE, [this] { OnFileClose(); });
    on(ID_FILE_SAVE, [this] { onActiveDocument([this](CVornixDoc& d) { saveDocument(&d, false); }); });
    on(ID_FILE_SAVE_AS,
       [this] { onActiveDocument([this](CVornixDoc& d) { saveDocument(&d, true); }); });
    on(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    on(ID_FILE_PRINT, [this] {
        if (CDocWindow* w = activeDocWindow())
            if (CVornixView* view = w->childFrame()->activeVowelView())
                view->print(printer.get());
    });
    on(ID_FILE_PRINT_PREVIEW, [this] {
        if (CDocWindow* w = activeDocWindow())
            if (CVornixView* view = w->childFrame()->activeVowelView())
                view->printPreview(printer.get());
    });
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
    on(ID_GAMES_SINGLE, [this] { onActiveDocument([](CVornixDoc& d) { d.OnGamesSingle(); }); });
    on(ID_GAMES_MULTIPLE, [this] {
        onActiveDocument([this](CVornixDoc& d) {
            // A batch holds the program until it ends: show that it works,
            // without letting any other command in.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            QElapsedTimer sinceShown;
            sinceShown.start();
            d.batchProgress = [this, &sinceShown](int done, int total) {
                if (sinceShown.elapsed() < progressIntervalMs)
                    return;
                sinceShown.restart();
                statusBar()->showMessage(tr("Game %1 of %2").arg(done).arg(total));
                statusBar()->repaint();
            };
            d.OnGamesMultiple();
            d.batchProgress = nullptr;
            statusBar()->clearMessage();
            QApplication::restoreOverrideCursor();
        });
    });
    on(ID_GAMES_CONTINUOUS, [this] {
        onActiveDocument([](CVornixDoc& d) { d.OnContinuous(); });
        emit idleWorkChanged();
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
    connect(aboutMain, &QAction::triggered, this, [this] { emit aboutRequested(); });
}

void CMainFrame::createMenus()
{
    auto build = [this](const std::vector<MenuTable>& table, std::vector<QMenu*>& menus,
                        bool mainMenu) {
        for (const MenuTable& m : table) {
            auto* menu = new QMenu(QString::fromUtf8(m.title), this);
            for (int id : m.items) {
                if (id == separator) {
                    menu->addSeparator();
                } else if (id == recentFileBlock) {
                    menu->addAction(recentPlaceholder);
                    for (QAction* a : recentItems)
                        menu->addAction(a);
                } else if (id == ID_APP_ABOUT && mainMenu) {
                    menu->addAction(aboutMain);
                } else {
                    menu->addAction(action(id));
                }
            }
            menus.push_back(menu);
        }
    };
    build(mainMenuTable, mainMenus, true);
    build(documentMenuTable, documentMenus, false);
    // Start from the main menu; updateMenus switches.
    for (QMenu* m : mainMenus)
        menuBar()->addMenu(m);
}

void CMainFrame::createToolBar()
{
    tools = new QToolBar(tr("Toolbar"), this);
    tools->setObjectName(QStringLiteral("toolBar"));
    tools->setIconSize(QSize(16, 16));
    tools->setMovable(true);
    tools->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : std::initializer_list<int>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, separator, ID_EDIT_CUT, ID_EDIT_COPY,
                   ID_EDIT_PASTE, separator, ID_FILE_PRINT, separator, ID_APP_ABOUT}) {
        if (id == separator)
            tools->addSeparator();
        else
            tools->addAction(action(id));
    }
    addToolBar(Qt::TopToolBarArea, tools);
    connect(tools, &QToolBar::visibilityChanged, action(ID_VIEW_TOOLBAR), &QAction::setChecked);
}

void CMainFrame::createStatusBar()
{
    // The message pane shows "Ready" whenever no prompt is shown: a prompt is
    // a temporary message, which hides this label while it lasts.
    auto* ready = new QLabel(tr("Ready"), this);
    ready->setObjectName(QStringLiteral("readyPane"));
    statusBar()->addWidget(ready, 1);
    new KeyIndicators(statusBar());
}

void CMainFrame::readSettings()
{
    QSettings settings;
    settings.beginGroup(QString::fromUtf8(recentFileGroup));
    for (int i = 1; i <= recentFileCount; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty())
            recent.append(path);
    }
    settings.endGroup();
    settings.beginGroup(QString::fromUtf8(settingsGroup));
    previewPages = settings.value(QStringLiteral("PreviewPages"), previewPages).toInt();
    settings.endGroup();
}

void CMainFrame::writeSettings() const
{
    QSettings settings;
    settings.beginGroup(QString::fromUtf8(recentFileGroup));
    for (int i = 1; i <= recentFileCount; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (i <= recent.size())
            settings.setValue(key, recent.at(i - 1));
        else
            settings.remove(key);
    }
    settings.endGroup();
    settings.beginGroup(QString::fromUtf8(settingsGroup));
    settings.setValue(QStringLiteral("PreviewPages"), previewPages);
    settings.endGroup();
    settings.sync();
}

void CMainFrame::addRecentFile(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent.erase(std::remove_if(recent.begin(), recent.end(),
                                [&](const QString& p) { return sameFile(p, absolute); }),
                 recent.end());
    recent.prepend(absolute);
    while (recent.size() > recentFileCount)
        recent.removeLast();
    updateRecentFileItems();
    writeSettings();
}

void CMainFrame::removeRecentFile(const QString& path)
{
    recent.removeAll(path);
    updateRecentFileItems();
    writeSettings();
}

void CMainFrame::updateRecentFileItems()
{
    recentPlaceholder->setVisible(recent.isEmpty());
    for (int i = 0; i < recentFileCount; ++i) {
        QAction* a = recentItems[std::size_t(i)];
        if (i < recent.size()) {
            QString shown = QDir::toNativeSeparators(recent.at(i));
            shown = fontMetrics().elidedText(shown, Qt::ElideMiddle, 400);
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
            a->setVisible(true);
        } else {
            a->setVisible(false);
        }
    }
}

void CMainFrame::openRecentFile(int index)
{
    if (index >= recent.size())
        return;
    const QString path = recent.at(index);
    // A file that cannot be opened any more leaves the list.
    if (!openDocumentFile(path))
        removeRecentFile(path);
}

std::vector<CVornixDoc*> CMainFrame::documents() const
{
    std::vector<CVornixDoc*> result;
    for (const OpenDocument& entry : docs)
        result.push_back(entry.doc.get());
    return result;
}

CDocWindow* CMainFrame::activeDocWindow() const
{
    return qobject_cast<CDocWindow*>(mdi->currentSubWindow());
}

CVornixDoc* CMainFrame::activeDocument() const
{
    CDocWindow* w = activeDocWindow();
    return w ? w->document() : nullptr;
}

std::vector<CDocWindow*> CMainFrame::windowsOf(const CVornixDoc* doc) const
{
    std::vector<CDocWindow*> result;
    for (QMdiSubWindow* sub : mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto* w = qobject_cast<CDocWindow*>(sub); w && w->document() == doc)
            result.push_back(w);
    return result;
}

CMainFrame::OpenDocument* CMainFrame::entryOf(const CVornixDoc* doc)
{
    for (OpenDocument& entry : docs)
        if (entry.doc.get() == doc)
            return &entry;
    return nullptr;
}

template <typename F> void CMainFrame::onActiveDocument(F command)
{
    if (CVornixDoc* doc = activeDocument())
        command(*doc);
}

CVornixDoc* CMainFrame::adopt(std::unique_ptr<CVornixDoc> doc)
{
    CVornixDoc* raw = doc.get();
    OpenDocument entry;
    entry.doc = std::move(doc);
    // A Save As changes the title of every window on the document.
    entry.stateListener = raw->addStateListener([this] { updateTitles(); });
    docs.push_back(std::move(entry));
    return raw;
}

CDocWindow* CMainFrame::createWindow(CVornixDoc* doc)
{
    OpenDocument* entry = entryOf(doc);
    if (!entry)
        return nullptr;
    auto* window = new CDocWindow(doc, this);
    ++entry->windows;
    mdi->addSubWindow(window);
    connect(window->childFrame(), &CChildFrame::activeViewChanged, this,
            &CMainFrame::updateCommands);
    // After Qt's own title change on maximising and restoring.
    connect(window, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::updateTitles,
            Qt::QueuedConnection);
    window->show();
    mdi->setActiveSubWindow(window);
    updateMenus();
    updateTitles();
    updateCommands();
    return window;
}

CVornixDoc* CMainFrame::OnFileNew()
{
    auto doc = std::make_unique<CVornixDoc>();
    if (!doc->OnNewDocument())
        return nullptr;
    CVornixDoc* raw = adopt(std::move(doc));
    createWindow(raw);
    emit idleWorkChanged();
    return raw;
}

void CMainFrame::OnFileOpen()
{
    const QString path = askFileName(this, FileQuestion::Open, QString());
    if (!path.isEmpty())
        openDocumentFile(path);
}

CVornixDoc* CMainFrame::openDocumentFile(const QString& path)
{
    for (OpenDocument& entry : docs) {
        const QString open = fromDocPath(entry.doc->GetPathName());
        if (!open.isEmpty() && sameFile(open, path)) {
            const std::vector<CDocWindow*> windows = windowsOf(entry.doc.get());
            if (!windows.empty())
                mdi->setActiveSubWindow(windows.front());
            return entry.doc.get();
        }
    }

    // A new document reads the file; when that fails it is thrown away and
    // every open document stays as it was.
    auto doc = std::make_unique<CVornixDoc>();
    std::string error;
    if (!doc->OnOpenDocument(toDocPath(path), error)) {
        showMessage(this, QMessageBox::Warning,
                    error.empty() ? tr("Failed to open document.")
                                  : QString::fromStdString(error));
        return nullptr;
    }
    CVornixDoc* raw = adopt(std::move(doc));
    addRecentFile(path);
    createWindow(raw);
    emit idleWorkChanged();
    return raw;
}

bool CMainFrame::saveDocument(CVornixDoc* doc, bool askForName)
{
    if (!doc)
        return false;
    QString path = fromDocPath(doc->GetPathName());
    if (askForName || path.isEmpty()) {
        const QString suggested = path.isEmpty() ? QString::fromStdString(doc->GetTitle()) : path;
        path = askFileName(this, FileQuestion::SaveAs, suggested);
        if (path.isEmpty())
            return false;
    }
    std::string error;
    if (!doc->OnSaveDocument(toDocPath(path), error)) {
        showMessage(this, QMessageBox::Warning,
                    error.empty() ? tr("Failed to save document.")
                                  : QString::fromStdString(error));
        return false;
    }
    addRecentFile(path);
    return true;
}

bool CMainFrame::saveModified(CVornixDoc* doc)
{
    if (!doc || !doc->IsModified())
        return true;
    const QString name = QString::fromStdString(doc->GetTitle());
    switch (showMessage(this, QMessageBox::Warning, tr("Save changes to %1?").arg(name),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return saveDocument(doc, false);
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

bool CMainFrame::canCloseWindow(CDocWindow* window)
{
    if (closingAll)
        return true;
    OpenDocument* entry = entryOf(window->document());
    // Only the last window on a document takes the document with it.
    if (!entry || entry->windows > 1)
        return true;
    return saveModified(entry->doc.get());
}

void CMainFrame::windowGone(CVornixDoc* doc)
{
    if (destroying)
        return;
    OpenDocument* entry = entryOf(doc);
    if (entry && --entry->windows <= 0) {
        entry->doc->removeListener(entry->stateListener);
        docs.erase(docs.begin() + (entry - docs.data()));
        emit idleWorkChanged();
    }
    updateMenus();
    updateTitles();
    updateCommands();
}

void CMainFrame::closeDocument(CVornixDoc* doc)
{
    if (!doc || !saveModified(doc))
        return;
    const bool wasClosingAll = closingAll;
    closingAll = true;
    for (CDocWindow* w : windowsOf(doc))
        w->close();
    closingAll = wasClosingAll;
}

void CMainFrame::OnFileClose()
{
    closeDocument(activeDocument());
}

void CMainFrame::OnWindowNew()
{
    if (CVornixDoc* doc = activeDocument())
        createWindow(doc);
}

void CMainFrame::OnLogGames()
{
    CVornixDoc* doc = activeDocument();
    if (doc) {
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
    action(ID_TOGGLE_SOUND)->setChecked(soundMark);
}

void CMainFrame::OnFilePrintSetup()
{
    // Page set-up works on the system's printers only; printing to a file
    // is chosen in the print dialog itself.
    if (printer->outputFormat() != QPrinter::NativeFormat) {
        showMessage(this, QMessageBox::Warning, tr("No printers are installed."));
        return;
    }
    QPageSetupDialog dialog(printer.get(), this);
    runModal(dialog);
}

void CMainFrame::arrangeIcons()
{
    // Minimised windows in a row along the bottom of the area.
    int x = 0;
    for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized())
            continue;
        w->move(x, mdi->viewport()->height() - w->height());
        x += w->width();
    }
}

void CMainFrame::updateMenus()
{
    bool anyWindow = false;
    for (const OpenDocument& entry : docs)
        anyWindow = anyWindow || entry.windows > 0;
    if (anyWindow == documentMenuShown && !menuBar()->actions().isEmpty())
        return;
    documentMenuShown = anyWindow;
    menuBar()->clear();
    for (QMenu* m : anyWindow ? documentMenus : mainMenus)
        menuBar()->addMenu(m);
}

void CMainFrame::updateCommands()
{
    CDocWindow* window = activeDocWindow();
    const bool haveDoc = window != nullptr;
    for (int id : {ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_WINDOW_NEW, ID_WINDOW_CASCADE,
                   ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE})
        action(id)->setEnabled(haveDoc);
    // Only a vowel-space view prints.
    const bool printable = window && window->childFrame() &&
                           window->childFrame()->activeVowelView() != nullptr;
    action(ID_FILE_PRINT)->setEnabled(printable);
    action(ID_FILE_PRINT_PREVIEW)->setEnabled(printable);
}

void CMainFrame::updateTitles()
{
    for (const OpenDocument& entry : docs) {
        const QString title = QString::fromStdString(entry.doc->GetTitle());
        const std::vector<CDocWindow*> windows = windowsOf(entry.doc.get());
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
    for (CVornixDoc* doc : documents()) {
        if (!saveModified(doc)) {
            event->ignore();
            return;
        }
    }
    closingAll = true;
    for (QMdiSubWindow* w : mdi->subWindowList())
        w->close();
    closingAll = false;
    writeSettings();
    event->accept();
}
