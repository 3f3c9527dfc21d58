/*
 * Shows one vowel of one agent in a read-only dialog and turns it into sound, played at once or
 * written as a WAV file. inspect copies the figures from a document's population into the dialog's
 * public members; DoModal then has UpdateData write them to the fields before the dialog runs.
 * From then on the dialog works on its own copies, and nothing goes back to the document. Sound is
 * made from the members and the simulation handed to the constructor, which the dialog only points
 * to, so that simulation must outlive it.
 */
#include "app/PhonInfo.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "app/Modal.h"
#include "app/FieldDialog.h"
#include "document/FieldParser.h"
#include "document/Nolvadoc.h"
#include "sound/VowelPlayer.h"
#include "sound/WavFile.h"
#include "model/Synthesiser.h"
#include "model/VowelSymbol.h"
#include "views/AgentLabel.h"

// Empty until something is assigned, which DoModal tests as false. It is shared by all dialogs of
// this class, so it stays in force until it is cleared.
std::function<int(CPhonInfo&)> CPhonInfo::modalHook;

namespace {

// Control identifiers of the fields, as the dialog's resource numbers them.
enum : int {
    idcAgent = 1023,
    idcPhoneme = 1024,
    idcUse = 1025,
    idcSuccess = 1026,
    idcPosition = 1028,
    idcHeight = 1029,
    idcRounding = 1030,
};

QLineEdit* makeField(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    showAsReadOnly(edit);
    edit->setMinimumWidth(90);
    return edit;
}

// The fields are read-only, so their text always parses; a text that does not
// keeps the member as it was.
void readInteger(const QLineEdit* edit, int& member)
{
    // The parser needs somewhere to put its complaint; it is dropped here, so a failed read is
    // silent.
    std::string message;
    readIntegerField(edit->text().toStdString(), member, message);
}

void readDouble(const QLineEdit* edit, double& member)
{
    std::string message;
    readNumberField(edit->text().toStdString(), member, message);
}

} // namespace

