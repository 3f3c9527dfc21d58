#pragma once

#include <QObject>
#include <QStringList>

#include <vector>

class QAction;
class QSettings;
class QWidget;

// The recent-file list of the File menus: up to four files, newest first,
// kept in the settings store, and the menu entries that show them (a
// disabled "Recent File" while the list is empty).
class RecentFiles : public QObject {
    Q_OBJECT
public:
    // The entries are the owner's actions and elide with its font.
    explicit RecentFiles(QWidget* owner);

    QStringList files() const { return recent; }
    // The placeholder, then one entry per possible file.
    std::vector<QAction*> menuEntries() const;

    // A file opened or saved goes to the top, once.
    void add(const QString& path);
    void remove(const QString& path);

    void read(QSettings& settings);
    void write(QSettings& settings) const;

signals:
    // The list changed and wants to be written.
    void changed();
    // An entry was chosen.
    void openRequested(const QString& path);

private:
    void updateEntries();

    QWidget* owner;
    QStringList recent;
    QAction* placeholder;
    std::vector<QAction*> entries;
};
