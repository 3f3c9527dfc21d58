/*
 * Holds one high-resolution printer object, opens the page set-up dialog on it, and moves the
 * preview's page count to and from the settings. read and write use the same group and key, so
 * what one run writes is what the next one reads.
 */
#include "app/PrintSetup.h"

#include <QObject>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSettings>

#include "app/Modal.h"

namespace {

const char* const settingsGroup = "Settings";

}  // namespace

PrintSetup::PrintSetup() : device(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

PrintSetup::~PrintSetup() = default;

void PrintSetup::OnFilePrintSetup(QWidget* owner)
{
    // Page set-up works on the system's printers only; printing to a file
    // is chosen in the print dialog itself.
    if (device->outputFormat() != QPrinter::NativeFormat) {
        showMessage(owner, QMessageBox::Warning, QObject::tr("No printers are installed."));
        return;
    }
    QPageSetupDialog dialog(device.get(), owner);
    runModal(dialog);
}

void PrintSetup::read(QSettings& settings)
{
    settings.beginGroup(QString::fromUtf8(settingsGroup));
    // The present value serves as the default, so a store without the key leaves previewPages as
    // it was.
    previewPages = settings.value(QStringLiteral("PreviewPages"), previewPages).toInt();
    settings.endGroup();
}

void PrintSetup::write(QSettings& settings) const
{
    settings.beginGroup(QString::fromUtf8(settingsGroup));
    settings.setValue(QStringLiteral("PreviewPages"), previewPages);
    settings.endGroup();
}
