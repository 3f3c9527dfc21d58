// CMainFrame's File New, Open, Save and Close: the document manager does
// the work.

#include "app/MainFrm.h"

#include "app/DocumentManager.h"
#include "app/FileDialogs.h"

// Passes the frame's file commands on to the document manager; only the question for a file name
// is asked here, and a cancelled one ends Open quietly.
CVornixDoc* CMainFrame::OnFileNew()
{
    return docs->newDocument();
}

void CMainFrame::OnFileOpen()
{
    const QString path = askFileName(this, FileQuestion::Open, QString());
    if (!path.isEmpty())
        openDocumentFile(path);
}

CVornixDoc* CMainFrame::openDocumentFile(const QString& path)
{
    return docs->openDocumentFile(path);
}

CVornixDoc* CMainFrame::openDocumentPath(const std::string& path)
{
    return docs->openDocumentPath(path);
}

bool CMainFrame::saveDocument(CVornixDoc* doc, bool askForName)
{
    return docs->saveDocument(doc, askForName);
}

bool CMainFrame::saveModified(CVornixDoc* doc)
{
    return docs->saveModified(doc);
}

void CMainFrame::OnFileClose()
{
    // Null when no document window is active; updateCommands() keeps the command disabled then.
    docs->closeDocument(activeDocument());
}
