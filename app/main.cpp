// nolva: the windowed program.

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <memory>

#include "app/Resource.h"
#include "app/Vornix.h"
#include "document/GameLog.h"
#include "sound/AudioOutput.h"

#ifdef NOLVA_HAVE_AUDIO
#include "sound/PortAudioOutput.h"
#endif

namespace {

// Sound failures: a box of their own with no owner window, as they may come
// while any window is in front.
[[maybe_unused]] void showAudioMessage(const std::string& message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Audio Error"),
                    QString::fromStdString(message), QMessageBox::Ok);
    box.exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Qt has just set the user's locale; numbers in files and fields are
    // written and read with '.' whatever it is.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QString::fromUtf8(applicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(NOLVA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates how a population of agents comes to share a vowel system."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption logOption(
        QStringLiteral("log"), QStringLiteral("Write the game log to PATH instead of %1.")
                                   .arg(QString::fromStdString(GameLog::defaultPath())),
        QStringLiteral("PATH"));
    parser.addOption(logOption);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A population file to open."), QStringLiteral("[file]"));
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "nolva: only one file can be opened at start-up\n");
        return 2;
    }
    if (parser.isSet(logOption))
        GameLog::instance().setPath(QFile::encodeName(parser.value(logOption)).toStdString());

#ifdef NOLVA_HAVE_AUDIO
    PortAudioOutput audio(showAudioMessage);
    setAudioOutput(&audio);
#endif

    int status = 1;
    {
        CVornixApp theApp;
        if (theApp.InitInstance(files.isEmpty() ? QString() : files.first()))
            status = app.exec();
    }
    setAudioOutput(nullptr);
    return status;
}
