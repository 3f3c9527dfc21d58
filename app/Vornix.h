#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

#include "app/IdlePlayer.h"
#include "model/Simulation.h"

class CMainFrame;

// The application: start-up, the idle loop that plays continuously, and the
// About box. One exists for the whole run (made by main()).
class CVornixApp : public QObject {
    Q_OBJECT
public:
    CVornixApp();
    ~CVornixApp() override;

    // Start-up: the settings store, the main window, then a new document, or
    // the named file opened. False when the file could not be opened (the
    // message has been shown); the program then ends.
    bool InitInstance(const QString& fileName = QString());
    // The same with the file's name as the file system's bytes.
    bool InitInstance(const std::string& filePath);

    // One idle pass: a continuous step of the oldest open document whose
    // continuousPlay is set, so choosing Continuous in any document plays it
    // (after an older one that already plays). Gives the milliseconds until
    // the next game is due at the chosen pace.
    int OnIdle();
    void OnAppAbout();

    CMainFrame* mainFrame() const { return frame.get(); }
    // The simulation every document of the program plays in.
    Simulation& simulation() { return sim; }
    // True while idle passes are being run, that is while an open document
    // plays continuously.
    bool idleLoopActive() const { return idle.active(); }
    int idlePassesWaiting() const { return idle.waitingPasses(); }

private:
    // Whether any document's switch asks for play.
    bool oldestPlays() const;

    Simulation sim;
    std::unique_ptr<CMainFrame> frame;
    IdlePlayer idle;
};

// Help > About: the program, its colours, and where the game log goes.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // logPath: the game log's file, named in the text.
    explicit CAboutDlg(const std::string& logPath, QWidget* parent = nullptr);
};
