#include "app/DocWindow.h"

#include <QCloseEvent>

#include "app/Icons.h"
#include "app/MainFrm.h"
#include "views/ChildFrm.h"

CDocWindow::CDocWindow(CVornixDoc* doc, CMainFrame* frame)
    : QMdiSubWindow(nullptr), doc(doc), frame(frame), child(new CChildFrame(doc))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(applicationIcon());
    setWidget(child);
}

CDocWindow::~CDocWindow()
{
    // The views go first: they listen to the document, which may go right
    // after this window.
    setWidget(nullptr);
    delete child;
    child = nullptr;
    // From here on this window no longer counts as one on its document.
    CVornixDoc* gone = doc;
    doc = nullptr;
    if (frame)
        frame->windowGone(gone);
}

void CDocWindow::closeEvent(QCloseEvent* event)
{
    if (frame && !frame->canCloseWindow(this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
