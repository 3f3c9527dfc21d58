#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

// Help > User Guide: the sections of the README that tell a user how to use
// the program (from "Using it" up to the developers' sections), built into
// the program, so it needs no network and no installed documentation.
class CUserGuide : public QDialog {
    Q_OBJECT
public:
    explicit CUserGuide(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return text; }

    // The user's sections of a README in Markdown: from the first of them to
    // the first section meant for developers.
    static QString userSections(const QString& readme);

private:
    QTextBrowser* text;
};
