#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Every modal window of the program (dialogs, file dialogs, message boxes)
// is shown through runModal, so that the tests can answer them the way a user
// would without a nested event loop. The default is QDialog::exec().
using ModalRunner = std::function<int(QDialog& dialog)>;
void setModalRunner(ModalRunner runner);
int runModal(QDialog& dialog);

// A message box titled "Nolva" with the given icon and buttons; returns the
// button that closed it (Escape and the close box give the escape button).
QMessageBox::StandardButton showMessage(QWidget* owner, QMessageBox::Icon icon,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