// Builds the widgets first and calls UpdateData last, because that call writes to every field and
// to perceptLabel, whose pointers have no initial value.
CPhonInfo::CPhonInfo(Simulation& sim, QWidget* parent) : QDialog(parent), sim(&sim)
{
    setWindowTitle(QStringLiteral("Phoneme Information"));
    setModal(true);

    agentEdit = makeField(this);
    phonemeEdit = makeField(this);
    useEdit = makeField(this);
    successEdit = makeField(this);
    positionEdit = makeField(this);
    heightEdit = makeField(this);
    roundingEdit = makeField(this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Agent:"), this), 0, 0);
    grid->addWidget(agentEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Phoneme:"), this), 0, 2);
    grid->addWidget(phonemeEdit, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Use:"), this), 1, 0);
    grid->addWidget(useEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Success:"), this), 1, 2);
    grid->addWidget(successEdit, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Position:"), this), 2, 0);
    // The articulation fields span one row and two columns, which gives the fractions more room
    // than the counts.
    grid->addWidget(positionEdit, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Height:"), this), 3, 0);
    grid->addWidget(heightEdit, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Rounding:"), this), 4, 0);
    grid->addWidget(roundingEdit, 4, 1, 1, 2);
    // The names the plots use, and what the agents hear.
    perceptLabel = new QLabel(this);
    perceptLabel->setObjectName(QStringLiteral("perceptLabel"));
    perceptLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(perceptLabel, 5, 0, 1, 4);

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    auto* playButton = new QPushButton(QStringLiteral("Play"), this);
    playButton->setObjectName(QStringLiteral("playButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise and would take over Enter
    // when focused. With this off for Play and Save as WAV, Enter stays with OK.
    playButton->setAutoDefault(false);
    auto* wavButton = new QPushButton(QStringLiteral("Save as WAV..."), this);
    wavButton->setObjectName(QStringLiteral("wavButton"));
    wavButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &CPhonInfo::accept);
    connect(playButton, &QPushButton::clicked, this, &CPhonInfo::OnPlay);
    connect(wavButton, &QPushButton::clicked, this, &CPhonInfo::OnSaveWav);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(okButton);
    buttons->addStretch(1);
    buttons->addWidget(wavButton);
    buttons->addWidget(playButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // 167 x 120 dialog units of the classic dialog font.
    setMinimumSize(250, 195);
    // Shows the members' defaults for now; the caller fills the members afterwards, and DoModal
    // writes the fields again.
    UpdateData(false);
}

CPhonInfo::~CPhonInfo() = default;

QString CPhonInfo::formatInteger(int value)
{
    return QString::fromStdString(formatIntegerField(value));
}

QString CPhonInfo::formatDouble(double value)
{
    return QString::fromStdString(formatNumberField(value));
}

// Finds a field by its resource number. An unlisted number, such as 1027 in the gap between
// Success and Position, gives nullptr, so the caller has to check.
QLineEdit* CPhonInfo::field(int controlId) const
{
    switch (controlId) {
    case idcAgent: return agentEdit;
    case idcPhoneme: return phonemeEdit;
    case idcUse: return useEdit;
    case idcSuccess: return successEdit;
    case idcPosition: return positionEdit;
    case idcHeight: return heightEdit;
    case idcRounding: return roundingEdit;
    default: return nullptr;
    }
}

// The seven fields are one vowel's counts and articulation, not parameters:
// no row of the parameter table describes them, so they are listed here.
void CPhonInfo::UpdateData(bool saveAndValidate)
{
    // Only the seven fields are read back; the letter, the symbol and the percept have no field
    // and keep their values.
    if (saveAndValidate) {
        readInteger(agentEdit, agentIndex);
        readDouble(heightEdit, height);
        readInteger(phonemeEdit, phonemeIndex);
        readDouble(positionEdit, position);
        readDouble(roundingEdit, rounding);
        readInteger(useEdit, useCount);
        readInteger(successEdit, successCount);
        return;
    }
    agentEdit->setText(formatInteger(agentIndex));
    heightEdit->setText(formatDouble(height));
    phonemeEdit->setText(formatInteger(phonemeIndex));
    positionEdit->setText(formatDouble(position));
    roundingEdit->setText(formatDouble(rounding));
    useEdit->setText(formatInteger(useCount));
    successEdit->setText(formatInteger(successCount));
    QString names;
    // The letter byte serves only as a flag that an agent is known; the name shown is worked out
    // from agentIndex.
    if (agentLetterByte != 0)
        names = QStringLiteral("Agent %1").arg(agentFullName(agentIndex));
    // The code is a full 32-bit character, hence fromUcs4 with a length of one. The separator with
    // the word "vowel" appears only after an agent name; without one the symbol stands alone.
    if (vowelSymbolCode != 0)
        names += (names.isEmpty() ? QString() : QStringLiteral(", vowel ")) + QString::fromUcs4(&vowelSymbolCode, 1);
    // The percept goes on a line of its own when names precede it. Two decimals are kept, so 3.456
    // shows as 3.46.
    if (hasPercept)
        names += (names.isEmpty() ? QString() : QStringLiteral("\n")) +
                 QStringLiteral("F1 %1 Bark, F2' %2 Bark")
                     .arg(QString::number(perceptF1, 'f', 2), QString::number(perceptF2Prime, 'f', 2));
    perceptLabel->setText(names);
    // A dialog opened without any of the three parts hides the label instead of showing an empty
    // row.
    perceptLabel->setVisible(!names.isEmpty());
}

// Refreshes the fields first, since members set after construction are not yet on screen. The
// result is the hook's when one is set, otherwise that of the modal loop.
int CPhonInfo::DoModal()
{
    UpdateData(false);
    if (modalHook)
        return modalHook(*this);
    return exec();
}

// Builds the dialog on the stack, fills it and waits for it to close. The values are a snapshot,
// and the result is ignored because OK and Escape leave the document equally untouched.
void CPhonInfo::inspect(QWidget* owner, const CVornixDoc& doc, PhonemePick pick)
{
    const Phoneme& phoneme = doc.population().at(pick.agent).phonemes.at(pick.phoneme);
    // No parent of its own: it belongs to the program's main window.
    CPhonInfo dialog(doc.simulation(), owner ? owner->window() : nullptr);
    dialog.agentIndex = pick.agent;
    dialog.phonemeIndex = pick.phoneme;
    dialog.position = phoneme.position;
    dialog.height = phoneme.height;
    dialog.rounding = phoneme.rounding;
    dialog.useCount = phoneme.useCount;
    dialog.successCount = phoneme.successCount;
    dialog.agentLetterByte = agentLetter(pick.agent);
    dialog.vowelSymbolCode = vowelSymbolUnicode(vowelSymbol(phoneme));
    // The formants are stored beside the phonemes under the same index, so the pick that found the
    // articulation also finds its percept.
    const FormantVector& formants = doc.population().at(pick.agent).formants.at(pick.phoneme);
    dialog.hasPercept = true;
    dialog.perceptF1 = barkF1(formants);
    dialog.perceptF2Prime = barkF2Prime(formants);
    dialog.DoModal();
}

// Reached through OK; the members are read back before the base class closes the dialog. Escape
// goes through reject and skips this.
void CPhonInfo::accept()
{
    UpdateData(true);
    QDialog::accept();
}

void CPhonInfo::OnPlay()
{
    // The members, not the fields' text, are what is played; noise-free.
    VowelPlayer player = playerForArticulation(position, height, rounding);
    // Duration and pitch are fixed constants, the same whichever vowel is inspected.
    player.play(*sim, inspectedVowelDuration, inspectedVowelPitch);
}

void CPhonInfo::OnSaveWav()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(QStringLiteral("Save as WAV"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("WAV sound (*.wav)"));
    // Added when the user types a name without an extension: "a" becomes "a.wav".
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.selectFile(QStringLiteral("vowel.wav"));
    // Cancelling ends here without a message; the test for an empty selection protects the call to
    // first() below.
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    // What Play plays, written by the runner's WAV writer.
    std::string error;
    // encodeName gives the path in the bytes the file system expects. On failure the path and the
    // reason are filled in by a single arg call, so a "%2" inside a file name is not mistaken for
    // a placeholder.
    if (!writeVowelWav(*sim, QFile::encodeName(path).toStdString(), position, height, rounding, error))
        showMessage(this, QMessageBox::Warning,
                    QStringLiteral("%1 was not written.\n%2")
                        .arg(QDir::toNativeSeparators(path), QString::fromStdString(error)));
}
