// The main window: its menus, toolbar and status bar, the routing of every
// command, the documents and their windows, play and batches. Opening,
// saving and the recent files are in MainFrameFilesTest.cpp.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QSettings>
#include <QWidgetAction>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AppTestSupport.h"
#include "MainFrameSupport.h"
#include "app/DocWindow.h"
#include "app/MainFrm.h"
#include "app/Resource.h"
#include "app/Vornix.h"
#include "app/FieldDialog.h"
#include "app/FilePaths.h"
#include "document/Checkpoint.h"
#include "document/Nolvadoc.h"
#include "views/ChildFrm.h"
#include "views/Nolvaview.h"
#include "views/SpaceView.h"
#include "views/TextView.h"

namespace {

// Compared element by element with what describe() reads from the menu bar, so the order of menus
// and items counts, and a changed label, prompt or enabled state has to be changed here too.
// Hidden actions are skipped and don't appear. The text after "|" is the status tip: "  &Cascade|"
// is an enabled item without one. The entry "  &1 Untitled" belongs to the one document window
// that the test has open when it compares.
const std::vector<std::string> documentMenu = {
    "&File",
    "  &New\tCtrl+N|Create a new document",
    "  &Open...\tCtrl+O|Open an existing document",
    "  &Save\tCtrl+S|Save the active document",
    "  Save &As...|Save the active document with a new name",
    "  -",
    "  Log &Games|Log scores, number of phonemes and number of agents",
    "  &Log Agents|Write phonemes of agents to textfile",
    "  &Export...|Save the active plot as a picture, or the history or vowel system as a table",
    "  Export &Film...|Play games and save the vowels over them as a film (MP4 or animated GIF)",
    "  -",
    "  &Print...\tCtrl+P|Print the active document (greyed)",
    "  Print Pre&view|Display full pages (greyed)",
    "  P&rint Setup...|Change the printer and printing options",
    "  -",
    "  Recent File|Open this document (greyed)",
    "  -",
    "  E&xit\tCtrl+Q|Quit the application; prompts to save documents",
    "&View",
    "  &Toolbar|Show or hide the toolbar",
    "  &Status Bar|Show or hide the status bar",
    "  &Add|Add a new view on the agents.",
    "  -",
    "  Actual Si&ze|Draw the plots in their true size instead of filling their panes",
    "  &Label Vowels By|Label the vowels by agent, by category symbol, or as dots coloured by category",
    "  &Name Agents By|Name the agents by letter, or by number (the runner's agent index)",
    "  &History|Follow average success, vowels, agents and the vowel system over the games",
    "  &Vowel System|Show the categories the population's vowels fall into",
    "&Window",
    "  &New Window|",
    "  &Cascade|",
    "  &Tile|",
    "  &Arrange Icons|",
    "  -",
    "  Ne&xt Window\tCtrl+F6|Activate the next document window",
    "  C&lose Window\tCtrl+F4|Close the active document window",
    "  -",
    "  &1 Untitled|Activate this window",
    "&Games",
    "  &Single\tF5|Execute a single game",
    "  &Multiple\tF6|Executes a number of games",
    "  &Continuous\tF7|Play games continuously.",
    "  -",
    "  S&peed|How many games a second continuous play and Multiple play",
    "  Sound Each &Game|At a slow pace (4 games a second or fewer), sound each game: the speaker's vowel, then the hearer's",
    "&Agent",
    "  &Add|Add a random agent.",
    "  &Remove...|Removes a selected agent.",
    "&Parameters",
    "  S&ynthesise...|Change synthesiser parameters",
    "  &Agent...|Change agent parameters.",
    "  S&imulation...|Change simulation parameters",
    "  &Statistics|Gives information on game statistics.",
    "  &Distance|Change distance parameters",
    "Sound",
    "  &Toggle|Toggle sound.",
    "&Help",
    "  &User Guide\tF1|How to use Nolva: the window, the runner, experiments",
    "  -",
    "  &About Nolva...|Display program information, version number and copyright",
};

// The bar shown while no document is open. It differs from documentMenu by more than greying: it
// has Close in the File menu and a whole Edit menu, and lacks Games, Agent, Parameters and Sound.
// An item with an empty prompt that is also disabled reads "| (greyed)", the suffix following the
// bar directly.
const std::vector<std::string> mainMenu = {
    "&File",
    "  &New\tCtrl+N|Create a new document",
    "  &Open...\tCtrl+O|Open an existing document",
    "  &Close|Close the active document (greyed)",
    "  &Save\tCtrl+S|Save the active document (greyed)",
    "  Save &As...|Save the active document with a new name (greyed)",
    "  -",
    "  &Print...\tCtrl+P|Print the active document (greyed)",
    "  Print Pre&view|Display full pages (greyed)",
    "  P&rint Setup...|Change the printer and printing options",
    "  -",
    "  Recent File|Open this document (greyed)",
    "  -",
    "  E&xit\tCtrl+Q|Quit the application; prompts to save documents",
    "&Edit",
    "  &Undo\tCtrl+Z|Undo the last action (greyed)",
    "  -",
    "  Cu&t\tCtrl+X|Cut the selection and put it on the Clipboard (greyed)",
    "  &Copy\tCtrl+C|Copy the selection and put it on the Clipboard (greyed)",
    "  &Paste\tCtrl+V|Insert Clipboard contents (greyed)",
    "&View",
    "  &Toolbar|Show or hide the toolbar",
    "  &Status Bar|Show or hide the status bar",
    "&Window",
    "  &New Window| (greyed)",
    "  &Cascade| (greyed)",
    "  &Tile| (greyed)",
    "  &Arrange Icons| (greyed)",
    "&Help",
    "  &User Guide\tF1|How to use Nolva: the window, the runner, experiments",
    "  -",
    "  &About Nolva...|Display program information, version number and copyright",
};

}  // namespace

