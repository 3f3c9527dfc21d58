#pragma once

// The fixture of the main window's tests: a window of its own on a
// simulation of its own, the settings' recent files cleared before and
// after, and the modal windows answered by a script.

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/MainFrm.h"

// A menu as "title" followed by its items as "text|prompt", "-" for a
// separator; a disabled item ends in " (greyed)".
inline std::vector<std::string> describe(const QMenuBar* bar)
{
    std::vector<std::string> lines;
    for (QAction* top : bar->actions()) {
        lines.push_back(top->text().toStdString());
        for (QAction* a : top->menu()->actions()) {
            if (!a->isVisible())
                continue;
            if (a->isSeparator()) {
                lines.push_back("  -");
                continue;
            }
            std::string line = "  " + a->text().toStdString() + "|" + a->statusTip().toStdString();
            if (!a->isEnabled())
                line += " (greyed)";
            lines.push_back(line);
        }
    }
    return lines;
}

inline void clearRecentFiles()
{
    QSettings settings(QStringLiteral("Local AppWizard-Generated Applications"),
                       QStringLiteral("Nolva"));
    settings.remove(QStringLiteral("Recent File List"));
    settings.sync();
}

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState(sim);
        QCoreApplication::setOrganizationName(
            QStringLiteral("Local AppWizard-Generated Applications"));
        QCoreApplication::setApplicationName(QStringLiteral("Nolva"));
        clearRecentFiles();
        frame = std::make_unique<CMainFrame>(sim);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        clearRecentFiles();
    }

    void trigger(int id) { frame->action(id)->trigger(); }
    int windowCount() const { return int(frame->mdiArea()->subWindowList().size()); }

    ModalScript script;
    Simulation sim;
    std::unique_ptr<CMainFrame> frame;
    QTemporaryDir dir;
};
