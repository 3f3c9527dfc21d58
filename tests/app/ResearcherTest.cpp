// What a researcher meets beyond the original commands: the window list and
// its keys, stopping a batch, one audio message, export, and the windows that
// follow a run.
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QChart>
#include <QProcess>
#include <QTextBrowser>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QTemporaryDir>
#include <QChartView>
#include <QValueAxis>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/DocWindow.h"
#include "app/FilmExport.h"
#include "app/PhonInfo.h"
#include "app/UserGuide.h"
#include "app/MainFrm.h"
#include "app/ResearchWindows.h"
#include "app/Resource.h"
#include "document/Nolvadoc.h"
#include "model/Parameters.h"
#include "views/AgentLabel.h"
#include "views/ChildFrm.h"
#include "views/HistoryView.h"
#include "views/VowelSystemView.h"
#include "tests/support/StoppedClock.h"

namespace {

// The common ground of the TEST_F tests here. googletest makes a new object for each test, so sim,
// the frame and the temporary folder start afresh, while settings such as vowelLabels() belong to
// the whole program and outlive a test. A test queues its answers in script, starts a command
// through trigger(), then looks at the document, the widgets or the messages script kept.
class ResearcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the frame is built, because constructing a CMainFrame itself changes
        // program-wide state: it takes the label and name choices from the settings.
        resetProgramState(sim);
        frame = std::make_unique<CMainFrame>(sim);
        frame->show();
    }
    // Ends the frame while all the other members still exist, the temporary folder included. By
    // member order alone the folder would go first.
    void TearDown() override { frame.reset(); }

    // Runs the command's handler before returning. An answer for a dialog the command opens, or a
    // timer meant to fire during it, therefore has to be set up before this call.
    void trigger(int id) { frame->action(id)->trigger(); }
    // Compares the title exactly, ampersand included, so "Window" without its mnemonic finds
    // nothing. Gives nullptr if no entry of the menu bar matches.
    QMenu* topMenu(const QString& title) const
    {
        for (QAction* top : frame->menuBar()->actions())
            if (top->text() == title)
                return top->menu();
        return nullptr;
    }
    QMenu* windowMenu() const { return topMenu(QStringLiteral("&Window")); }
    // A submenu of View, such as "&Label Vowels By".
    QMenu* viewSubmenu(const QString& title) const
    {
        QMenu* view = topMenu(QStringLiteral("&View"));
        if (!view)
            return nullptr;
        // Entries without a submenu are passed over even when their text matches.
        for (QAction* a : view->actions())
            if (a->menu() && a->text() == title)
                return a->menu();
        return nullptr;
    }
    // The checkable actions of the Window menu are taken as the list of windows, which leaves out
    // plain commands. The checked one, the active window, gets " *" after its text, so one
    // comparison covers order, numbering and activation.
    QStringList windowEntries() const
    {
        QStringList entries;
        for (QAction* a : windowMenu()->actions())
            if (a->isCheckable())
                entries << (a->text() + (a->isChecked() ? QStringLiteral(" *") : QString()));
        return entries;
    }

    // Answers are used up in the order then() was given them, one per dialog. The messages add up
    // over the whole test, so later checks count the earlier ones too.
    ModalScript script;
    // Declared before the frame that is built on it. Tests change sim.params directly, and the
    // next command works with the new values.
    Simulation sim;
    std::unique_ptr<CMainFrame> frame;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ResearcherTest, TheWindowMenuListsTheWindowsAndItsKeysReachAndCloseThem)
{
    CVornixDoc* first = frame->OnFileNew();
    CVornixDoc* second = frame->OnFileNew();
    // The entry shows only the last part of the path. Nothing is written to /tmp.
    second->SetPathName("/tmp/popu.nol");
    settle();
    EXPECT_EQ(windowEntries(), (QStringList{"&1 Untitled", "&2 popu.nol *"}));

    // Ctrl+F6 and Ctrl+Tab go to the next window, Ctrl+F4 and Ctrl+W close it.
    const QList<QKeySequence> next = frame->action(ID_WINDOW_NEXT)->shortcuts();
    EXPECT_TRUE(next.contains(QKeySequence(Qt::CTRL | Qt::Key_F6)));
    EXPECT_TRUE(next.contains(QKeySequence(Qt::CTRL | Qt::Key_Tab)));
    const QList<QKeySequence> close = frame->action(ID_WINDOW_CLOSE)->shortcuts();
    EXPECT_TRUE(close.contains(QKeySequence(Qt::CTRL | Qt::Key_F4)));
    EXPECT_TRUE(close.contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
    // The second window is active, so with two windows "next" has to wrap round to the first. The
    // numbers in the list stay with their windows and only the mark moves.
    trigger(ID_WINDOW_NEXT);
    EXPECT_EQ(frame->activeDocument(), first);
    EXPECT_EQ(windowEntries(), (QStringList{"&1 Untitled *", "&2 popu.nol"}));

    // Choosing an entry activates its window.
    for (QAction* a : windowMenu()->actions())
        if (a->text() == QStringLiteral("&2 popu.nol"))
            a->trigger();
    EXPECT_EQ(frame->activeDocument(), second);

    // Closing the last window of a changed document asks to save it.
    second->SetModifiedFlag(true);
    // Queued before the command, since the question appears while the command is still running. No
    // discards the change and lets the window close.
    script.then(ModalScript::click(QMessageBox::No));
    trigger(ID_WINDOW_CLOSE);
    settle();
    // An ASSERT, because front() on the next line needs a message to be there.
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.messages().front().contains(QStringLiteral("popu.nol")));
    EXPECT_EQ(frame->documents(), std::vector<CVornixDoc*>{first});
    EXPECT_EQ(windowEntries(), (QStringList{"&1 Untitled *"}));
}

