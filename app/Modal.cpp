/*
 * Shows dialogs through one replaceable runner function, falling back to QDialog::exec while none
 * is set. The runner is shared by the whole program, so setting it affects each later runModal,
 * including the box that showMessage builds.
 */
#include "app/Modal.h"

#include <QAbstractButton>
#include <QDialog>

#include "app/Resource.h"

namespace {
ModalRunner& currentRunner()
{
    static ModalRunner runner;
    return runner;
}
}  // namespace

void setModalRunner(ModalRunner runner)
{
    currentRunner() = std::move(runner);
}

int runModal(QDialog& dialog)
{
    if (const ModalRunner& runner = currentRunner())
        return runner(dialog);
    return dialog.exec();
}

QMessageBox::StandardButton showMessage(QWidget* owner, QMessageBox::Icon icon,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QString::fromUtf8(applicationTitle), text, buttons, owner);
    runModal(box);
    // The result of runModal is ignored: a runner has to click a button of the box for its answer
    // to count.
    if (QAbstractButton* clicked = box.clickedButton())
        return box.standardButton(clicked);
    // Escape or the close box.
    if (buttons.testFlag(QMessageBox::Cancel))
        return QMessageBox::Cancel;
    return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
}