// Walks through none, one and again no document, so the switch is checked in both directions. The
// last comparison uses the same mainMenu list as the first, which shows that opening and closing a
// document leaves no item changed behind.
TEST_F(MainFrameTest, MainMenuWithoutDocumentsAndDocumentMenuWithOne)
{
    EXPECT_FALSE(frame->showsDocumentMenu());
    EXPECT_EQ(describe(frame->menuBar()), mainMenu);

    frame->OnFileNew();
    EXPECT_TRUE(frame->showsDocumentMenu());
    EXPECT_EQ(describe(frame->menuBar()), documentMenu);

    // Nothing has modified the new document and no answer is scripted for a question. The menu is
    // compared after settle(), once the closing of the window has taken effect.
    frame->activeDocWindow()->close();
    settle();
    EXPECT_FALSE(frame->showsDocumentMenu());
    EXPECT_EQ(describe(frame->menuBar()), mainMenu);
}

// The buttons are identified by their tooltips, in order, with "-" for a separator as in the menu
// lists.
TEST_F(MainFrameTest, ToolbarButtonsTooltipsAndSeparators)
{
    std::vector<std::string> buttons;
    for (QAction* a : frame->toolBar()->actions())
        buttons.push_back(a->isSeparator() ? "-" : a->toolTip().toStdString());
    EXPECT_EQ(buttons, (std::vector<std::string>{"New", "Open", "Save", "-", "Cut", "Copy", "Paste",
                                                 "-", "Print", "-", "Speed",
                                                 "Sound each game at a slow pace", "-", "About"}));
    // A QWidgetAction puts a widget of its own on the bar instead of a button with an icon, so it
    // is left out of the icon check; its tooltip was still compared above.
    for (QAction* a : frame->toolBar()->actions())
        if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a)) {
            EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
        }
    // The toolbar's About is the document menu's command.
    EXPECT_EQ(frame->toolBar()->actions().last(), frame->action(ID_APP_ABOUT));
}

TEST_F(MainFrameTest, StatusBarShowsReadyAndTheThreeKeyIndicators)
{
    // The panes are looked up by object name, so renaming one in the window makes the lookup
    // return null. The assertion then ends the test before the pointer is used.
    auto* ready = frame->statusBar()->findChild<QLabel*>(QStringLiteral("readyPane"));
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->text(), QStringLiteral("Ready"));
    std::vector<QLabel*> panes;
    for (const char* name : {"capsPane", "numPane", "scrollPane"}) {
        auto* pane = frame->statusBar()->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(pane, nullptr) << name;
        panes.push_back(pane);
    }
    // Left to right: message, CAP, NUM, SCRL.
    frame->resize(800, 600);
    // The new size has to be laid out before the x positions mean anything, hence settle() between
    // the resize and the comparisons.
    settle();
    EXPECT_LT(ready->x(), panes[0]->x());
    EXPECT_LT(panes[0]->x(), panes[1]->x());
    EXPECT_LT(panes[1]->x(), panes[2]->x());
}

