// The application: start-up, the idle loop of continuous play, the About box.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/DocWindow.h"
#include "app/MainFrm.h"
#include "app/Resource.h"
#include "app/Vornix.h"
#include "io/GameLog.h"
#include "document/Nolvadoc.h"
#include "model/Random.h"

namespace {

// Gives each test its own application and a scripted answerer for modal windows. InitInstance is
// left to the tests, because they start the program with different arguments.
class AppTest : public ::testing::Test {
protected:
    // Runs after the members are built, so sim already refers to this test's application.
    void SetUp() override { resetProgramState(sim); }

    CMainFrame& frame() { return *app.mainFrame(); }
    void trigger(int id) { frame().action(id)->trigger(); }
    // Makes doc the target of the commands that trigger sends. The document must have a window, as
    // front() is taken unchecked. A failed ASSERT leaves only this helper, not the calling test.
    void activate(CVornixDoc* doc)
    {
        frame().mdiArea()->setActiveSubWindow(frame().windowsOf(doc).front());
        ASSERT_EQ(frame().activeDocument(), doc);
    }
    // Lets the event loop run the idle passes until the condition holds
    // (false if it does not within a generous time).
    static bool waitFor(const std::function<bool()>& condition)
    {
        // The limit is in milliseconds. qWaitFor processes events between checks and returns as
        // soon as the condition holds, so the long limit costs time only on failure.
        return QTest::qWaitFor(condition, 10000);
    }

    ModalScript script;
    CVornixApp app;
    // Must stay below app: members are initialised in declaration order, and this reference is
    // taken from app.
    Simulation& sim = app.simulation();
};

}  // namespace

