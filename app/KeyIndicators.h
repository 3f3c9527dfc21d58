#pragma once

#include <QObject>

class QLabel;
class QStatusBar;

// The CAP, NUM and SCRL panes at the right of the status bar. A pane shows its
// text while its lock is on and stays blank otherwise. The lock states are
// read from the X server when the program runs on one; elsewhere the panes
// stay blank.
class KeyIndicators : public QObject {
    Q_OBJECT
public:
    explicit KeyIndicators(QStatusBar* bar);

    QLabel* capsPane() const { return caps; }
    QLabel* numPane() const { return num; }
    QLabel* scrollPane() const { return scroll; }

    // Reads the lock states again.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* caps;
    QLabel* num;
    QLabel* scroll;
};