// New documents get no running number: two of them open at once are both "Untitled", and the main
// title reads the same after the second as after the first. The pointers tell them apart, and
// documents() gives them in the order in which they were made.
TEST_F(MainFrameTest, EveryDocumentIsUntitledAndTheMainTitleAddsTheActiveOne)
{
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Nolva"));
    CVornixDoc* first = frame->OnFileNew();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Nolva - Untitled"));
    CVornixDoc* second = frame->OnFileNew();
    EXPECT_NE(first, second);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Nolva - Untitled"));
    EXPECT_EQ(frame->documents(), (std::vector<CVornixDoc*>{first, second}));
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Untitled"));
}

// Windows of one document are numbered from 1 only while there is more than one of them. When a
// close leaves a single window, its title goes back to the plain name.
TEST_F(MainFrameTest, NewWindowSharesTheDocumentAndOnlyTheLastWindowTakesItAway)
{
    CVornixDoc* doc = frame->OnFileNew();
    trigger(ID_WINDOW_NEW);
    ASSERT_EQ(windowCount(), 2);
    EXPECT_EQ(frame->windowsOf(doc).size(), 2u);
    EXPECT_EQ(frame->windowsOf(doc)[0]->windowTitle(), QStringLiteral("Untitled:1"));
    EXPECT_EQ(frame->windowsOf(doc)[1]->windowTitle(), QStringLiteral("Untitled:2"));

    // With the document modified, losing it calls for a question. That makes the silence at the
    // first close meaningful: the document still has another window and nothing would be lost.
    doc->SetModifiedFlag(true);
    frame->windowsOf(doc)[0]->close();  // not the last: no question
    settle();
    EXPECT_TRUE(script.shown.empty());
    ASSERT_EQ(frame->documents().size(), 1u);
    EXPECT_EQ(frame->windowsOf(doc)[0]->windowTitle(), QStringLiteral("Untitled"));

    // The answer is queued before close(), because the question comes up during the closing and is
    // answered from the script. The message list below then holds this one question for the whole
    // test, so the first close added none.
    script.then(ModalScript::click(QMessageBox::No));
    frame->windowsOf(doc)[0]->close();
    settle();
    EXPECT_EQ(script.messages(), (std::vector<QString>{"Save changes to Untitled?"}));
    EXPECT_TRUE(frame->documents().empty());
}

namespace {

// A command and how to see that it reached its handler.
struct Routing {
    // Also put into the failure trace, since one test runs all the routes.
    int id;
    const char* expectedModal;  // the class of the modal window it opens, or null
    // Evaluated after the command has been triggered, on the frame and document of that round.
    // Null where the modal window itself is the evidence.
    std::function<bool(CMainFrame&, CVornixDoc&)> effect;
};

}  // namespace

