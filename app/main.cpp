// nolva: the windowed program.

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QIcon>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "app/MainFrm.h"
#include "app/Resource.h"
#include "app/Vornix.h"
#include "io/GameLog.h"
#include "sound/AudioOutput.h"
#include "io/FileReplacement.h"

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

// The options users can give; shared by the text-only run below and the real one.
void describeOptions(QCommandLineParser& parser, const QCommandLineOption& logOption)
{
    parser.setApplicationDescription(
        QStringLiteral("Simulates how a population of agents comes to share a vowel system."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(logOption);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A population file to open."), QStringLiteral("[file]"));
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QString::fromUtf8(applicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(NOLVA_VERSION));
}

// --help and --version only print text, so they must work without a display.
bool asksForTextOnly(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            return false;
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-?" || arg == "-v" ||
            arg == "--version")
            return true;
    }
    return false;
}

QCommandLineOption makeLogOption()
{
    return QCommandLineOption(QStringLiteral("log"),
                              QStringLiteral("Write the game log to PATH instead of %1.")
                                  .arg(QString::fromStdString(GameLog::defaultPath())),
                              QStringLiteral("PATH"));
}

}  // namespace

int main(int argc, char* argv[])
{
    // A save past the file-size limit must fail with a message, not end the
    // program with the user's work.
    ignoreWriteSignals();
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication core(argc, argv);
        nameApplication();
        QCommandLineParser parser;
        const QCommandLineOption logOption = makeLogOption();
        describeOptions(parser, logOption);
        parser.process(core);  // prints and exits
        return 0;
    }

    QApplication app(argc, argv);
    // Qt has just set the user's locale; numbers in files and fields are
    // written and read with '.' whatever it is.
    std::setlocale(LC_NUMERIC, "C");
    nameApplication();
    // The names the menu entry and the icon are installed under (packaging/),
    // so that the desktop shows the window with its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.nolva.nolva"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.nolva.nolva")));

    QCommandLineParser parser;
    const QCommandLineOption logOption = makeLogOption();
    describeOptions(parser, logOption);
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "nolva: only one file can be opened at start-up\n");
        return 2;
    }

#ifdef NOLVA_HAVE_AUDIO
    PortAudioOutput audio(showAudioMessage);
    setAudioOutput(&audio);
#endif

    // Qt decodes the arguments, losing bytes that are not valid UTF-8; the
    // file is opened by the bytes it was given as.
    std::string file;
    if (!files.isEmpty())
        for (int i = argc - 1; i > 0 && file.empty(); --i)
            if (QString::fromLocal8Bit(argv[i]) == files.first())
                file = argv[i];
    if (!files.isEmpty() && file.empty())
        file = QFile::encodeName(files.first()).toStdString();

    int status = 1;
    {
        CVornixApp theApp;
        if (parser.isSet(logOption))
            theApp.simulation().log.setPath(QFile::encodeName(parser.value(logOption)).toStdString());
#ifdef NOLVA_HAVE_AUDIO
        // Once the main window stands, it shows sound failures itself.
        audio.setErrorReporter([&theApp](const std::string& message) {
            if (CMainFrame* frame = theApp.mainFrame())
                frame->reportAudioError(QString::fromStdString(message));
            else
                showAudioMessage(message);
        });
#endif
        if (theApp.InitInstance(file))
            status = app.exec();
#ifdef NOLVA_HAVE_AUDIO
        audio.setErrorReporter(showAudioMessage);
#endif
    }
    setAudioOutput(nullptr);
    return status;
}