TEST_F(ResearcherTest, EscStopsABatchAfterTheCurrentGameKeepingTheGamesPlayed)
{
    CVornixDoc* doc = frame->OnFileNew();
    // Cleared so that the IsModified() check after the batch can only be met by the games played.
    doc->SetModifiedFlag(false);
    // Far more games than are expected to finish in the 400 ms before Esc. A batch that ended
    // sooner would never meet the key, and the upper bound on gamesPlayed below would fail.
    sim.params.numberOfCycles = 2000000;
    auto* stop = frame->findChild<QPushButton*>(QStringLiteral("stopButton"));
    ASSERT_NE(stop, nullptr);
    bool stopShown = false;
    // The batch does not return until it is over, so Esc has to come from a timer that fires while
    // the batch lets events through. The captured locals stay valid during that time, and with the
    // frame as context the timer dies with it.
    QTimer::singleShot(400, frame.get(), [&] {
        // Asks whether the button would show within the frame, whatever the state of the frame's
        // own window.
        stopShown = stop->isVisibleTo(frame.get());
        // Sent straight to the frame, so the test does not depend on which widget has the keyboard
        // focus.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &esc);
    });
    trigger(ID_GAMES_MULTIPLE);
    EXPECT_TRUE(stopShown);
    EXPECT_GT(doc->gamesPlayed, 0);
    EXPECT_LT(doc->gamesPlayed, 2000000);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(stop->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->batchRunning());

    // The next batch runs to its end.
    sim.params.numberOfCycles = 50;
    // gamesPlayed runs on over batches, so the second one is measured as a difference. Exactly 50
    // more shows that the earlier stop request does not cut the new batch short.
    const long long before = doc->gamesPlayed;
    trigger(ID_GAMES_MULTIPLE);
    EXPECT_EQ(doc->gamesPlayed, before + 50);
}

