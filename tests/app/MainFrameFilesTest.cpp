// The main window's files: the question before a modified document closes,
// Save and Save As, a failed save or open that loses nothing, and the
// recent files.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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
#include "app/FilePaths.h"
#include "document/Checkpoint.h"
#include "document/Nolvadoc.h"
#include "views/ChildFrm.h"
#include "views/Nolvaview.h"
#include "views/SpaceView.h"
#include "views/TextView.h"

// Answers for modal dialogs are queued in script before the action that opens them, and are used
// in turn. script.shown keeps growing through the test, so later checks look at its last entry.
TEST_F(MainFrameTest, SavePromptOfTheLastWindowOnAModifiedDocument)
{
    CVornixDoc* doc = frame->OnFileNew();
    trigger(ID_GAMES_SINGLE);
    EXPECT_TRUE(doc->IsModified());

    // Cancel: the window stays, the document stays modified.
    script.then(ModalScript::click(QMessageBox::Cancel));
    frame->activeDocWindow()->close();
    settle();
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].title, QStringLiteral("Nolva"));
    EXPECT_EQ(script.shown[0].text, QStringLiteral("Save changes to Untitled?"));
    EXPECT_EQ(script.shown[0].buttons,
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(windowCount(), 1);
    EXPECT_TRUE(doc->IsModified());

    // Yes, then the Save As dialog cancelled: still open.
    script.then(ModalScript::click(QMessageBox::Yes));
    // The document has no name yet, so Yes leads on to Save As, and this second answer goes to
    // that dialog. Cancelling it must cancel the close as well.
    script.then(ModalScript::cancel());
    frame->activeDocWindow()->close();
    settle();
    EXPECT_EQ(script.shown.back().title, QStringLiteral("Save As"));
    EXPECT_EQ(windowCount(), 1);

    // Yes, and a name: saved, then closed.
    const QString path = dir.filePath(QStringLiteral("closing.nolva"));
    script.then(ModalScript::click(QMessageBox::Yes));
    script.then(ModalScript::chooseFile(path));
    frame->activeDocWindow()->close();
    settle();
    EXPECT_EQ(windowCount(), 0);
    EXPECT_TRUE(QFile::exists(path));
    // Closing the last window also removes the document from the frame, so doc can no longer be
    // relied on from here.
    EXPECT_TRUE(frame->documents().empty());
}

TEST_F(MainFrameTest, AnUnmodifiedDocumentClosesWithoutQuestionEvenAfterTheDistanceDialog)
{
    CVornixDoc* doc = frame->OnFileNew();
    script.then(ModalScript::fill({{1000, "2"}}));
    trigger(ID_PARAMETERS_DISTANCE);
    // The distance parameters live in the shared simulation, not in the document, so changing them
    // leaves nothing to save.
    EXPECT_EQ(sim.params.distanceImportance, 2.0);
    EXPECT_FALSE(doc->IsModified());
    frame->activeDocWindow()->close();
    settle();
    // messages() stays empty although the parameter dialog was shown: it leaves out dialogs that
    // are not message boxes.
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(windowCount(), 0);
}

TEST_F(MainFrameTest, ExitAsksForEachModifiedDocumentAndCancelKeepsEverything)
{
    CVornixDoc* first = frame->OnFileNew();
    CVornixDoc* second = frame->OnFileNew();
    first->SetModifiedFlag(true);
    second->SetModifiedFlag(true);

    // No for the first document must not discard it yet: the Cancel that follows for the second
    // calls off the whole exit, and both windows and documents are still there. Documents can go
    // only after the last question is answered.
    script.then(ModalScript::click(QMessageBox::No));
    script.then(ModalScript::click(QMessageBox::Cancel));
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(windowCount(), 2);
    EXPECT_EQ(frame->documents().size(), 2u);

    // The earlier No is not remembered, so both documents are asked about again, which makes four
    // messages in all.
    script.then(ModalScript::click(QMessageBox::No));
    script.then(ModalScript::click(QMessageBox::No));
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(script.messages().size(), 4u);
    EXPECT_TRUE(frame->documents().empty());
}