TEST_F(AppTest, StartsWithOneUntitledDocumentWindow)
{
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(frame().documents().size(), 1u);
    EXPECT_EQ(frame().mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame().windowTitle(), QStringLiteral("Nolva - Untitled"));
    EXPECT_TRUE(frame().isVisible());
    EXPECT_EQ(QCoreApplication::organizationName(),
              QStringLiteral("Local AppWizard-Generated Applications"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Nolva"));
}

TEST_F(AppTest, StartingWithAFileThatCannotBeOpenedFailsAfterTheMessage)
{
    QTemporaryDir dir;
    // The folder is new and empty, so the name is sure not to exist.
    EXPECT_FALSE(app.InitInstance(dir.filePath(QStringLiteral("nothing-here"))));
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(frame().documents().empty());
}

TEST_F(AppTest, StartingWithAFileOpensIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty"));
    // The temporary QFile closes at the end of the statement, so the file is on disk before
    // InitInstance looks for it.
    QFile(path).open(QIODevice::WriteOnly);  // an empty file is a population of none
    ASSERT_TRUE(app.InitInstance(path));
    ASSERT_EQ(frame().documents().size(), 1u);
    EXPECT_EQ(frame().documents().front()->population().getCount(), 0);
    EXPECT_EQ(frame().windowTitle(), QStringLiteral("Nolva - empty"));
}

TEST_F(AppTest, AFileWhoseNameIsNotUtf8OpensAndSavesUnderThatName)
{
    // Qt would turn such a name into a look-alike; the folder is handled by
    // bytes as well, since QTemporaryDir could not remove the file.
    char pattern[] = "/tmp/nolva-app-bytes.XXXXXX";
    // mkdtemp fills in the X characters in place, which is why pattern is a writable array and not
    // a pointer to a literal.
    const std::string dir = mkdtemp(pattern);
    // Neither byte is valid UTF-8 here: E9 would need continuation bytes but a dash follows, and
    // FF never occurs in UTF-8. The dash also ends the first hex escape.
    const std::string path = dir + "/caf\xe9-\xff";
    {
        // The inner scope ends this document before the application opens the file, so what is
        // checked below was read back from disk.
        CVornixDoc written{sim};
        written.OnNewDocument();
        std::string error;
        ASSERT_TRUE(written.OnSaveDocument(path, error)) << error;
    }
    ASSERT_TRUE(app.InitInstance(path));
    ASSERT_EQ(frame().documents().size(), 1u);
    CVornixDoc* doc = frame().documents().front();
    EXPECT_EQ(doc->GetPathName(), path);
    // The added agent changes the document, so the save has something new to write.
    trigger(ID_AGENT_ADD);
    trigger(ID_FILE_SAVE);
    EXPECT_FALSE(doc->IsModified());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().string());
    // Comparing the whole list also fails if the save leaves a second file of any name behind.
    EXPECT_EQ(names, std::vector<std::string>{path});  // no look-alike beside it
    EXPECT_EQ(std::filesystem::file_size(path), 702u + 30u);
    std::filesystem::remove_all(dir);
}

TEST_F(AppTest, TheIdlePassPlaysTheOldestDocumentWhoseContinuousPlayIsOn)
{
    ASSERT_TRUE(app.InitInstance());
    CVornixDoc* oldest = frame().documents().front();
    CVornixDoc* younger = frame().OnFileNew();
    // Nothing plays: an idle pass changes nothing and draws nothing.
    const auto draws = sim.random.drawCount();
    app.OnIdle();
    EXPECT_EQ(sim.random.drawCount(), draws);
    EXPECT_EQ(oldest->speakerIndex, -1);
    EXPECT_FALSE(oldest->IsModified());
    auto* pane = frame().findChild<QLabel*>(QStringLiteral("playingPane"));
    ASSERT_NE(pane, nullptr);
    // isVisibleTo ignores whether the frame itself is on screen and reports only whether the pane
    // is hidden inside it.
    EXPECT_FALSE(pane->isVisibleTo(&frame()));

    // Continuous in the younger document: it plays, with its check mark, and
    // the status bar says which document plays.
    trigger(ID_GAMES_CONTINUOUS);
    EXPECT_EQ(younger->continuousPlay, 1);
    EXPECT_TRUE(frame().action(ID_GAMES_CONTINUOUS)->isChecked());
    EXPECT_TRUE(app.idleLoopActive());
    EXPECT_TRUE(pane->isVisibleTo(&frame()));
    EXPECT_EQ(pane->text(), QStringLiteral("Playing continuously: Untitled"));
    EXPECT_TRUE(waitFor([&] { return younger->gamesPlayed >= 10; }));
    EXPECT_EQ(oldest->speakerIndex, -1);
    activate(oldest);
    // The check mark follows the active document, not the playing one: the younger still has its
    // continuous play on.
    EXPECT_FALSE(frame().action(ID_GAMES_CONTINUOUS)->isChecked());

    // Continuous in the oldest too: the oldest takes over, the younger waits
    // and the status bar tells why.
    trigger(ID_GAMES_CONTINUOUS);
    EXPECT_TRUE(frame().action(ID_GAMES_CONTINUOUS)->isChecked());
    // Read before waitFor turns the event loop again, so a single further game of the younger
    // document breaks the equality below.
    const long long youngerGames = younger->gamesPlayed;
    EXPECT_TRUE(waitFor([&] { return oldest->gamesPlayed >= 10; }));
    EXPECT_TRUE(oldest->IsModified());
    EXPECT_EQ(younger->gamesPlayed, youngerGames);

    // Once the oldest is closed, the younger one plays.
    script.then(ModalScript::click(QMessageBox::No));
    frame().windowsOf(oldest).front()->close();
    settle();
    ASSERT_EQ(frame().documents(), std::vector<CVornixDoc*>{younger});
    EXPECT_TRUE(app.idleLoopActive());
    // The younger document already has games from its first turn, so only growth beyond this count
    // proves that it plays again.
    const long long before = younger->gamesPlayed;
    EXPECT_TRUE(waitFor([&] { return younger->gamesPlayed >= before + 10; }));

    // Continuous again: the loop stops and nothing runs any more.
    trigger(ID_GAMES_CONTINUOUS);
    EXPECT_FALSE(app.idleLoopActive());
}

TEST_F(AppTest, ClosingEveryWindowDuringContinuousPlayStopsTheGames)
{
    ASSERT_TRUE(app.InitInstance());
    trigger(ID_GAMES_CONTINUOUS);
    CVornixDoc* doc = frame().documents().front();
    EXPECT_TRUE(waitFor([&] { return doc->gamesPlayed > 0; }));
    // Queued ahead of the close for the same reason as above: the games have modified the
    // document.
    script.then(ModalScript::click(QMessageBox::No));
    frame().activeDocWindow()->close();
    settle();
    EXPECT_TRUE(frame().documents().empty());
    EXPECT_FALSE(app.idleLoopActive());
    // With no document an idle pass has nothing to play.
    const auto draws = sim.random.drawCount();
    // Called directly, because the idle loop has stopped and would not make the pass itself.
    app.OnIdle();
    EXPECT_EQ(sim.random.drawCount(), draws);
    EXPECT_FALSE(frame().showsDocumentMenu());
}

TEST_F(AppTest, ContinuousPlayPausesWhileAModalWindowIsOpen)
{
    ASSERT_TRUE(app.InitInstance());
    CVornixDoc* doc = frame().documents().front();
    trigger(ID_GAMES_CONTINUOUS);
    ASSERT_TRUE(waitFor([&] { return doc->gamesPlayed > 0; }));

    // Opened with show() and not exec(), so control returns to the test, which can turn the event
    // loop and watch the document while the window stays modal.
    QDialog modal(&frame());
    modal.setModal(true);
    modal.show();
    settle();
    // Without an active modal window the checks below would not test the pause at all.
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    const int ageBefore = doc->population().at(0).age + doc->population().at(1).age;
    const double averageBefore = doc->averageSuccess;
    const int speakerBefore = doc->speakerIndex;
    // Ages are joined with a comma after each, so that 1 and 12 ("1,12,") cannot be mistaken for
    // 11 and 2 ("11,2,").
    std::string stateBefore;
    for (int i = 0; i < doc->population().getCount(); ++i)
        stateBefore += std::to_string(doc->population().at(i).age) + ",";
    const long long gamesBefore = doc->gamesPlayed;
    // Several passes came, saw the modal window and waited.
    EXPECT_TRUE(waitFor([&] { return app.idlePassesWaiting() >= 3; }));
    EXPECT_EQ(doc->gamesPlayed, gamesBefore);
    std::string stateDuring;
    for (int i = 0; i < doc->population().getCount(); ++i)
        stateDuring += std::to_string(doc->population().at(i).age) + ",";
    EXPECT_EQ(stateDuring, stateBefore);
    EXPECT_EQ(doc->speakerIndex, speakerBefore);
    // Exact comparison of doubles is right here, as a paused document must not recompute its
    // average.
    EXPECT_EQ(doc->averageSuccess, averageBefore);
    (void)ageBefore;

    modal.close();
    EXPECT_TRUE(waitFor([&] { return doc->gamesPlayed >= gamesBefore + 10; }));
    std::string stateAfter;
    for (int i = 0; i < doc->population().getCount(); ++i)
        stateAfter += std::to_string(doc->population().at(i).age) + ",";
    // The ages move once play resumes, which shows that the unchanged string during the pause was
    // a real sign of standing still.
    EXPECT_NE(stateAfter, stateBefore);
}

TEST_F(AppTest, AboutBoxShowsItsTextsAndTheLogFileReallyUsed)
{
    ASSERT_TRUE(app.InitInstance());
    QStringList texts;
    QString title;
    // Queued before the trigger, since the box is modal. The handler copies the texts into the
    // test's own variables, so the checks need no dialog, and its return value is the dialog's
    // result.
    script.then([&](QDialog& d) {
        title = d.windowTitle();
        // The indexes used below depend on the order in which findChildren returns the labels.
        // Labels without text are skipped so that they do not shift them.
        for (QLabel* l : d.findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        return int(QDialog::Accepted);
    });
    trigger(ID_APP_ABOUT);
    EXPECT_EQ(title, QStringLiteral("About Nolva"));
    ASSERT_EQ(texts.size(), 5);
    // One name everywhere: the program's own, with its own version.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Nolva Version ")));
    EXPECT_EQ(texts[0], QStringLiteral("Nolva Version ") + QStringLiteral(NOLVA_VERSION));
    EXPECT_TRUE(texts[1].startsWith(
        QStringLiteral("Nolva is a demonstration tool for the emergent phonology system. ")));
    EXPECT_EQ(texts[2], QStringLiteral("Phonemes that have been used in a language game are colored "
                                       "green. New phonemes are colored red. New Phonemes that have "
                                       "been used in a game are colored yellow. Other phonemes are "
                                       "colored black."));
    EXPECT_EQ(texts[3], QStringLiteral("Vowels can be inspected by clicking on them. Vowel systems "
                                       "canbe loaded and saved in a binary format. They can be "
                                       "dumped in ASCII, so that they can be investigated further. "));
    // Taken from the simulation's log itself, so the expected text follows wherever the log really
    // is.
    const QFileInfo log(QString::fromStdString(sim.log.path()));
    // The path may wrap after a separator only, never inside a folder's name.
    EXPECT_EQ(QString(texts[4]).remove(QChar(0x200B)),
              QStringLiteral("Games can also be logged in an ASCII file, which is called %1 "
                             "and which, unfortunately always resides in the %2 directory.")
                  .arg(log.fileName(), QDir::toNativeSeparators(log.absolutePath())));
    // One break mark for each slash of the folder: "/home/u" would need two. Together with the
    // next check this ties the marks to the separators.
    EXPECT_EQ(texts[4].count(QChar(0x200B)), log.absolutePath().count(QLatin1Char('/')));
    EXPECT_TRUE(texts[4].contains(QDir::separator() + QString(QChar(0x200B))));
}
