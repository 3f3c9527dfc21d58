#include "app/UserGuide.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Where the user's part of the README begins and ends.
const char* const firstUserSection = "## Using it";
const char* const developerSections[] = {"## Tests and benchmarks", "## Architecture"};

}  // namespace

QString CUserGuide::handbookIndex(const QString& programDir)
{
    QStringList places;
    const QString chosen = qEnvironmentVariable("NOLVA_HANDBOOK_DIR");
    if (!chosen.isEmpty())
        places << chosen;
    else
        places << programDir + QStringLiteral("/../share/doc/nolva/html") << programDir + QStringLiteral("/../docs/html");
    for (const QString& place : places) {
        const QFileInfo index(QDir(place), QStringLiteral("index.html"));
        if (index.isFile())
            return QDir::cleanPath(index.absoluteFilePath());
    }
    return {};
}

QString CUserGuide::userSections(const QString& readme)
{
    qsizetype begin = readme.indexOf(QLatin1String(firstUserSection));
    if (begin < 0)
        begin = 0;
    qsizetype end = readme.size();
    for (const char* section : developerSections) {
        const qsizetype at = readme.indexOf(QLatin1String(section), begin);
        if (at >= 0 && at < end)
            end = at;
    }
    return QStringLiteral("# Nolva user guide\n\n") + readme.mid(begin, end - begin);
}

CUserGuide::CUserGuide(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Nolva User Guide"));
    text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("guideText"));
    text->setOpenExternalLinks(true);
    QFile readme(QStringLiteral(":/nolva/README.md"));
    if (readme.open(QIODevice::ReadOnly))
        text->setMarkdown(userSections(QString::fromUtf8(readme.readAll())));
    else
        text->setPlainText(tr("The user guide is missing from this build. See README.md beside the program's "
                              "sources, or 'man nolva'."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    resize(720, 640);
}
