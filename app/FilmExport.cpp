/*
 * Asks for the film's settings, then plays a batch of games on the open document and hands the
 * encoder a picture of the population at regular intervals. The dialog only gathers and checks
 * values; exportFilm reads them once it has been accepted. The encoder is started before any game,
 * so a file that can't be started costs no play. From then on one ok flag and one error text run
 * through the first frame, the batch, the last frame and the finish, and the first failure stops
 * the rest. The games played stay in the document either way.
 */
#include "app/FilmExport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

#include "app/MainFrm.h"
#include "app/Modal.h"
#include "document/FilmSnapshots.h"
#include "document/Nolvadoc.h"
#include "model/Parameters.h"

namespace {

const QSize sizes[] = {{640, 360}, {960, 540}, {1280, 720}, {1920, 1080}};

}  // namespace

CFilmDialog::CFilmDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Export Film"));
    gamesBox = new QSpinBox(this);
    gamesBox->setObjectName(QStringLiteral("gamesBox"));
    gamesBox->setRange(1, 10000000);
    gamesBox->setValue(20000);
    gamesBox->setGroupSeparatorShown(true);
    everyBox = new QSpinBox(this);
    everyBox->setObjectName(QStringLiteral("everyBox"));
    // The lower limit of 1 also keeps the divisions by every() in showEstimate and accept from
    // dividing by zero.
    everyBox->setRange(1, 10000000);
    everyBox->setValue(100);
    rateBox = new QSpinBox(this);
    rateBox->setRange(static_cast<int>(filmMinFramesPerSecond), static_cast<int>(filmMaxFramesPerSecond));
    rateBox->setValue(10);
    rateBox->setSuffix(tr(" frames/s"));
    sizeBox = new QComboBox(this);
    // The size travels as the item's data; options() reads it back and set() compares with it, so
    // the text can change freely.
    for (const QSize& s : sizes)
        sizeBox->addItem(QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()), s);
    sizeBox->setCurrentIndex(1);
    // The position carries the meaning: options() and set() take index 1 as the whole population
    // and index 0 as the halves, so the two items must keep this order.
    layoutBox = new QComboBox(this);
    layoutBox->addItem(tr("Both halves of the population, side by side"));
    layoutBox->addItem(tr("The whole population in one plot"));
    pathEdit = new QLineEdit(QDir::home().filePath(QStringLiteral("nolva-film.mp4")), this);
    pathEdit->setObjectName(QStringLiteral("pathEdit"));
    auto* browseButton = new QPushButton(tr("&Browse..."), this);
    connect(browseButton, &QPushButton::clicked, this, &CFilmDialog::browse);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(pathEdit, 1);
    fileRow->addWidget(browseButton);
    estimate = new QLabel(this);
    estimate->setObjectName(QStringLiteral("estimate"));

    auto* form = new QFormLayout;
    form->addRow(tr("&Games to play:"), gamesBox);
    form->addRow(tr("A frame &every:"), everyBox);
    form->addRow(tr("Frame &rate:"), rateBox);
    form->addRow(tr("&Size:"), sizeBox);
    form->addRow(tr("&Frames show:"), layoutBox);
    // A row of two widgets gets no buddy of its own: without one the label
    // would show its ampersand instead of taking Alt+I.
    auto* fileLabel = new QLabel(tr("F&ile:"), this);
    fileLabel->setBuddy(pathEdit);
    form->addRow(fileLabel, fileRow);
    form->addRow(QString(), estimate);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Play and Export"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CFilmDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Connected only after the starting values are in, so the first estimate has to be asked for
    // explicitly below.
    for (QSpinBox* box : {gamesBox, everyBox, rateBox})
        connect(box, &QSpinBox::valueChanged, this, &CFilmDialog::showEstimate);
    showEstimate();
}

int CFilmDialog::games() const
{
    return gamesBox->value();
}

int CFilmDialog::every() const
{
    return everyBox->value();
}

FilmOptions CFilmDialog::options() const
{
    FilmOptions o;
    o.size = sizeBox->currentData().toSize();
    o.framesPerSecond = rateBox->value();
    o.layout = layoutBox->currentIndex() == 1 ? FilmLayout::Whole : FilmLayout::Halves;
    return o;
}

QString CFilmDialog::path() const
{
    return pathEdit->text();
}

// The spin boxes pull values outside their ranges to the nearest limit, and a size that isn't in
// the list leaves the current choice standing.
void CFilmDialog::set(int games, int every, const FilmOptions& o, const QString& path)
{
    gamesBox->setValue(games);
    everyBox->setValue(every);
    rateBox->setValue(static_cast<int>(o.framesPerSecond));
    for (int i = 0; i < sizeBox->count(); ++i)
        if (sizeBox->itemData(i).toSize() == o.size)
            sizeBox->setCurrentIndex(i);
    layoutBox->setCurrentIndex(o.layout == FilmLayout::Whole ? 1 : 0);
    pathEdit->setText(path);
}