TEST_F(ResearcherTest, SoundFailuresOfOneCommandGiveOneMessageThatCanTurnSoundOff)
{
    CVornixDoc* doc = frame->OnFileNew();
    ASSERT_EQ(doc->soundOn, 1);
    ASSERT_TRUE(frame->action(ID_TOGGLE_SOUND)->isChecked());
    QWidget* owner = nullptr;
    // Presses the button by its text and notes the dialog's parent, which must be the main window.
    script.then([&](QDialog& d) {
        owner = d.parentWidget();
        for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("Turn sound off"))
                b->click();
        return 0;
    });
    // Two reports with no events handled between them stand for the failures of one command. They
    // must come out as a single dialog once settle() has run.
    frame->reportAudioError(QStringLiteral("Device unavailable"));
    frame->reportAudioError(QStringLiteral("Device unavailable"));
    settle();
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown.front().title, QStringLiteral("Audio Error"));
    EXPECT_EQ(script.shown.front().text, QStringLiteral("Device unavailable"));
    EXPECT_EQ(owner, frame.get());
    // The button has to reach both places: the document's own flag and the check mark of the menu
    // command.
    EXPECT_EQ(doc->soundOn, 0);
    EXPECT_FALSE(frame->action(ID_TOGGLE_SOUND)->isChecked());
}

TEST_F(ResearcherTest, ExportWritesTheActivePlotAtTheChosenSize)
{
    frame->OnFileNew();
    settle();
    const QString path = dir.filePath(QStringLiteral("agents.png"));
    // The command opens two dialogs, first the file chooser and then the one for the size, so the
    // answers are queued in that order.
    script.then(ModalScript::chooseFile(path));
    script.then([](QDialog& d) {
        d.findChild<QSpinBox*>(QStringLiteral("width"))->setValue(640);
        d.findChild<QSpinBox*>(QStringLiteral("height"))->setValue(480);
        d.accept();
        return int(QDialog::Accepted);
    });
    trigger(ID_FILE_EXPORT);  // the agent plot is the active view at first
    EXPECT_TRUE(script.allAnswered());
    // An image that cannot be loaded has size 0 x 0, so this also fails when the file is missing
    // or is no picture.
    EXPECT_EQ(QImage(path).size(), QSize(640, 480));
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(ResearcherTest, HistoryAndVowelSystemFollowTheDocumentAndCloseWithIt)
{
    CVornixDoc* doc = frame->OnFileNew();
    doc->soundOn = 0;
    keepHistoryOnAStoppedClock(*doc);
    trigger(ID_VIEW_HISTORY);
    trigger(ID_VIEW_VOWEL_SYSTEM);
    // Looked up by document: the windows are found through the CVornixDoc they show, and the
    // lookup gives nullptr once they are gone.
    CHistoryView* history = frame->researchWindows().historyOf(doc);
    CVowelSystemView* vowels = frame->researchWindows().vowelSystemOf(doc);
    ASSERT_NE(history, nullptr);
    ASSERT_NE(vowels, nullptr);
    EXPECT_TRUE(history->window()->windowTitle().startsWith(QStringLiteral("History - ")));
    sim.params.numberOfCycles = 2000;
    trigger(ID_GAMES_MULTIPLE);
    // Both catch up with the batch's last game by themselves.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return history->history().samples().back().games == 2000 &&
                   vowels->measurement().games == 2000;
        },
        10000));
    // Checked again after the wait, so that a timeout reports the number actually reached and
    // which of the two windows lagged behind.
    EXPECT_EQ(history->history().samples().back().games, 2000);
    // Kept from the document's first game, not from the window's opening.
    EXPECT_EQ(history->history().samples().front().games, 0);
    // More than a first and a last point: the run in between has to be sampled as well.
    EXPECT_GT(history->history().samples().size(), 2u);
    EXPECT_EQ(vowels->measurement().games, 2000);
    EXPECT_GT(vowels->table()->rowCount(), 0);

    // The same command again raises the same window.
    trigger(ID_VIEW_HISTORY);
    // The same pointer means that no second history was made for the document.
    EXPECT_EQ(frame->researchWindows().historyOf(doc), history);

    // The games changed the document, so closing it asks about saving. After the close only the
    // lookups are used, not the two view pointers taken above.
    script.then(ModalScript::click(QMessageBox::No));
    frame->OnFileClose();
    settle();
    EXPECT_EQ(frame->researchWindows().historyOf(doc), nullptr);
    EXPECT_EQ(frame->researchWindows().vowelSystemOf(doc), nullptr);
}