// Save As a name ending in .nolvack writes a checkpoint; File > Save keeps
// each document in the kind it came in.
TEST_F(MainFrameTest, SaveAsACheckpointAndSaveKeepsTheKind)
{
    CVornixDoc* doc = frame->OnFileNew();
    // One game before the first save and one after it, so the count of 2 read back below shows
    // that Save wrote the file anew.
    trigger(ID_GAMES_SINGLE);
    const QString checkpoint = dir.filePath(QStringLiteral("run.nolvack"));
    script.then(ModalScript::chooseFile(checkpoint));
    trigger(ID_FILE_SAVE_AS);
    ASSERT_TRUE(QFile::exists(checkpoint));
    QFile file(checkpoint);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A checkpoint begins with these eight bytes; the population file at the end must not,
    // although both come from the same document.
    EXPECT_EQ(file.read(8), QByteArray("NOLVACKP"));
    file.close();
    EXPECT_TRUE(doc->isCheckpoint());
    EXPECT_FALSE(doc->IsModified());

    // Save again without a question: still a checkpoint, now of two games.
    trigger(ID_GAMES_SINGLE);
    trigger(ID_FILE_SAVE);
    CheckpointContents saved;
    std::string error;
    ASSERT_TRUE(readCheckpointFile(toDocPath(checkpoint), saved, error)) << error;
    EXPECT_EQ(saved.game.gamesPlayed, 2);

    // Save As a population file: Save then writes that kind.
    const QString population = dir.filePath(QStringLiteral("run.nolva"));
    script.then(ModalScript::chooseFile(population));
    // The kind follows the name just chosen, so the document stops being a checkpoint here.
    trigger(ID_FILE_SAVE_AS);
    EXPECT_FALSE(doc->isCheckpoint());
    QFile plain(population);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_NE(plain.read(8), QByteArray("NOLVACKP"));
}

TEST_F(MainFrameTest, SaveAsWritesTheFileRetitlesAndClearsModified)
{
    CVornixDoc* doc = frame->OnFileNew();
    trigger(ID_AGENT_ADD);
    EXPECT_TRUE(doc->IsModified());

    const QString path = dir.filePath(QStringLiteral("population"));
    QString title;
    QStringList filters;
    // A step of the script may be a lambda on the dialog. This one notes the title and filters
    // while the dialog is open, then leaves the choice to the usual chooseFile() step.
    script.then([&](QDialog& d) {
        auto& f = dynamic_cast<QFileDialog&>(d);
        title = f.windowTitle();
        filters = f.nameFilters();
        return ModalScript::chooseFile(path)(d);
    });
    trigger(ID_FILE_SAVE);  // no name yet: Save asks for one
    EXPECT_EQ(title, QStringLiteral("Save As"));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Nolva Populations (*.nolva)"),
                                    QStringLiteral("Nolva checkpoint (*.nolvack)"), QStringLiteral("All Files (*)")}));
    // A name without an extension gets the populations' own.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".nolva")));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Nolva - population.nolva"));
    EXPECT_EQ(frame->activeDocWindow()->windowTitle(), QStringLiteral("population.nolva"));

    // Save again: no question, same file.
    trigger(ID_AGENT_ADD);
    const std::size_t asked = script.shown.size();
    trigger(ID_FILE_SAVE);
    EXPECT_EQ(script.shown.size(), asked);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(MainFrameTest, AFailedSaveSaysWhyAndKeepsTheDocumentModified)
{
    CVornixDoc* doc = frame->OnFileNew();
    doc->SetModifiedFlag(true);
    // The folder does not exist, so the file cannot be created and the save fails after a name was
    // chosen.
    script.then(ModalScript::chooseFile(dir.filePath(QStringLiteral("no-such-folder/file"))));
    trigger(ID_FILE_SAVE_AS);
    ASSERT_EQ(script.messages().size(), 1u);
    // Only the presence of a reason is checked, not its wording.
    EXPECT_FALSE(script.messages()[0].isEmpty());
    EXPECT_EQ(script.shown.back().icon, QMessageBox::Warning);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "Untitled");
}