// Each route runs on a new frame with one new document, so a hidden toolbar, running play or a
// second document from one command cannot influence the next. A route is judged by the modal
// window it opens, by its effect on the frame or document, or both; a route without an expected
// modal must open none.
TEST_F(MainFrameTest, EveryDocumentCommandReachesItsHandler)
{
    const std::vector<Routing> routes = {
        {ID_GAMES_SINGLE, nullptr, [](CMainFrame&, CVornixDoc& d) { return d.speakerIndex >= 0; }},
        {ID_GAMES_MULTIPLE, nullptr,
         [](CMainFrame&, CVornixDoc& d) { return d.speakerIndex >= 0 && d.IsModified(); }},
        {ID_GAMES_CONTINUOUS, nullptr, [](CMainFrame&, CVornixDoc& d) { return d.continuousPlay == 1; }},
        {ID_AGENT_ADD, nullptr, [](CMainFrame&, CVornixDoc& d) { return d.population().getCount() == 21; }},
        {ID_AGENT_REMOVE, "CAgDelDlg", nullptr},
        {ID_PARAMETERS_SYNTHESISE, "CSynthPar", nullptr},
        {ID_PARAMETERS_AGENT, "CAgentPar", nullptr},
        {ID_PARAMETERS_SIMULATION, "CSimulPar", nullptr},
        {ID_PARAMETERS_STATISTICS, "CStatDlg", nullptr},
        {ID_PARAMETERS_DISTANCE, "CDistDlg", nullptr},
        {ID_LOG_AGENTS, "QFileDialog", nullptr},
        {ID_LOG_GAMES, nullptr, [](CMainFrame&, CVornixDoc& d) { return d.logGames == 1; }},
        {ID_TOGGLE_SOUND, nullptr, [](CMainFrame&, CVornixDoc& d) { return d.soundOn == 0; }},
        {ID_FILE_SAVE, "QFileDialog", nullptr},
        {ID_FILE_SAVE_AS, "QFileDialog", nullptr},
        {ID_FILE_OPEN, "QFileDialog", nullptr},
        // A page set-up dialog, or the message that there is no printer.
        {ID_FILE_PRINT_SETUP,
         QPrinter().outputFormat() == QPrinter::NativeFormat ? "QPageSetupDialog" : "QMessageBox",
         nullptr},
        {ID_WINDOW_NEW, nullptr,
         [](CMainFrame& f, CVornixDoc& d) { return f.windowsOf(&d).size() == 2; }},
        {ID_FILE_NEW, nullptr, [](CMainFrame& f, CVornixDoc&) { return f.documents().size() == 2; }},
        {ID_VIEW_ADD, nullptr, [](CMainFrame& f, CVornixDoc& d) {
             // Here the check is that the state is unchanged: still one document, unmodified, with
             // a single window.
             return f.documents().size() == 1 && !d.IsModified() && f.windowsOf(&d).size() == 1;
         }},
        {ID_VIEW_TOOLBAR, nullptr, [](CMainFrame& f, CVornixDoc&) { return f.toolBar()->isHidden(); }},
        {ID_VIEW_STATUS_BAR, nullptr,
         [](CMainFrame& f, CVornixDoc&) { return f.statusBar()->isHidden(); }},
    };
    // Keeps the Multiple route short. The value is set on the simulation that every frame in the
    // loop is built on, so once is enough.
    sim.params.numberOfCycles = 10;
    for (const Routing& r : routes) {
        SCOPED_TRACE(r.id);
        // The new frame is built before the assignment destroys the old one, so for a moment both
        // exist on the same simulation. The first round replaces the frame made by SetUp().
        frame = std::make_unique<CMainFrame>(sim);
        frame->show();
        CVornixDoc* doc = frame->OnFileNew();
        // Forgets the windows of earlier rounds, so that the count below covers this command
        // alone.
        script.shown.clear();
        trigger(r.id);
        if (r.expectedModal) {
            // A failed assertion leaves the whole test, not just this round, so the remaining
            // routes are then not run. It also guards the access to the first element below.
            ASSERT_EQ(script.shown.size(), 1u);
            EXPECT_EQ(script.shown[0].className, QString::fromLatin1(r.expectedModal));
        } else {
            EXPECT_TRUE(script.shown.empty());
        }
        if (r.effect) {
            EXPECT_TRUE(r.effect(*frame, *doc));
        }
        // Unmodified documents give no reason for a save question when the frame is replaced in
        // the next round or by TearDown(). It is a loop because New leaves two documents.
        for (CVornixDoc* d : frame->documents())
            d->SetModifiedFlag(false);
    }
}

// Two triggers cover three places. The main menu has an About action of its own, while the
// document menu and the toolbar share the one under ID_APP_ABOUT, as the toolbar test asserts.
// Counting the signal shows that both actions lead to the same request.
TEST_F(MainFrameTest, AboutComesFromBothMenusAndTheToolbar)
{
    int abouts = 0;
    QObject::connect(frame.get(), &CMainFrame::aboutRequested, [&] { ++abouts; });
    frame->aboutMainMenuAction()->trigger();
    frame->OnFileNew();
    trigger(ID_APP_ABOUT);
    EXPECT_EQ(abouts, 2);
}

