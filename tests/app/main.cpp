// Runs the application tests inside one QApplication on the offscreen
// platform, with the settings store and the game log in a private folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "document/GameLog.h"

int main(int argc, char** argv)
{
    // Always offscreen: the tests must not depend on (or disturb) a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir privateDir;
    const QByteArray base = QFile::encodeName(privateDir.path());
    chmod(base.constData(), 0700);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !QDir(QString::fromLocal8Bit(runtime)).exists())
        setenv("XDG_RUNTIME_DIR", base.constData(), 1);
    // The recent-file list goes to a settings file of our own.
    setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    GameLog::instance().setPath((base + "/Log.txt").toStdString());

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