TEST_F(MainFrameTest, SavingOverAReadOnlyFileAsksFirst)
{
    CVornixDoc* doc = frame->OnFileNew();
    const QString path = dir.filePath(QStringLiteral("kept.nolva"));
    script.then(ModalScript::chooseFile(path));
    trigger(ID_FILE_SAVE_AS);
    // Made read-only after the first save, which therefore asks nothing, and the added agent then
    // gives Save something new to write.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    trigger(ID_AGENT_ADD);

    script.then(ModalScript::click(QMessageBox::No));
    trigger(ID_FILE_SAVE);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0], path + QStringLiteral(" is read-only.\nDo you want to replace it?"));
    // 702 bytes is the size from the first save, so No wrote nothing. After Yes the one added
    // agent makes it 30 bytes longer, 732.
    EXPECT_EQ(QFileInfo(path).size(), 702);
    EXPECT_TRUE(doc->IsModified());

    script.then(ModalScript::click(QMessageBox::Yes));
    trigger(ID_FILE_SAVE);
    EXPECT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(QFileInfo(path).size(), 702 + 30);
    EXPECT_FALSE(QFile::permissions(path) & QFile::WriteOwner);  // still read-only
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(MainFrameTest, OpenMakesANewDocumentAndAReopenShowsTheSameAgents)
{
    CVornixDoc* doc = frame->OnFileNew();
    sim.params.numberOfCycles = 50;
    trigger(ID_GAMES_MULTIPLE);
    const QString path = dir.filePath(QStringLiteral("saved.nolva"));
    script.then(ModalScript::chooseFile(path));
    trigger(ID_FILE_SAVE_AS);
    ASSERT_TRUE(QFile::exists(path));
    // Counted before the window closes, because the document goes with it. The phonemes are summed
    // over the agents, a cheap sign that their contents came back and not just their number.
    const int agents = doc->population().getCount();
    int phonemes = 0;
    for (int i = 0; i < agents; ++i)
        phonemes += doc->population().at(i).phonemeCount();

    EXPECT_FALSE(doc->IsModified());
    // The document has to be closed first: while it is open, opening its path returns the same
    // document instead of reading the file.
    frame->activeDocWindow()->close();
    settle();
    ASSERT_TRUE(frame->documents().empty());

    QString openTitle;
    script.then([&](QDialog& d) {
        openTitle = d.windowTitle();
        return ModalScript::chooseFile(path)(d);
    });
    trigger(ID_FILE_OPEN);
    EXPECT_EQ(openTitle, QStringLiteral("Open"));
    ASSERT_EQ(frame->documents().size(), 1u);
    CVornixDoc* reopened = frame->documents().front();
    EXPECT_EQ(reopened->population().getCount(), agents);
    int reopenedPhonemes = 0;
    for (int i = 0; i < agents; ++i)
        reopenedPhonemes += reopened->population().at(i).phonemeCount();
    EXPECT_EQ(reopenedPhonemes, phonemes);
    EXPECT_FALSE(reopened->IsModified());
    // The file gives back the agents, not the last game, so no speaker is set.
    EXPECT_EQ(reopened->speakerIndex, -1);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Nolva - saved.nolva"));

    // Opening it again only brings its window to the front.
    EXPECT_EQ(frame->openDocumentFile(path), reopened);
    EXPECT_EQ(frame->documents().size(), 1u);
}

TEST_F(MainFrameTest, AFailedOpenShowsTheReasonAndLosesNothing)
{
    CVornixDoc* doc = frame->OnFileNew();
    trigger(ID_GAMES_SINGLE);
    const int speaker = doc->speakerIndex;

    const QString truncated = dir.filePath(QStringLiteral("truncated"));
    {
        // The inner scope closes the file, so its seven bytes are written out before the open
        // below reads them.
        QFile f(truncated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(7, '\1'));
    }
    EXPECT_EQ(frame->openDocumentFile(truncated), nullptr);
    EXPECT_EQ(frame->openDocumentFile(dir.filePath(QStringLiteral("missing"))), nullptr);
    // A FIFO is refused at once rather than waited on.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally blocks until some process opens it for writing, and
    // nobody does here, so an open without a check of the file type would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_EQ(frame->openDocumentFile(fifo), nullptr);
    ASSERT_EQ(script.messages().size(), 3u);
    EXPECT_EQ(script.messages()[0], QStringLiteral("Unexpected file format."));
    EXPECT_FALSE(script.messages()[1].isEmpty());
    EXPECT_EQ(script.messages()[2], fifo + QStringLiteral(": not a regular file"));
    EXPECT_EQ(frame->documents(), std::vector<CVornixDoc*>{doc});
    EXPECT_EQ(doc->speakerIndex, speaker);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(windowCount(), 1);
    // Neither the failed opens nor the unsaved document enter the list.
    EXPECT_TRUE(frame->recentFiles().isEmpty());
}

