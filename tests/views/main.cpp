// Runs the view tests inside one QApplication on the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/PhonInfo.h"
#include "model/Simulation.h"

int main(int argc, char** argv)
{
    // The engine's self-checks, as in every test program (model/Simulation.h).
    setenv("NOLVA_SELF_CHECKS", "1", 0);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir runtimeDir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !QDir(QString::fromLocal8Bit(runtime)).exists()) {
        chmod(QFile::encodeName(runtimeDir.path()).constData(), 0700);
        setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()).constData(), 1);
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // A click on a vowel opens its dialog, as the program connects it.
    setPhonemeInspector(&CPhonInfo::inspect);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
