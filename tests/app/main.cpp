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


int main(int argc, char** argv)
{
    // The engine's self-checks, as in every test program (model/Simulation.h).
    setenv("NOLVA_SELF_CHECKS", "1", 0);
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
    // Every simulation's game log (Log.txt in $TMPDIR) goes there too.
    setenv("TMPDIR", base.constData(), 1);

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