TEST_F(MainFrameTest, RecentFilesAreKeptNewestFirstInTheSettingsAndOpenFromTheMenu)
{
    CVornixDoc* doc = frame->OnFileNew();
    std::vector<QString> paths;
    // Five saves of one document under new names for a list that holds four: file5 to file2
    // remain, newest first, and file1 drops out.
    for (int i = 1; i <= 5; ++i) {
        paths.push_back(dir.filePath(QStringLiteral("file%1.nolva").arg(i)));
        script.then(ModalScript::chooseFile(paths.back()));
        trigger(ID_FILE_SAVE_AS);
    }
    const QStringList expected = {paths[4], paths[3], paths[2], paths[1]};
    EXPECT_EQ(frame->recentFiles(), expected);

    QSettings settings(QStringLiteral("Local AppWizard-Generated Applications"),
                       QStringLiteral("Nolva"));
    settings.beginGroup(QStringLiteral("Recent File List"));
    // The keys count from 1, so File1 holds file5.nolva and File4 holds file2.nolva.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settings.value(QStringLiteral("File%1").arg(i + 1)).toString(), expected[i]);
    EXPECT_FALSE(settings.contains(QStringLiteral("File5")));
    settings.endGroup();

    // The menu lists them under the placeholder's place.
    const std::vector<std::string> menu = describe(frame->menuBar());
    EXPECT_NE(std::find(menu.begin(), menu.end(),
                        "  &1 " + QDir::toNativeSeparators(paths[4]).toStdString() +
                            "|Open this document"),
              menu.end());

    // A new main window reads the list back, and its menu opens them.
    frame.reset();
    // The old window is destroyed first, so the new one can have the list only from the settings.
    // doc came from the old window and is not read again.
    frame = std::make_unique<CMainFrame>(sim);
    EXPECT_EQ(frame->recentFiles(), expected);
    QMenu* file = frame->menuBar()->actions().first()->menu();
    // The entry is found by its number, as the rest of its text is a path that changes with the
    // temporary folder.
    for (QAction* a : file->actions())
        if (a->text().startsWith(QStringLiteral("&1 ")))
            a->trigger();
    ASSERT_EQ(frame->documents().size(), 1u);
    EXPECT_EQ(frame->documents().front()->GetTitle(), "file5.nolva");
    (void)doc;
}

TEST_F(MainFrameTest, ARecentFileThatFailsToOpenLeavesTheList)
{
    const QString good = dir.filePath(QStringLiteral("good.nolva"));
    const QString gone = dir.filePath(QStringLiteral("gone.nolva"));
    frame->OnFileNew();
    // gone is saved first, so it ends up second in the newest-first list, which is why the entry
    // &2 is picked below.
    script.then(ModalScript::chooseFile(gone));
    trigger(ID_FILE_SAVE_AS);
    script.then(ModalScript::chooseFile(good));
    trigger(ID_FILE_SAVE_AS);
    ASSERT_EQ(frame->recentFiles(), (QStringList{good, gone}));
    // Removed from the disk only; the list and the menu still name it until the open is tried.
    QFile::remove(gone);

    QMenu* file = frame->menuBar()->actions().first()->menu();
    QAction* second = nullptr;
    for (QAction* a : file->actions())
        if (a->text().startsWith(QStringLiteral("&2 ")))
            second = a;
    ASSERT_NE(second, nullptr);
    second->trigger();
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(frame->recentFiles(), QStringList{good});
}