// Here the games come first and the window second, so the points can only come from what the
// document recorded while no history window was open.
TEST_F(ResearcherTest, AHistoryOpenedLateShowsTheRunFromItsFirstGameOnAnAxisEndingAtTheData)
{
    CVornixDoc* doc = frame->OnFileNew();
    sim.params.numberOfCycles = 5100;
    trigger(ID_GAMES_MULTIPLE);
    trigger(ID_VIEW_HISTORY);
    CHistoryView* history = frame->researchWindows().historyOf(doc);
    ASSERT_NE(history, nullptr);
    const auto& points = history->history().samples();
    // An ASSERT, since front() and back() need points to read.
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(points.front().games, 0);
    EXPECT_EQ(points.back().games, 5100);
    const auto axes = history->chartView()->chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    auto* games = qobject_cast<QValueAxis*>(axes.front());
    ASSERT_NE(games, nullptr);
    EXPECT_EQ(games->min(), 0.0);
    // The axis ends at the last game, 5100, and is not rounded up to 6000.
    EXPECT_EQ(games->max(), 5100.0);
    // Dynamic ticks are placed by an interval, which gives round labels such as 1000 and 5000 even
    // though the axis ends at 5100. A fixed number of ticks would divide the range evenly and
    // label it with uneven values.
    EXPECT_EQ(games->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(games->tickInterval(), 1000.0);
}

// Needs no frame, as roundTickStep is a plain function of the span.
TEST(HistoryTicks, AreDistinctRoundNumbers)
{
    const struct {
        double span;
        // The steps are 1, 2 or 5 times a power of ten: a span of 7 gives 2, with ticks at 0, 2, 4
        // and 6, and 226000 gives 50000, with four whole steps. A span of 0 still gives 1, so the
        // interval is never zero for a run without games. All values are whole numbers that a
        // double holds exactly, which is why comparing with EXPECT_EQ works.
        double step;
    } cases[] = {{0.0, 1.0}, {1.0, 1.0}, {7.0, 2.0}, {100.0, 20.0}, {5100.0, 1000.0}, {226000.0, 50000.0}};
    for (const auto& c : cases)
        EXPECT_EQ(roundTickStep(c.span), c.step) << c.span;
}

TEST_F(ResearcherTest, ThePhonemeDialogSavesItsVowelAsAWavFile)
{
    // Never shown: its values are set directly, and click() works on a button that is not visible.
    CPhonInfo dialog(sim);
    dialog.position = 0.1;
    dialog.height = 0.9;
    dialog.rounding = 0.0;
    // Given without a suffix on purpose, to see the dialog add it.
    const QString path = dir.filePath(QStringLiteral("i"));
    script.then(ModalScript::chooseFile(path));
    dialog.findChild<QPushButton*>(QStringLiteral("wavButton"))->click();
    QFile wav(path + QStringLiteral(".wav"));  // the suffix is added
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    // "RIFF" opens the header of a WAV file. For the size below, 0.3 x 11025 is 3307.5, cut to
    // 3307 samples of two bytes, which makes 6658 bytes with the header.
    EXPECT_TRUE(bytes.startsWith("RIFF"));
    // 0.3 s of 16-bit samples at 11025 per second after the 44-byte header.
    EXPECT_EQ(bytes.size(), 44 + 2 * 3307);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(ResearcherTest, ExportFilmPlaysTheGamesAndWritesAFrameEveryNGames)
{
    if (FilmEncoder::ffmpegProgram().isEmpty())
        GTEST_SKIP() << "ffmpeg is needed to write films (the ffmpeg package)";
    CVornixDoc* doc = frame->OnFileNew();
    // Hides the fixture's folder of the same name. The paths in this test lie in this one.
    QTemporaryDir dir;
    // The space and the quotes check that the name reaches the encoder unchanged.
    const QString film = dir.filePath(QStringLiteral("lecture 'one'.mp4"));
    FilmOptions options;
    options.size = QSize(640, 360);
    // Makes an answer that fills in the film dialog for 650 games with a frame every 100. The
    // inner lambda copies path and options because it runs later, when the path passed in may be
    // gone.
    const auto answer = [&](const QString& path) {
        return [path, options](QDialog& d) {
            // Casting to a reference throws if another kind of dialog turns up, so a wrong dialog
            // cannot pass unnoticed.
            auto& dialog = dynamic_cast<CFilmDialog&>(d);
            dialog.set(650, 100, options, path);
            dialog.accept();
            return dialog.result();
        };
    };
    // A folder that does not exist: said, and no game played.
    script.then(answer(dir.filePath(QStringLiteral("missing/film.mp4"))));
    trigger(ID_FILE_EXPORT_FILM);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.messages()[0].contains(QStringLiteral("does not exist"))) << script.messages()[0].toStdString();
    EXPECT_EQ(doc->gamesPlayed, 0);

    // A million frames: refused in the dialog (it stays open, so the export
    // ends as cancelled), nothing played.
    script.then([&](QDialog& d) {
        auto& dialog = dynamic_cast<CFilmDialog&>(d);
        // A million games with a frame after each one, plus the frame for game 0, make the 1000001
        // of the message.
        dialog.set(1000000, 1, options, film);
        dialog.accept();
        return dialog.result();
    });
    trigger(ID_FILE_EXPORT_FILM);
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_TRUE(script.messages()[1].startsWith(QStringLiteral("That makes 1000001 frames")))
        << script.messages()[1].toStdString();
    EXPECT_EQ(doc->gamesPlayed, 0);

    // Kept to check that the export, which plays its own number of games, leaves the batch size in
    // the parameters as it was.
    const int cycles = sim.params.numberOfCycles;
    script.then(answer(film));
    trigger(ID_FILE_EXPORT_FILM);
    // Still the two messages from the refused attempts, so the successful export reported nothing.
    EXPECT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(doc->gamesPlayed, 650);
    EXPECT_EQ(sim.params.numberOfCycles, cycles);
    // Games 0, 100, ... 600 and the last, 650.
    QProcess probe;
    // Reads the film back independently of the program. With -count_frames ffprobe decodes the
    // stream and counts the frames instead of trusting the number in the file's header.
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=width,height,nb_read_frames"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), film});
    ASSERT_TRUE(probe.waitForFinished(60000));
    // Width, height and frames: seven frames for games 0 to 600 and one for 650, which is not a
    // multiple of 100, make 8.
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("640,360,8"));
}

