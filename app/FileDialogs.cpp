#include "app/FileDialogs.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "app/Modal.h"

namespace {

// What the filter box shows. On Windows "*.*" lists every file; here it would
// hide every name without a dot, and documents usually have none, so the
// filtering itself is done with "*".
const QString allFilesLabel = QStringLiteral("All Files (*.*)");
const QString allFilesFilter = QStringLiteral("All Files (*)");
// The populations' own extension, which the sweeps and the desktop's file
// type use too. Older files without it open all the same.
const QString populationFilter = QStringLiteral("Nolva Populations (*.nolva)");
// A run saved to go on exactly (document/Checkpoint).
const QString checkpointFilter = QStringLiteral("Nolva checkpoint (*.nolvack)");

}  // namespace

std::unique_ptr<QFileDialog> makeFileDialog(QWidget* owner, FileQuestion question,
                                            const QString& suggestedName)
{
    auto dialog = std::make_unique<QFileDialog>(owner);
    // Qt's own dialog: the same everywhere, and it can show the filter's label.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    switch (question) {
    case FileQuestion::Open:
        dialog->setWindowTitle(QObject::tr("Open"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        // Every file shown first: a population saved without the extension
        // is found at once.
        dialog->setNameFilters({allFilesFilter, populationFilter, checkpointFilter});
        break;
    case FileQuestion::SaveAs:
        dialog->setWindowTitle(QObject::tr("Save As"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilters({populationFilter, checkpointFilter, allFilesFilter});
        // "run1" is saved as "run1.nolva", or "run1.nolvack" with the
        // checkpoint chosen; a name with an extension of its own keeps it.
        dialog->setDefaultSuffix(QStringLiteral("nolva"));
        QObject::connect(dialog.get(), &QFileDialog::filterSelected, dialog.get(),
                         [d = dialog.get()](const QString& filter) {
                             d->setDefaultSuffix(filter == checkpointFilter ? QStringLiteral("nolvack")
                                                                            : QStringLiteral("nolva"));
                         });
        break;
    case FileQuestion::LogAgents:
        // It writes a file: a save dialog, which asks before replacing one.
        dialog->setWindowTitle(QObject::tr("Log Agents"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(QStringLiteral("vow"));
        break;
    }
    if (question != FileQuestion::LogAgents) {
        if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemText(i) == allFilesFilter)
                    combo->setItemText(i, allFilesLabel);
    }
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    return dialog;
}

QString askFileName(QWidget* owner, FileQuestion question, const QString& suggestedName)
{
    std::unique_ptr<QFileDialog> dialog = makeFileDialog(owner, question, suggestedName);
    if (runModal(*dialog) != QDialog::Accepted)
        return QString();
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

bool agreeToReplace(QWidget* owner, const std::string& path, ReadOnlyFile& readOnly)
{
    readOnly = ReadOnlyFile::Refuse;
    if (!isReadOnlyFile(path))
        return true;
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    if (showMessage(owner, QMessageBox::Warning,
                    QObject::tr("%1 is read-only.\nDo you want to replace it?").arg(name),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    readOnly = ReadOnlyFile::Replace;
    return true;
}
