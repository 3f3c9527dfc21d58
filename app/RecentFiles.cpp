/*
 * Keeps a newest-first list of paths and mirrors it in a fixed set of menu actions. The actions
 * are made once, in the constructor; updateEntries then changes only their text and visibility, so
 * menus that hold them need no rebuilding. add and remove refresh the actions and emit changed,
 * while read refreshes them without the signal.
 */
#include "app/RecentFiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

#include <algorithm>

#include "app/CommandTable.h"
#include "app/FilePaths.h"
#include "app/Resource.h"

namespace {

const char* const recentFileGroup = "Recent File List";

}  // namespace

RecentFiles::RecentFiles(QWidget* owner) : QObject(owner), owner(owner)
{
    placeholder = makeCommandAction(owner, ID_FILE_MRU_FILE1, tr("Recent File"),
                                    tr("Open this document"));
    placeholder->setEnabled(false);
    for (int i = 0; i < recentFileCount; ++i) {
        QAction* a = makeCommandAction(owner, ID_FILE_MRU_FILE1 + i, QString(),
                                       tr("Open this document"));
        // The index is captured, not a path, so the entry opens whatever stands at that place when
        // it is chosen.
        connect(a, &QAction::triggered, this, [this, i] {
            if (i < recent.size())
                emit openRequested(recent.at(i));
        });
        entries.push_back(a);
    }
    updateEntries();
}

std::vector<QAction*> RecentFiles::menuEntries() const
{
    std::vector<QAction*> all{placeholder};
    all.insert(all.end(), entries.begin(), entries.end());
    return all;
}

void RecentFiles::add(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Matches go before the new path is put in front: reopening the third of four files moves it
    // to the top and still leaves four.
    recent.erase(std::remove_if(recent.begin(), recent.end(),
                                [&](const QString& p) { return sameFile(p, absolute); }),
                 recent.end());
    recent.prepend(absolute);
    while (recent.size() > recentFileCount)
        recent.removeLast();
    updateEntries();
    emit changed();
}

void RecentFiles::remove(const QString& path)
{
    recent.removeAll(path);
    updateEntries();
    emit changed();
}

void RecentFiles::read(QSettings& settings)
{
    settings.beginGroup(QString::fromUtf8(recentFileGroup));
    for (int i = 1; i <= recentFileCount; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        // Gaps close up: with only File1 and File3 stored, the list gets two entries.
        if (!path.isEmpty())
            recent.append(path);
    }
    settings.endGroup();
    updateEntries();
}

void RecentFiles::write(QSettings& settings) const
{
    settings.beginGroup(QString::fromUtf8(recentFileGroup));
    for (int i = 1; i <= recentFileCount; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        // Keys past the end are removed, so a shortened list leaves no old paths behind.
        if (i <= recent.size())
            settings.setValue(key, recent.at(i - 1));
        else
            settings.remove(key);
    }
    settings.endGroup();
}

void RecentFiles::updateEntries()
{
    placeholder->setVisible(recent.isEmpty());
    for (int i = 0; i < recentFileCount; ++i) {
        QAction* a = entries[std::size_t(i)];
        if (i < recent.size()) {
            QString shown = QDir::toNativeSeparators(recent.at(i));
            // Eliding comes before the ampersands are doubled, so the cut cannot split a pair and
            // the width is measured on the text as displayed.
            shown = owner->fontMetrics().elidedText(shown, Qt::ElideMiddle, 400);
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
            a->setVisible(true);
        } else {
            a->setVisible(false);
        }
    }
}
