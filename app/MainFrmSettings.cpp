// CMainFrame's settings (the recent files, the printer, the pace, how vowels
// are labelled) and its list of recent files.

#include "app/MainFrm.h"

#include <QSettings>
#include <QTimer>

#include "app/Pace.h"
#include "app/PrintSetup.h"
#include "app/RecentFiles.h"
#include "views/AgentLabel.h"
#include "views/Nolvaview.h"

void CMainFrame::readSettings()
{
    QSettings settings;
    recent->read(settings);
    printing->read(settings);
    paceControl->read(settings);
    const int labels = settings.value(QStringLiteral("View/vowelLabels"), 0).toInt();
    setVowelLabels(labels == 1 ? VowelLabels::CategorySymbol
                   : labels == 2 ? VowelLabels::CategoryDots
                                 : VowelLabels::AgentLetter);
    setAgentNames(settings.value(QStringLiteral("View/agentNames"), 0).toInt() == 1 ? AgentNames::Number
                                                                                      : AgentNames::Letter);
    // A slider dragged across the pace changes it many times a second; the
    // settings file is written once it has come to rest (and at closing).
    if (!settingsWrite) {
        settingsWrite = new QTimer(this);
        settingsWrite->setSingleShot(true);
        settingsWrite->setInterval(settingsRestMs);
        connect(settingsWrite, &QTimer::timeout, this, &CMainFrame::writeSettings);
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
    settings.setValue(QStringLiteral("View/agentNames"), static_cast<int>(agentNames()));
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