void CFilmDialog::showEstimate()
{
    // The extra frame is the one drawn before the first game. The starting values give 20000 / 100
    // + 1 = 201 frames, which at 10 a second is 20.1 s.
    const int frames = games() / every() + 1;
    estimate->setText(tr("%1 frames, %2 s of film").arg(frames).arg(QString::number(frames / double(rateBox->value()), 'f', 1)));
}

void CFilmDialog::browse()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(tr("Export Film"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({tr("MP4 video (*.mp4)"), tr("Animated GIF (*.gif)")});
    dialog.setDefaultSuffix(QStringLiteral("mp4"));
    dialog.selectFile(pathEdit->text());
    // The default suffix is added to a name typed without one, so it has to follow the chosen
    // filter: the ending of the name decides between MP4 and GIF.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains(QLatin1String("gif")) ? QStringLiteral("gif") : QStringLiteral("mp4"));
    });
    if (runModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        pathEdit->setText(dialog.selectedFiles().first());
}

void CFilmDialog::accept()
{
    if (pathEdit->text().trimmed().isEmpty()) {
        showMessage(this, QMessageBox::Warning, tr("Name the file the film goes to."));
        return;
    }
    // Hours of drawing and gigabytes for a film nobody can watch: refused
    // before a single game is played.
    const long long frames = games() / every() + 1;
    // With a frame every game, 35999 games make exactly 36000 frames and pass, while 36000 games
    // make one too many. The dialog stays open so the numbers can be changed.
    if (frames > maxFilmFrames) {
        showMessage(this, QMessageBox::Warning,
                    tr("That makes %1 frames; a film may have at most %2. Take a frame every more games.")
                        .arg(frames)
                        .arg(maxFilmFrames));
        return;
    }
    QDialog::accept();
}

void exportFilm(CMainFrame& frame, CVornixDoc& doc)
{
    CFilmDialog dialog(&frame);
    if (runModal(dialog) != QDialog::Accepted)
        return;
    const FilmOptions options = dialog.options();
    const int every = dialog.every();
    FilmEncoder encoder;
    QString error;
    if (!encoder.start(dialog.path(), options, error)) {
        showMessage(&frame, QMessageBox::Warning, CFilmDialog::tr("The film was not written.\n%1").arg(error));
        return;
    }
    // Shows the population as it stands before the first game, so the film begins with the
    // starting state.
    bool ok = encoder.addFrame(drawFilmFrame(takeFilmSnapshot(doc), options), error);
    long long since = 0;
    // Kept for the closing message: a document at 500 games that plays 20000 more reports games
    // 500 to 20500.
    const long long before = doc.gamesPlayed;
    // The games are a batch of their own size, unpaced; the document's
    // Multiple size stays as it was.
    Parameters& params = doc.simulation().params;
    const int savedCycles = params.numberOfCycles;
    // runBatch is given no count, so the number of games goes in through the document's own
    // parameter and must be put back afterwards.
    params.numberOfCycles = dialog.games();
    if (ok)
        frame.runBatch(doc, false, [&] {
            // since counts the calls after the last frame. With a frame every 100 games, calls 1
            // to 99 return here and the 100th draws and starts again from 0. After 250 games it
            // stands at 50, which makes the code after the batch add a closing frame. Returning
            // false, as after a failed frame, asks the batch to stop.
            if (!ok || ++since < every)
                return ok;
            since = 0;
            ok = encoder.addFrame(drawFilmFrame(takeFilmSnapshot(doc), options), error);
            return ok;
        });
    // Put back before the outcome is looked at, so the failure path below restores it too.
    params.numberOfCycles = savedCycles;
    // A batch stopped early still gives a film of the games played, ending
    // with the last.
    if (ok && since != 0)
        ok = encoder.addFrame(drawFilmFrame(takeFilmSnapshot(doc), options), error);
    if (ok)
        ok = encoder.finish(error);
    // Reached with a failure from any frame or from finish; error still holds the text of that
    // step, since the later ones are skipped once ok is false.
    if (!ok) {
        encoder.cancel();
        showMessage(&frame, QMessageBox::Warning, CFilmDialog::tr("The film was not written.\n%1").arg(error));
        return;
    }
    frame.statusBar()->showMessage(
        CFilmDialog::tr("Film of games %1 to %2 written to %3").arg(before).arg(doc.gamesPlayed).arg(QDir::toNativeSeparators(dialog.path())),
        8000);
}