// NOLVA_HANDBOOK_DIR for the length of a test.
struct HandbookDir {
    // The variable holds for the whole process. The destructor also runs when an ASSERT leaves the
    // test early, so the folder chosen here does not reach the tests that follow.
    explicit HandbookDir(const QString& dir) { qputenv("NOLVA_HANDBOOK_DIR", dir.toLocal8Bit()); }
    ~HandbookDir() { qunsetenv("NOLVA_HANDBOOK_DIR"); }
};

// Opens the handbook's pages as the browser would be asked to.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    // The addresses asked for, in order, so that a test can check both how many there were and
    // which.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, given as a string, so it has to remain a slot with
    // this signature. Renaming it would still compile but the call would no longer arrive.
    void open(const QUrl& url) { opened << url; }
};
#include "ResearcherTest.moc"

TEST_F(ResearcherTest, HelpOpensTheHandbookInTheBrowser)
{
    QTemporaryDir handbook;
    ASSERT_TRUE(handbook.isValid());
    // An empty page is enough, because the test checks only which address is opened and not what
    // it shows.
    QFile index(handbook.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();
    const HandbookDir chosen(handbook.path());
    BrowserStandIn browser;
    // Takes over "file" addresses for the whole program, so that no real browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    trigger(ID_HELP_GUIDE);
    // Undone before the first check that can end the test, since a handler left behind would point
    // to a destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl::fromLocalFile(QFileInfo(index).absoluteFilePath()));
    // With a handbook at hand the built-in guide window must not appear as well.
    EXPECT_EQ(frame->findChild<CUserGuide*>(), nullptr);
}

TEST_F(ResearcherTest, HandbookIsFoundInstalledOrInTheBuildTree)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath(QStringLiteral("bin"));
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    // With neither place filled the result is an empty string.
    EXPECT_EQ(CUserGuide::handbookIndex(program), QString());
    // Puts an empty index.html into a folder under the root and gives its cleaned path, since the
    // results are compared as text. It uses EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    const auto place = [&](const QString& folder) {
        QDir(root.path()).mkpath(folder);
        QFile page(root.filePath(folder + QStringLiteral("/index.html")));
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        return QDir::cleanPath(page.fileName());
    };
    // The build tree's page is made first and left in place, so the last check finds both and
    // shows which one wins.
    const QString built = place(QStringLiteral("docs/html"));
    EXPECT_EQ(CUserGuide::handbookIndex(program), built);
    const QString installed = place(QStringLiteral("share/doc/nolva/html"));
    EXPECT_EQ(CUserGuide::handbookIndex(program), installed);  // the installed one first
}

