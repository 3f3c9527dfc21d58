#include "app/DocWindow.h"

#include <QCloseEvent>

#include "app/Icons.h"
#include "app/DocumentManager.h"
#include "views/ChildFrm.h"

CDocWindow::CDocWindow(CVornixDoc* doc, DocumentManager* manager)
    : QMdiSubWindow(nullptr), doc(doc), manager(manager), child(new CChildFrame(doc))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(applicationIcon());
    setWidget(child);
}

CDocWindow::~CDocWindow()
{
    detach();
}

void CDocWindow::detach()
{
    if (!doc)
        return;
    // The views go first: they listen to the document, which may go right
    // after this window.
    setWidget(nullptr);
    delete child;
    child = nullptr;
    // From here on this window no longer counts as one on its document.
    CVornixDoc* gone = doc;
    doc = nullptr;
    if (manager)
        manager->windowGone(gone);
}

void CDocWindow::closeEvent(QCloseEvent* event)
{
    if (!doc || (manager && !manager->canCloseWindow(this))) {
        event->setAccepted(!doc);
        return;
    }
    QMdiSubWindow::closeEvent(event);
    // The window itself goes at the next turn of the event loop; the document
    // may go now, so nothing counts this window any more.
    if (event->isAccepted())
        detach();
}
