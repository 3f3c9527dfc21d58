/*
 * Keeps a numbered list of the open MDI windows in each attached menu, below a separator. All the
 * menus share the same actions, which rebuild discards and makes anew on attach, on a change of
 * active window and after an entry is chosen.
 */
#include "app/WindowList.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {

constexpr int numberedEntries = 9;

}  // namespace

WindowList::WindowList(QMdiArea* area, QObject* parent) : QObject(parent), mdi(area)
{
    connect(mdi, &QMdiArea::subWindowActivated, this, &WindowList::rebuild);
}

void WindowList::attach(QMenu* menu)
{
    menus.push_back(menu);
    separators.push_back(menu->addSeparator());
    rebuild();
}

QString WindowList::entryText(int n, const QString& title)
{
    // Only one-digit numbers get a shortcut key: 9 gives "&9 title", 10 gives "10 title".
    if (n <= numberedEntries)
        return QStringLiteral("&%1 %2").arg(n).arg(title);
    return QStringLiteral("%1 %2").arg(n).arg(title);
}

void WindowList::rebuild()
{
    for (QAction* a : entries) {
        for (QMenu* m : menus)
            m->removeAction(a);
        // Deletion waits for the event loop, because rebuild may be running inside this very
        // action's triggered signal.
        a->deleteLater();
    }
    entries.clear();
    const QList<QMdiSubWindow*> windows = mdi->subWindowList(QMdiArea::CreationOrder);
    QMdiSubWindow* active = mdi->activeSubWindow();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        if (!w->widget())
            continue;  // closing: its views are gone already
        auto* entry = new QAction(entryText(++n, w->windowTitle()), this);
        entry->setCheckable(true);
        entry->setChecked(w == active);
        entry->setStatusTip(tr("Activate this window"));
        connect(entry, &QAction::triggered, this, [this, w] {
            // The window may have gone since the entry was made, so its pointer is only compared
            // until the list confirms it.
            if (mdi->subWindowList().contains(w)) {
                mdi->setActiveSubWindow(w);
                w->widget()->setFocus();
            }
            // Choosing a checkable entry flips its mark, even for the window already active;
            // rebuilding sets the marks right.
            rebuild();
        });
        entries.push_back(entry);
    }
    for (QAction* s : separators)
        s->setVisible(!entries.empty());
    for (QMenu* m : menus)
        for (QAction* a : entries)
            m->addAction(a);
}
