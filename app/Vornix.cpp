/*
 * Starts the program, plays continuous games in idle time and shows the About box. InitInstance
 * sets the names the settings are kept under, builds the main window on the simulation, connects
 * its signals to the idle player, and then opens a file or a new document. The idle player calls
 * back into OnIdle to play and into oldestPlays to ask whether a document is playing.
 */
#include "app/Vornix.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Icons.h"
#include "app/MainFrm.h"
#include "app/Pace.h"
#include "app/FilePaths.h"
#include "app/Modal.h"
#include "app/Resource.h"
#include "document/Nolvadoc.h"

// Members are built in the order sim, frame, idle, so frame is already a null pointer when idle
// receives its callbacks; the checks in OnIdle and oldestPlays cover the time until InitInstance
// fills it. Destruction runs the other way, so idle goes before the frame it calls, and the frame
// before the simulation it was given.
CVornixApp::CVornixApp() : idle([this] { return OnIdle(); }, [this] { return oldestPlays(); }) {}

CVornixApp::~CVornixApp() = default;

namespace {

// A long path wraps at its separators, never inside a folder's name: an
// invisible break opportunity follows each separator.
QString breakableAfterSeparators(QString path)
{
    // U+200B is a zero-width space. The result is for display only, since with these characters in
    // it the text no longer names the file.
    path.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
    return path;
}

}  // namespace

bool CVornixApp::InitInstance(const QString& fileName)
{
    return InitInstance(toDocPath(fileName));
}

bool CVornixApp::InitInstance(const std::string& filePath)
{
    // Where the recent-file list and the settings are kept.
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    // Both names must be set before a default QSettings is made, because it takes its location
    // from them; hence they come before the main window.
    QCoreApplication::setApplicationName(QString::fromUtf8(applicationTitle));

    frame = std::make_unique<CMainFrame>(sim);
    // The connections are made before a document is opened, so signals sent during the opening are
    // received.
    connect(frame.get(), &CMainFrame::aboutRequested, this, &CVornixApp::OnAppAbout);
    connect(frame.get(), &CMainFrame::idleWorkChanged, &idle, &IdlePlayer::update);
    // A faster pace need not wait for the game a slower one had planned.
    connect(&frame->pace(), &PaceControl::changed, &idle, &IdlePlayer::wake);

    if (filePath.empty()) {
        frame->OnFileNew();
    } else if (!frame->openDocumentPath(filePath)) {
        // Returning before show leaves the main window hidden after a failed opening.
        return false;
    }
    frame->show();
    return true;
}

// Passes on the wait that continuousPass reports, or gives 0 and plays nothing when there is no
// frame or a batch is running.
int CVornixApp::OnIdle()
{
    // A batch that lets Esc in must not have games of another kind played
    // inside it.
    if (!frame || frame->batchRunning())
        return 0;
    return frame->continuousPass();
}

bool CVornixApp::oldestPlays() const
{
    if (!frame)
        return false;
    return frame->playingDocument() != nullptr;
}

void CVornixApp::OnAppAbout()
{
    CAboutDlg dlg(sim.log.path(), frame.get());
    runModal(dlg);
}

CAboutDlg::CAboutDlg(const std::string& logPath, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Nolva"));

    auto* icon = new QLabel(this);
    icon->setPixmap(applicationIcon().pixmap(32, 32));
    auto* version = new QLabel(tr("Nolva Version %1").arg(QStringLiteral(NOLVA_VERSION)), this);

    // The log file named as it really is on this system.
    const QFileInfo log(QString::fromStdString(logPath));
    // In the last text, file name and folder go into a single arg call, so a percent sign with a
    // digit in the file name is not taken for a place marker.
    const QString texts[] = {
        tr("Nolva is a demonstration tool for the emergent phonology system. A population of "
           "agents that age develops a common vowel system by dynamic interaction through "
           "imitation games."),
        tr("Phonemes that have been used in a language game are colored green. New phonemes are "
           "colored red. New Phonemes that have been used in a game are colored yellow. Other "
           "phonemes are colored black."),
        tr("Vowels can be inspected by clicking on them. Vowel systems canbe loaded and saved in "
           "a binary format. They can be dumped in ASCII, so that they can be investigated "
           "further. "),
        tr("Games can also be logged in an ASCII file, which is called %1 and which, "
           "unfortunately always resides in the %2 directory.")
            .arg(log.fileName(), breakableAfterSeparators(QDir::toNativeSeparators(log.absolutePath()))),
    };

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignLeft | Qt::AlignTop);
    top->addWidget(version, 1, Qt::AlignCenter);
    layout->addLayout(top);
    for (const QString& text : texts) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setObjectName(QStringLiteral("aboutText"));
        layout->addWidget(label);
    }
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    // 198 x 239 dialog units of the classic 8-point system font.
    setFixedWidth(297);
    // 388 is the least height: if the texts need 420, the dialog becomes 297 x 420.
    resize(297, qMax(sizeHint().height(), 388));
}
