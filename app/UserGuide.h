#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

// Help > User Guide opens the handbook in the browser, from the files on this
// machine: the installed one (share/doc/nolva/html beside the program) or the
// build tree's (docs/html). A program without either shows this window: the
// handbook's pages for users in their Markdown, built into the program, so it
// needs no network and no installed documentation.
class CUserGuide : public QDialog {
    Q_OBJECT
public:
    explicit CUserGuide(QWidget* parent = nullptr);

    // The handbook's start page for a program in programDir, or empty.
    // NOLVA_HANDBOOK_DIR, when set, is the only folder looked in.
    static QString handbookIndex(const QString& programDir);

    QTextBrowser* browser() const { return text; }

    // A page of the handbook as plain Markdown: without the labels, comments
    // and roles that only the handbook's builder reads.
    static QString plainMarkdown(const QString& page);

private:
    QTextBrowser* text;
};
