/*
 * Looks up the handbook's start page on disk and, separately, builds a dialog from the handbook
 * pages held in the Qt resources. The constructor reads the pages in list order, passes each
 * through plainMarkdown and joins them into one text for the browser. The two static functions use
 * no dialog state, so they work without a window.
 */
#include "app/UserGuide.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The handbook's pages for users, in the order the window shows them.
const char* const userPages[] = {"getting-started.md", "window.md", "reference/runner.md",
                                 "reference/experiments.md", "troubleshooting.md"};

}  // namespace

QString CUserGuide::handbookIndex(const QString& programDir)
{
    QStringList places;
    const QString chosen = qEnvironmentVariable("NOLVA_HANDBOOK_DIR");
    // A variable set to the empty string counts as unset, so both default folders are tried, the
    // installed one first.
    if (!chosen.isEmpty())
        places << chosen;
    else
        places << programDir + QStringLiteral("/../share/doc/nolva/html") << programDir + QStringLiteral("/../docs/html");
    for (const QString& place : places) {
        const QFileInfo index(QDir(place), QStringLiteral("index.html"));
        // cleanPath folds the "..": /usr/bin/../share/doc/nolva/html/index.html comes back as
        // /usr/share/doc/nolva/html/index.html.
        if (index.isFile())
            return QDir::cleanPath(index.absoluteFilePath());
    }
    return {};
}

QString CUserGuide::plainMarkdown(const QString& page)
{
    QString text = page;
    // (label)= lines and <!-- ... --> marks are for the builder alone.
    text.remove(QRegularExpression(QStringLiteral("^\\([A-Za-z0-9_-]+\\)=\\n"), QRegularExpression::MultilineOption));
    text.remove(QRegularExpression(QStringLiteral("^<!--[^\\n]*-->\\n"), QRegularExpression::MultilineOption));
    // {ref}`text <label>` reads as text, {doc}`page` and {ref}`label` as their name.
    text.replace(QRegularExpression(QStringLiteral("\\{(?:ref|doc)\\}`([^`<]*[^`< ])\\s*<[^`]*>`")), QStringLiteral("\\1"));
    // Must run after the labelled form: on {ref}`Runs <runs>` this pattern would keep "Runs
    // <runs>", not "Runs".
    text.replace(QRegularExpression(QStringLiteral("\\{(?:ref|doc)\\}`([^`]*)`")), QStringLiteral("\\1"));
    // Directives: a literal include is left out, a block keeps its lines.
    text.remove(QRegularExpression(QStringLiteral("^```\\{literalinclude\\}[^\\n]*\\n(:[^\\n]*\\n)*```\\n"),
                                   QRegularExpression::MultilineOption));
    // Literal includes must be gone by now, since this pattern matches them too and would leave
    // empty code blocks. The option lines starting with ":" go with the opening line.
    text.replace(QRegularExpression(QStringLiteral("^```\\{[a-z-]+\\}[^\\n]*\\n(:[^\\n]*\\n)*"),
                                    QRegularExpression::MultilineOption),
                 QStringLiteral("```\n"));
    // Pictures are the handbook's; the window has none of them.
    text.remove(QRegularExpression(QStringLiteral("^!\\[[^\\n]*\\n"), QRegularExpression::MultilineOption));
    return text;
}

CUserGuide::CUserGuide(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Nolva User Guide"));
    text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("guideText"));
    text->setOpenExternalLinks(true);
    QString guide = QStringLiteral("# Nolva user guide\n\n");
    for (const char* name : userPages) {
        QFile page(QStringLiteral(":/nolva/docs/") + QLatin1String(name));
        // A page that cannot be opened is skipped without a message; the added newline separates
        // one page from the next.
        if (page.open(QIODevice::ReadOnly))
            guide += plainMarkdown(QString::fromUtf8(page.readAll())) + QStringLiteral("\n");
    }
    text->setMarkdown(guide);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the box emits rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    resize(720, 640);
}