TEST_F(ResearcherTest, HelpShowsTheUserGuideBesideTheWindow)
{
    // Without a handbook on the machine, its pages for users as Markdown.
    QTemporaryDir nowhere;
    // The folder exists but has no index.html, which makes the command fall back to its own guide
    // window.
    const HandbookDir chosen(nowhere.path());
    trigger(ID_HELP_GUIDE);
    auto* guide = frame->findChild<CUserGuide*>();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    // The main window has to stay usable while the guide is open.
    EXPECT_FALSE(guide->isModal());
    const QString text = guide->browser()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Nolva user guide"))) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Getting started")));
    EXPECT_TRUE(text.contains(QStringLiteral("Experiment files")));
    EXPECT_TRUE(text.contains(QStringLiteral("Troubleshooting")));
    EXPECT_FALSE(text.contains(QStringLiteral("Adding a parameter")));  // for developers
    // What only the handbook's builder reads does not show.
    for (const char* mark : {"{ref}", "{doc}", "<!--", "(command-new)=", "literalinclude"})
        EXPECT_FALSE(text.contains(QLatin1String(mark))) << mark;
    // Again: the same window.
    trigger(ID_HELP_GUIDE);
    EXPECT_EQ(frame->findChildren<CUserGuide*>().size(), 1);
}

TEST_F(ResearcherTest, LabelVowelsByIsKeptInTheSettings)
{
    frame->OnFileNew();
    QMenu* labels = viewSubmenu(QStringLiteral("&Label Vowels By"));
    ASSERT_NE(labels, nullptr);
    ASSERT_EQ(labels->actions().size(), 3);
    EXPECT_TRUE(labels->actions()[0]->isChecked());
    labels->actions()[2]->trigger();
    EXPECT_EQ(vowelLabels(), VowelLabels::CategoryDots);
    // A program started later draws dots from the start.
    setVowelLabels(VowelLabels::AgentLetter);
    {
        // The in-memory value was just set back to letters without using the menu, so dots can
        // only return by way of the settings that the new frame reads.
        CMainFrame later(sim);
        EXPECT_EQ(vowelLabels(), VowelLabels::CategoryDots);
    }
    // Goes through the menu again, which also leaves the program-wide value as the test found it.
    labels->actions()[0]->trigger();
    EXPECT_EQ(vowelLabels(), VowelLabels::AgentLetter);
}