TEST_F(MainFrameTest, EditCommandsAreAlwaysDisabled)
{
    // Both menu states are covered, because opening a document could otherwise enable the commands
    // unnoticed.
    for (bool withDocument : {false, true}) {
        if (withDocument)
            frame->OnFileNew();
        for (int id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
            EXPECT_FALSE(frame->action(id)->isEnabled()) << id;
    }
}

TEST_F(MainFrameTest, PrintIsEnabledOnlyWhileAVowelSpaceViewIsActive)
{
    frame->OnFileNew();
    CChildFrame* child = frame->activeDocWindow()->childFrame();
    // A widget gets keyboard focus only in the active window, so without this the setFocus() calls
    // below might not move the active view.
    QApplication::setActiveWindow(frame.get());
    // Printable and unprintable views alternate, so every step has to flip the two print actions;
    // a state left over from the step before would fail.
    const std::vector<std::pair<QWidget*, bool>> views = {
        {child->topVowelView(), true},
        {static_cast<QWidget*>(child->spaceView()), false},
        {child->bottomVowelView(), true},
        {static_cast<QWidget*>(child->textView()), false},
    };
    for (const auto& [view, printable] : views) {
        view->setFocus(Qt::MouseFocusReason);
        settle();
        // Makes sure that the focus change reached the frame; otherwise the checks below would
        // judge the wrong view.
        ASSERT_EQ(child->activeView(), view);
        EXPECT_EQ(frame->action(ID_FILE_PRINT)->isEnabled(), printable);
        EXPECT_EQ(frame->action(ID_FILE_PRINT_PREVIEW)->isEnabled(), printable);
    }
}

TEST_F(MainFrameTest, LogGamesAndToggleCheckMarksAreSharedByAllDocuments)
{
    // One action serves all documents, so these pointers stay good while documents are added and
    // switched. The flags, in contrast, belong to each document, which is how mark and flag can
    // come to disagree.
    QAction* log = frame->action(ID_LOG_GAMES);
    QAction* sound = frame->action(ID_TOGGLE_SOUND);
    EXPECT_FALSE(log->isChecked());
    EXPECT_TRUE(sound->isChecked());

    CVornixDoc* first = frame->OnFileNew();
    log->trigger();
    EXPECT_TRUE(log->isChecked());
    EXPECT_EQ(first->logGames, 1);
    log->trigger();
    EXPECT_FALSE(log->isChecked());
    EXPECT_EQ(first->logGames, 0);

    sound->trigger();  // first document: sound off, mark gone
    EXPECT_EQ(first->soundOn, 0);
    EXPECT_FALSE(sound->isChecked());

    CVornixDoc* second = frame->OnFileNew();
    // The mark shows the last toggle, not the active document.
    EXPECT_EQ(second->soundOn, 1);
    EXPECT_FALSE(sound->isChecked());
    // The mark takes the value that the toggled document ends with; it is not simply inverted.
    // Here soundOn goes from 1 to 0 and the mark, already off, stays off. A checkable QAction
    // flips its own mark when triggered, so the handler has to set it from the document
    // afterwards.
    sound->trigger();  // second document: its sound goes off, the mark stays off
    EXPECT_EQ(second->soundOn, 0);
    EXPECT_FALSE(sound->isChecked());
    EXPECT_EQ(first->soundOn, 0);
    sound->trigger();  // and on again, with the mark
    EXPECT_EQ(second->soundOn, 1);
    EXPECT_TRUE(sound->isChecked());

    // Switching back does not refresh the mark: it still shows the last
    // toggle although the first document's sound is off.
    frame->mdiArea()->setActiveSubWindow(frame->windowsOf(first).front());
    EXPECT_EQ(frame->activeDocument(), first);
    EXPECT_TRUE(sound->isChecked());
    sound->trigger();  // first document: off -> on, mark stays
    EXPECT_EQ(first->soundOn, 1);
    EXPECT_TRUE(sound->isChecked());
}

// A document is opened and closed first, so the commands run after an active document has gone
// away and not merely before there was one. The handlers are called directly as well as through an
// action, and both marks must keep their starting values: log off, sound on.
TEST_F(MainFrameTest, TogglesWithoutADocumentDoNothing)
{
    frame->OnFileNew();
    frame->activeDocWindow()->close();
    settle();
    frame->OnLogGames();
    frame->OnToggleSound();
    frame->action(ID_LOG_GAMES)->trigger();
    EXPECT_FALSE(frame->action(ID_LOG_GAMES)->isChecked());
    EXPECT_TRUE(frame->action(ID_TOGGLE_SOUND)->isChecked());
}

TEST_F(MainFrameTest, ShortcutsOfTheMenusAreBound)
{
    EXPECT_EQ(frame->action(ID_FILE_NEW)->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(frame->action(ID_FILE_OPEN)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(frame->action(ID_FILE_SAVE)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(frame->action(ID_FILE_PRINT)->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(frame->action(ID_APP_EXIT)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(frame->action(ID_GAMES_SINGLE)->shortcut(), QKeySequence(QStringLiteral("F5")));
    EXPECT_EQ(frame->action(ID_GAMES_MULTIPLE)->shortcut(), QKeySequence(QStringLiteral("F6")));
    EXPECT_EQ(frame->action(ID_GAMES_CONTINUOUS)->shortcut(), QKeySequence(QStringLiteral("F7")));
    // The labels of the Edit items do name keys, as in "Cu&t\tCtrl+X", but that is text after a
    // tab. No key is bound to the actions themselves.
    for (int id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        EXPECT_TRUE(frame->action(id)->shortcut().isEmpty());
}

TEST_F(MainFrameTest, AMaximisedWindowShowsItsTitleInBrackets)
{
    frame->OnFileNew();
    frame->activeDocWindow()->showMaximized();
    settle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Nolva - [Untitled]"));
    // Answers the file dialog that the next command opens. The title afterwards shows the file
    // name without its directory.
    script.then(ModalScript::chooseFile(dir.filePath(QStringLiteral("big.nolva"))));
    trigger(ID_FILE_SAVE_AS);
    settle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Nolva - [big.nolva]"));
    frame->OnFileNew();  // opens maximised too
    settle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Nolva - [Untitled]"));
    // Leaving the maximised state drops the brackets without any change to the document.
    frame->activeDocWindow()->showNormal();
    settle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Nolva - Untitled"));
}

TEST_F(MainFrameTest, ALongBatchShowsItsProgressAndLeavesReadyBehind)
{
    CVornixDoc* doc = frame->OnFileNew();
    // Large enough for progress messages to appear, and set before the batch is triggered.
    sim.params.numberOfCycles = 50000;
    QStringList shown;
    // The signal carries each new message, and an empty string when the message is cleared, so the
    // list records the full course of the batch.
    QObject::connect(frame->statusBar(), &QStatusBar::messageChanged,
                     [&](const QString& m) { shown << m; });
    // The batch runs to its end inside this call, so the checks below see the state after the last
    // game. An empty message lets the Ready pane show again, and the document must no longer hold
    // its progress callback.
    trigger(ID_GAMES_MULTIPLE);
    EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty());
    EXPECT_FALSE(doc->batchProgress);
    // The first game is shown at once and the message cleared at the end;
    // every message between counts games of this batch.
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.front(), QStringLiteral("Game 1 of 50000"));
    EXPECT_TRUE(shown.back().isEmpty());
    // Stops one short of the end, since the last entry is the empty message that clears the bar.
    for (int i = 0; i + 1 < shown.size(); ++i)
        EXPECT_TRUE(shown[i].startsWith(QStringLiteral("Game ")) &&
                    shown[i].endsWith(QStringLiteral(" of 50000")))
            << shown[i].toStdString();
}


// The number typed into the dialog is a setting for documents still to be made. It goes from 20 to
// 7 for the next document, while the one already open keeps its 20 agents.
TEST_F(MainFrameTest, TheSimulationDialogSetsTheFoundersOfTheNextNewDocument)
{
    CVornixDoc* first = frame->OnFileNew();
    ASSERT_EQ(first->population().getCount(), 20);
    script.then(ModalScript::fill({{1040, "7"}}));
    trigger(ID_PARAMETERS_SIMULATION);
    // The document open keeps its agents; the next one has seven.
    EXPECT_EQ(first->population().getCount(), 20);
    EXPECT_EQ(frame->OnFileNew()->population().getCount(), 7);

    // The dialog shows the choice again, and Cancel keeps it.
    QString shown;
    // A scripted answer written out by hand: it reads the field, types 3 and returns Rejected as
    // Cancel would. The cast to a reference throws if another kind of dialog comes up.
    script.then([&](QDialog& d) {
        auto& f = dynamic_cast<CFieldDialog&>(d);
        f.show();
        shown = f.field(1040)->text();
        f.field(1040)->setText(QStringLiteral("3"));
        return int(QDialog::Rejected);
    });
    trigger(ID_PARAMETERS_SIMULATION);
    // Also shows that the scripted answer ran, as the string would otherwise still be empty.
    EXPECT_EQ(shown, QStringLiteral("7"));
    // Seven and not three: the value typed before Cancel was dropped.
    EXPECT_EQ(frame->OnFileNew()->population().getCount(), 7);
}
