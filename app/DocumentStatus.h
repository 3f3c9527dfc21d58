#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

#include <functional>

class CVornixDoc;
class QStatusBar;

// The status bar's pane of the active document: games played, agents, the
// size of the vowel system and the average success. It follows the document
// while it plays, a few times a second; the system size comes from the
// document's shown measurement, which stays within its share of the time.
class DocumentStatus : public QLabel {
    Q_OBJECT
public:
    DocumentStatus(QStatusBar* bar, std::function<CVornixDoc*()> activeDocument);

    // Reads the active document again.
    void refresh();

private:
    std::function<CVornixDoc*()> activeDocument;
    QTimer ticks;
};

// The pane's text; the system size is left out while it is unknown (-1).
QString documentStatusText(long long games, int agents, int systemSize, double averageSuccess);