TEST_F(ResearcherTest, TheStatusBarFollowsTheActiveDocumentWhileItPlays)
{
    auto* status = frame->statusBar()->findChild<QLabel*>(QStringLiteral("documentStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isHidden());  // no document
    CVornixDoc* first = frame->OnFileNew();
    // Only the beginning is compared, as the system size of a new population is not fixed here.
    const QString started = QStringLiteral("0 games | 20 agents | system size ");
    // The label is brought up to date with some delay, so the test waits for the text instead of
    // reading it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->isVisible() && status->text().startsWith(started); }, 5000))
        << status->text().toStdString();

    first->soundOn = 0;
    sim.params.numberOfCycles = 3000;
    // Called on the document itself and not through the frame's menu: the status bar has to notice
    // changes however they come about.
    first->OnGamesMultiple();
    // Raises the 20 agents to 21 after the batch, so the text must follow a change of the
    // population as well as the games.
    first->OnAgentAdd();
    // The size and the success of the population as the Vowel System window
    // measures it.
    const VowelSystemMeasurement m = first->measure();
    // The success is written with exactly two decimals, and the whole line has to match.
    const QString expected = QStringLiteral("3000 games | 21 agents | system size %1 | success %2 (about the last 10 games)")
                                 .arg(m.systemSize)
                                 .arg(QString::number(first->averageSuccess, 'f', 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == expected; }, 5000)) << status->text().toStdString();

    // Another document active: its own figures.
    frame->OnFileNew();
    // Back to 0 games and 20 agents, although the first document still stands at 3000 and 21.
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith(started); }, 5000))
        << status->text().toStdString();
}

TEST_F(ResearcherTest, NameAgentsByIsKeptInTheSettings)
{
    frame->OnFileNew();
    QMenu* names = viewSubmenu(QStringLiteral("&Name Agents By"));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->actions().size(), 2);
    EXPECT_TRUE(names->actions()[0]->isChecked());
    names->actions()[1]->trigger();
    EXPECT_EQ(agentNames(), AgentNames::Number);
    // A program started later names by number from the start.
    setAgentNames(AgentNames::Letter);
    {
        // Letters were set directly just before, so Number has to come from the settings read by
        // this frame.
        CMainFrame later(sim);
        EXPECT_EQ(agentNames(), AgentNames::Number);
    }
    // Choosing the first entry also restores the program-wide value for later tests.
    names->actions()[0]->trigger();
    EXPECT_EQ(agentNames(), AgentNames::Letter);
}

TEST_F(ResearcherTest, EscapeAndCtrlWCloseTheHistoryAndVowelSystemWindows)
{
    CVornixDoc* doc = frame->OnFileNew();
    const struct {
        int command;
        QKeySequence keys;
        // A function and not a pointer, because each round opens a new window and the lookup must
        // also be able to tell that it has gone.
        std::function<QWidget*()> view;
    } cases[] = {
        {ID_VIEW_HISTORY, QKeySequence(Qt::Key_Escape), [&] { return frame->researchWindows().historyOf(doc); }},
        {ID_VIEW_HISTORY, QKeySequence(Qt::CTRL | Qt::Key_W), [&] { return frame->researchWindows().historyOf(doc); }},
        {ID_VIEW_VOWEL_SYSTEM, QKeySequence(Qt::Key_Escape),
         [&] { return frame->researchWindows().vowelSystemOf(doc); }},
        {ID_VIEW_VOWEL_SYSTEM, QKeySequence(Qt::CTRL | Qt::Key_W),
         [&] { return frame->researchWindows().vowelSystemOf(doc); }},
    };
    for (const auto& c : cases) {
        // Opens the window anew, the round before having closed it.
        trigger(c.command);
        QWidget* view = c.view();
        ASSERT_NE(view, nullptr) << c.keys.toString().toStdString();
        QWidget* window = view->window();
        window->activateWindow();
        // Shortcuts work only in the active window, so keys sent earlier could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << c.keys.toString().toStdString();
        QTest::keySequence(window, c.keys);
        // The window may go only after further events have been handled, so the lookup is repeated
        // until it gives nullptr.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.view() == nullptr; }, 5000)) << c.keys.toString().toStdString();
    }
}

TEST_F(ResearcherTest, TheFilmDialogsFileLabelTakesItsMnemonic)
{
    CFilmDialog dialog(frame.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* path = dialog.findChild<QLineEdit*>(QStringLiteral("pathEdit"));
    ASSERT_NE(path, nullptr);
    // QLabel turns an ampersand into a mnemonic only when it has a buddy. Without one the
    // character is shown as it stands, so each label that contains one needs a buddy.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QLatin1Char('&')) && label->buddy() == nullptr)
            << label->text().toStdString() << " shows its ampersand";
    QTest::keyClick(&dialog, Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return path->hasFocus(); }, 5000));
}
