#pragma once

#include <QObject>
#include <QString>
#include <vector>

class QAction;
class QMdiArea;
class QMenu;

// The Window menu's numbered list of the open document windows, "&1
// Untitled", "&2 popu.nol" and so on in the order they were opened, with a
// check on the active one; choosing an entry activates its window. The list
// follows the windows as they come, go, change title and take turns.
class WindowList : public QObject {
    Q_OBJECT
public:
    WindowList(QMdiArea* area, QObject* parent);

    // A menu that ends in the list (see windowListBlock).
    void attach(QMenu* menu);

    // The text of entry n (from 1): numbered 1 to 9 with a mnemonic, later
    // ones plainly.
    static QString entryText(int n, const QString& title);

public slots:
    void rebuild();

private:
    QMdiArea* mdi;
    std::vector<QMenu*> menus;
    std::vector<QAction*> separators;
    std::vector<QAction*> entries;
};
