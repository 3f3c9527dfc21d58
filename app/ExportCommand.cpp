/*
 * Asks for a file name and writes a plot as SVG or PNG, or its data as a tab-separated table. What
 * the caller can supply decides which kinds are offered, and the suffix of the chosen name decides
 * which is written. Pictures go through one more question for their size; a cancel at either
 * question ends the export without a message.
 */
#include "app/ExportCommand.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QSpinBox>

#include "app/Modal.h"

namespace {

const QString svgFilter = QStringLiteral("SVG picture (*.svg)");
const QString pngFilter = QStringLiteral("PNG picture (*.png)");
const QString tsvFilter = QStringLiteral("Tab-separated table (*.tsv)");

constexpr int largestSide = 20000;

}  // namespace

// The size passed in is the starting value and is overwritten only on OK; after a cancel it is
// unchanged.
bool askPictureSize(QWidget* owner, QSize& size)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QObject::tr("Picture Size"));
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (QSpinBox* box : {width, height}) {
        // The range has to be set before the value: a new spin box stops at 99 and would cut a
        // width of 1200 down to that.
        box->setRange(16, largestSide);
        box->setSuffix(QObject::tr(" pixels"));
    }
    width->setObjectName(QStringLiteral("width"));
    height->setObjectName(QStringLiteral("height"));
    width->setValue(size.width());
    height->setValue(size.height());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QObject::tr("&Width:"), width);
    form->addRow(QObject::tr("&Height:"), height);
    form->addRow(buttons);
    if (runModal(dialog) != QDialog::Accepted)
        return false;
    size = QSize(width->value(), height->value());
    return true;
}

void runExport(QWidget* owner, const Exportable& what)
{
    QStringList filters;
    if (what.picture)
        filters << svgFilter << pngFilter;
    if (what.table)
        filters << tsvFilter;
    if (filters.isEmpty())
        return;

    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(QObject::tr("Export"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
    // The table filter comes first only when there is no picture, so a picture starts as svg.
    const QString firstSuffix = filters.front() == tsvFilter ? QStringLiteral("tsv") : QStringLiteral("svg");
    dialog.setDefaultSuffix(firstSuffix);
    // The default suffix follows the kind chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(f == pngFilter   ? QStringLiteral("png")
                                : f == tsvFilter ? QStringLiteral("tsv")
                                                 : QStringLiteral("svg"));
    });
    dialog.selectFile(what.name + QLatin1Char('.') + firstSuffix);
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    // The name wins over the filter: "plot.PNG" typed under the SVG filter is written as PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();

    QString error;
    bool written = false;
    if (suffix == QLatin1String("tsv") && what.table) {
        written = exportText(path, what.table(), error);
    } else if ((suffix == QLatin1String("svg") || suffix == QLatin1String("png")) && what.picture) {
        // A plot of 600 by 400 on screen is offered at 1200 by 800. An unset size is invalid and
        // gives 1200 by 900.
        QSize size = what.screenSize.isValid() ? what.screenSize * 2 : QSize(1200, 900);
        if (!askPictureSize(owner, size))
            return;
        written = exportPicture(path, size, what.picture, error);
    } else {
        // Reached for an unknown suffix or a kind the caller cannot supply; written stays false,
        // so the message below lists the kinds offered.
        error = QObject::tr("Export writes %1.").arg(filters.join(QObject::tr(", ")));
    }
    if (!written)
        showMessage(owner, QMessageBox::Warning,
                    QObject::tr("%1 was not exported.\n%2").arg(QDir::toNativeSeparators(path), error));
}
