#pragma once

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDocWindow;
class GameSound;
class PaceControl;
class QLabel;
class QPushButton;
class ResearchWindows;
class WindowList;
class CVornixDoc;
class DocumentManager;
class PrintSetup;
class QAction;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class RecentFiles;

// The main window: the MDI area with the document windows, the menus and
// toolbar made from the command table, and the status bar. It wires the rooms
// together (the documents and their windows, the recent files, the printer)
// and routes every command to the document, the window or the application
// that handles it.
class Simulation;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Every document of the window plays in sim, which must outlive it.
    explicit CMainFrame(Simulation& sim, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The action of a command (see Resource.h). The document menu's About
    // item; aboutMainMenuAction() is the main menu's.
    QAction* action(int commandId) const;
    QAction* aboutMainMenuAction() const { return aboutMain; }
    QToolBar* toolBar() const { return tools; }
    QMdiArea* mdiArea() const { return mdi; }
    // True while the document menu is shown (a document window is open).
    bool showsDocumentMenu() const { return documentMenuShown; }
    DocumentManager& documentManager() const { return *docs; }

    // Open documents, oldest first.
    std::vector<CVornixDoc*> documents() const;
    // The document of the active document window, or null.
    CVornixDoc* activeDocument() const;
    CDocWindow* activeDocWindow() const;
    std::vector<CDocWindow*> windowsOf(const CVornixDoc* doc) const;

    // File New: a new document in a new window. Null if it could not be made.
    CVornixDoc* OnFileNew();
    // File Open with the file dialog.
    void OnFileOpen();
    // Opens a file as a new document in a new window; a file already open is
    // only brought to the front. On failure the message has been shown,
    // nothing else changed, and the result is null.
    CVornixDoc* openDocumentFile(const QString& path);
    CVornixDoc* openDocumentPath(const std::string& path);
    // Save and Save As of a document. False when it was not saved (the user
    // cancelled or the message has been shown); the old file is then intact.
    bool saveDocument(CVornixDoc* doc, bool askForName);
    // File Close: closes every window of the active document (asking to save).
    void OnFileClose();
    // Window New Window: one more window on the active document.
    void OnWindowNew();
    void OnLogGames();
    void OnToggleSound();
    // Games Multiple on a document: the batch holds the program, showing its
    // progress; Esc or the Stop button ends it after the current game.
    void OnGamesMultiple(CVornixDoc& doc);
    // A batch of params.numberOfCycles games that holds the program as
    // Multiple does; paced or not, and with a check after every game (false
    // ends the batch after that game).
    void runBatch(CVornixDoc& doc, bool paced, const std::function<bool()>& afterGame);
    // File Export: the active plot of the active document window.
    void OnFileExport();
    // Sound failed: one message for the command that failed, over this
    // window, offering to turn the sound of the active document off.
    void reportAudioError(const QString& message);

    // The document that continuous play advances: the oldest whose switch is
    // on. Null when none plays.
    CVornixDoc* playingDocument() const;
    bool batchRunning() const { return inBatch; }
    ResearchWindows& researchWindows() const { return *research; }
    PaceControl& pace() const { return *paceControl; }
    // One pass of continuous play at the chosen pace: the games now due of
    // the playing document. Gives the milliseconds until the next is due.
    int continuousPass();
    // Whether the next game of doc waits for the last one's sound.
    bool waitsForSound(const CVornixDoc& doc) const;

    // Asks "Save changes to ...?" for a modified document. False means the
    // closing must stop (Cancel, or the save did not happen).
    bool saveModified(CVornixDoc* doc);

    QStringList recentFiles() const;
    void addRecentFile(const QString& path);
    void removeRecentFile(const QString& path);
    void writeSettings() const;

signals:
    void aboutRequested();
    // Continuous play may have started or stopped: a document's switch
    // changed, or the oldest document changed.
    void idleWorkChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void addLabelMenu(QMenu* view);
    void createStatusBar();
    void readSettings();
    void connectDocuments();

    // Runs a document command on the active document, if there is one.
    template <typename F> void onActiveDocument(F command);

    void updateMenus();
    void updateCommands();
    void updatePlayingPane();
    void updateTitles();
    void arrangeIcons();
    // At a slow pace: marks (and with the switch on, sounds) the game that
    // has just ended in doc; the mark fades a moment after play stops.
    void watchGame(const CVornixDoc& doc);

    QMdiArea* mdi = nullptr;
    QToolBar* tools = nullptr;
    std::map<int, QAction*> actions;
    QAction* aboutMain = nullptr;
    std::vector<QMenu*> mainMenus;
    std::vector<QMenu*> documentMenus;
    bool documentMenuShown = false;
    RecentFiles* recent = nullptr;
    std::unique_ptr<PrintSetup> printing;
    std::unique_ptr<DocumentManager> docs;
    // The check marks of Log Games and Toggle: one pair for all documents.
    bool logGamesMark = false;
    bool soundMark = true;
    WindowList* windowList = nullptr;
    ResearchWindows* research = nullptr;
    QLabel* playingPane = nullptr;
    QPushButton* stopButton = nullptr;
    bool inBatch = false;
    bool stopRequested = false;
    bool audioMessagePending = false;
    PaceControl* paceControl = nullptr;
    std::unique_ptr<GameSound> gameSound;
    // Continuous play waited for a sound: the pace starts again after it.
    bool soundHeld = false;
    QTimer* markFade = nullptr;
    // Writes the settings once the pace has stopped changing.
    QTimer* settingsWrite = nullptr;
    static constexpr int settingsRestMs = 500;
    std::vector<QAction*> labelActions;
    std::vector<QAction*> nameActions;
};
