// CMainFrame's playing of games: continuous play at the chosen pace, a
// batch of Games Multiple that holds the program, the marks and sounds of
// watched games, the switches of the game log and the sound.

#include "app/MainFrm.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "app/GameSound.h"
#include "app/Modal.h"
#include "app/Pace.h"
#include "app/Resource.h"
#include "document/Nolvadoc.h"
#include "views/GameMark.h"

namespace {

// How often a long batch shows how far it is.
constexpr qint64 progressIntervalMs = 250;
// A pass of paced continuous play gives the window back after this long.
constexpr auto passBudget = std::chrono::milliseconds(15);
// At the fastest pace a pass is shorter, so the plots still move at about the
// screen's frame rate.
constexpr auto fastestPassBudget = std::chrono::milliseconds(8);
// How long the last game stays marked after play has stopped.
constexpr int markFadeMs = 1500;
// How often paced play looks whether the last game's sound has ended.
constexpr int soundPollMs = 10;

int millisecondsUntil(Pacer::Clock::duration wait)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return static_cast<int>(std::min<long long>(ms, 1000));
}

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

CVornixDoc* CMainFrame::playingDocument() const
{
    for (CVornixDoc* doc : documents())
        if (doc->continuousPlay)
            return doc;
    return nullptr;
}

void CMainFrame::updatePlayingPane()
{
    if (!playingPane)
        return;
    CVornixDoc* playing = playingDocument();
    playingPane->setVisible(playing != nullptr);
    if (playing)
        playingPane->setText(tr("Playing continuously: %1").arg(QString::fromStdString(playing->GetTitle())));
}

int CMainFrame::continuousPass()
{
    CVornixDoc* doc = playingDocument();
    if (!doc)
        return 0;
    Pacer& pacer = paceControl->pacer();
    if (!pacer.paced()) {
        // As fast as it goes: games for a slice of time, then the window
        // paints and reads its input. A pass per game would spend more time
        // in the event loop than in the games.
        const auto start = Pacer::Clock::now();
        do
            doc->continuousStep();
        while (Pacer::Clock::now() - start < fastestPassBudget);
        paceControl->playing(doc->gamesPlayed);
        return 0;
    }
    // With Sound Each Game on, the next game waits until the last one has
    // been heard: every game sounds, and the one heard is the one ringed.
    if (waitsForSound(*doc)) {
        soundHeld = true;
        return soundPollMs;
    }
    if (soundHeld) {
        // The pace counts on from the end of the sound, without a backlog.
        soundHeld = false;
        pacer.setRate(pacer.rate());
    }
    const int listener = doc->addGameListener([this, doc] { watchGame(*doc); });
    const auto start = Pacer::Clock::now();
    auto now = start;
    while (pacer.mayPlay(now)) {
        doc->continuousStep();
        now = Pacer::Clock::now();
        // A watched game is shown before the next is played.
        if (paceControl->marksGames() || now - start > passBudget)
            break;
    }
    doc->removeListener(listener);
    paceControl->playing(doc->gamesPlayed);
    return millisecondsUntil(pacer.untilNext(Pacer::Clock::now()));
}

bool CMainFrame::waitsForSound(const CVornixDoc& doc) const
{
    return paceControl->soundsGames() && doc.soundOn && gameSound->busy();
}

void CMainFrame::watchGame(const CVornixDoc& doc)
{
    if (!paceControl->marksGames())
        return;
    setGameMark(takeGameMark(doc));
    markFade->start();
    if (paceControl->soundsGames() && doc.soundOn)
        gameSound->sound(doc);
}

void CMainFrame::OnGamesMultiple(CVornixDoc& doc)
{
    runBatch(doc, true, nullptr);
}

void CMainFrame::runBatch(CVornixDoc& doc, bool paced, const std::function<bool()>& afterGame)
{
    // The menu has closed: let the window show what lay under it before the
    // batch holds the program.
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    inBatch = true;
    stopRequested = false;
    stopButton->show();
    BatchInputFilter filter(stopButton, paceControl->slider() ? paceControl->slider()->parentWidget() : nullptr,
                            [this] { stopRequested = true; });
    qApp->installEventFilter(&filter);
    // The first game too waits for a sound still playing.
    while (paced && !stopRequested && waitsForSound(doc)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, soundPollMs);
        QThread::msleep(static_cast<unsigned long>(soundPollMs / 2));
    }
    // The first game is shown at once, however short the batch.
    QElapsedTimer sinceShown;
    Pacer unpaced;
    Pacer& pacer = paced ? paceControl->pacer() : unpaced;
    pacer.setRate(pacer.rate());  // counting starts with this batch
    pacer.mayPlay(Pacer::Clock::now());
    const int listener = paced ? doc.addGameListener([this, &doc] { watchGame(doc); }) : 0;
    doc.batchProgress = [this, &doc, &sinceShown, &pacer, paced, &afterGame](int done, int total) {
        if (afterGame && !afterGame())
            stopRequested = true;
        // At a slow pace every game is shown.
        const bool watched = paced && paceControl->marksGames();
        // A paced batch is there to be watched: the plots follow it (the
        // windows repaint at most once a frame, while the batch waits).
        if (paced && pacer.paced())
            doc.UpdateAllViews();
        if (watched || !sinceShown.isValid() || sinceShown.elapsed() >= progressIntervalMs) {
            sinceShown.start();
            statusBar()->showMessage(tr("Game %1 of %2").arg(done).arg(total));
            // Paints, and lets Esc and the Stop button in; nothing else.
            QCoreApplication::processEvents();
        }
        // The pace: the next game waits until it is due, the window painting
        // and listening to Esc, Stop and the speed control meanwhile.
        while (done < total && !stopRequested && (waitsForSound(doc) || !pacer.mayPlay(Pacer::Clock::now()))) {
            const int wait = std::min(millisecondsUntil(pacer.untilNext(Pacer::Clock::now())), 20);
            QCoreApplication::processEvents(QEventLoop::AllEvents, wait);
            QThread::msleep(static_cast<unsigned long>(std::max(0, std::min(wait, 10))));
        }
        paceControl->playing(doc.gamesPlayed);
        if (stopRequested)
            doc.stopBatch();
    };
    doc.OnGamesMultiple();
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

void CMainFrame::reportAudioError(const QString& message)
{
    // A Single plays two vowels and both fail alike: one message is enough.
    if (audioMessagePending)
        return;
    audioMessagePending = true;
    QTimer::singleShot(0, this, [this, message] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Audio Error"), message, QMessageBox::Ok,
                        this);
        QPushButton* off = box.addButton(tr("Turn sound off"), QMessageBox::ActionRole);
        runModal(box);
        audioMessagePending = false;
        if (box.clickedButton() == off) {
            CVornixDoc* doc = activeDocument();
            if (doc && doc->soundOn)
                OnToggleSound();
        }
    });
}
