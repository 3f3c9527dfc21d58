/*
 * Owns the open documents and counts the windows on each, so that a document goes when its last
 * window does. New and opened documents pass through adopt, which stores them with no window, and
 * then createWindow, which raises the count. A closing window first asks canCloseWindow, which may
 * offer to save, and then reports to windowGone, which lowers the count and destroys the document
 * at zero. Two flags change that path: closingAll silences the question, and destroying makes
 * windowGone do nothing while everything is torn down.
 */
#include "app/DocumentManager.h"

#include <QMdiArea>

#include "app/DocWindow.h"
#include "app/FileDialogs.h"
#include "app/FilePaths.h"
#include "app/Modal.h"
#include "app/RecentFiles.h"
#include "document/Nolvadoc.h"

DocumentManager::DocumentManager(Simulation& sim, QMdiArea* area, QWidget* owner, RecentFiles& recent)
    : sim(sim), mdi(area), owner(owner), recent(recent)
{
}

// Reads the MDI area again even after an earlier destroyAll, so the area must still exist here.
DocumentManager::~DocumentManager()
{
    destroyAll();
}

void DocumentManager::destroyAll()
{
    // Deleting a window calls windowGone. Without this flag that would erase entries and emit
    // signals in the middle of the teardown. It is never cleared, so the manager is finished after
    // this call.
    destroying = true;
    for (QMdiSubWindow* w : mdi->subWindowList())
        delete w;
    // The documents are still alive here, so receivers of documentClosing can detach from them
    // before clear() destroys them.
    for (OpenDocument& entry : docs) {
        emit documentClosing(entry.doc.get());
        entry.doc->removeListener(entry.stateListener);
    }
    docs.clear();
}

std::vector<CVornixDoc*> DocumentManager::documents() const
{
    std::vector<CVornixDoc*> result;
    for (const OpenDocument& entry : docs)
        result.push_back(entry.doc.get());
    return result;
}

CDocWindow* DocumentManager::activeWindow() const
{
    // The current window, unlike the active one, is still reported while the main window lacks the
    // focus, for example behind a dialog.
    return qobject_cast<CDocWindow*>(mdi->currentSubWindow());
}

CVornixDoc* DocumentManager::activeDocument() const
{
    CDocWindow* w = activeWindow();
    return w ? w->document() : nullptr;
}

std::vector<CDocWindow*> DocumentManager::windowsOf(const CVornixDoc* doc) const
{
    std::vector<CDocWindow*> result;
    // A closed window can stay in the area until the event loop deletes it, but its document() is
    // null by then, so it no longer matches.
    for (QMdiSubWindow* sub : mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto* w = qobject_cast<CDocWindow*>(sub); w && w->document() == doc)
            result.push_back(w);
    return result;
}

bool DocumentManager::anyWindow() const
{
    for (const OpenDocument& entry : docs)
        if (entry.windows > 0)
            return true;
    return false;
}

// The pointer goes into the docs vector: adding or erasing a document makes it invalid, so it must
// not be kept across such a change.
DocumentManager::OpenDocument* DocumentManager::entryOf(const CVornixDoc* doc)
{
    for (OpenDocument& entry : docs)
        if (entry.doc.get() == doc)
            return &entry;
    return nullptr;
}

// The raw pointer stays good when the vector grows, because only the unique_ptr moves. The entry
// starts with zero windows, so the caller must follow with createWindow.
CVornixDoc* DocumentManager::adopt(std::unique_ptr<CVornixDoc> doc)
{
    CVornixDoc* raw = doc.get();
    // History opened at any time shows the run from its first game.
    raw->keepHistory();
    OpenDocument entry;
    entry.doc = std::move(doc);
    // A Save As changes the title of every window on the document.
    entry.stateListener = raw->addStateListener([this] { emit titleChanged(); });
    docs.push_back(std::move(entry));
    return raw;
}

CDocWindow* DocumentManager::createWindow(CVornixDoc* doc)
{
    OpenDocument* entry = entryOf(doc);
    if (!entry)
        return nullptr;
    auto* window = new CDocWindow(doc, this);
    // Counted before any signal goes out, so receivers already find the window in anyWindow, and
    // before a slot could change docs and invalidate entry.
    ++entry->windows;
    mdi->addSubWindow(window);
    emit windowAdded(window);
    window->show();
    mdi->setActiveSubWindow(window);
    emit windowsChanged();
    return window;
}

CVornixDoc* DocumentManager::newDocument()
{
    auto doc = std::make_unique<CVornixDoc>(sim);
    if (!doc->OnNewDocument(newDocumentAgents))
        return nullptr;
    CVornixDoc* raw = adopt(std::move(doc));
    createWindow(raw);
    emit documentsChanged();
    return raw;
}

CVornixDoc* DocumentManager::openDocumentFile(const QString& path)
{
    return openDocumentPath(toDocPath(path));
}

CVornixDoc* DocumentManager::openDocumentPath(const std::string& path)
{
    for (OpenDocument& entry : docs) {
        const std::string& open = entry.doc->GetPathName();
        // Untitled documents have an empty path and are skipped, so they never match a file.
        if (!open.empty() && sameFile(open, path)) {
            const std::vector<CDocWindow*> windows = windowsOf(entry.doc.get());
            if (!windows.empty())
                mdi->setActiveSubWindow(windows.front());
            return entry.doc.get();
        }
    }

    // A new document reads the file; when that fails it is thrown away and
    // every open document stays as it was.
    auto doc = std::make_unique<CVornixDoc>(sim);
    std::string error;
    if (!doc->OnOpenDocument(path, error)) {
        showMessage(owner, QMessageBox::Warning,
                    error.empty() ? tr("Failed to open document.") : fromDocPath(error));
        return nullptr;
    }
    CVornixDoc* raw = adopt(std::move(doc));
    recent.add(fromDocPath(path));
    createWindow(raw);
    emit documentsChanged();
    return raw;
}

bool DocumentManager::saveDocument(CVornixDoc* doc, bool askForName)
{
    if (!doc)
        return false;
    // The document's own path is kept as the bytes it came as, so a name
    // that is not valid UTF-8 is saved under that name, not a look-alike.
    std::string target = doc->GetPathName();
    QString path = fromDocPath(target);
    // A document is saved in the kind it came in (or was last saved as);
    // Save As chooses by the name: ".nolvack" is a checkpoint.
    bool checkpoint = doc->isCheckpoint();
    // A document without a path asks for a name even on a plain Save, offering its title as the
    // suggestion.
    if (askForName || path.isEmpty()) {
        const QString suggested = path.isEmpty() ? QString::fromStdString(doc->GetTitle()) : path;
        path = askFileName(owner, FileQuestion::SaveAs, suggested);
        if (path.isEmpty())
            return false;
        target = toDocPath(path);
        // The comparison is case-sensitive, so the extension in capitals does not select a
        // checkpoint.
        checkpoint = path.endsWith(QString::fromLatin1(checkpointExtension));
    }
    ReadOnlyFile readOnly;
    if (!agreeToReplace(owner, target, readOnly))
        return false;
    std::string error;
    const bool saved = checkpoint ? doc->OnSaveCheckpoint(target, error, readOnly)
                                  : doc->OnSaveDocument(target, error, readOnly);
    if (!saved) {
        showMessage(owner, QMessageBox::Warning,
                    error.empty() ? tr("Failed to save document.") : fromDocPath(error));
        return false;
    }
    recent.add(path);
    return true;
}

// True means the caller may go on, whether the document was unmodified, saved or given up with No.
// Yes on an untitled document asks for a name, and cancelling there also gives false.
bool DocumentManager::saveModified(CVornixDoc* doc)
{
    if (!doc || !doc->IsModified())
        return true;
    const QString name = QString::fromStdString(doc->GetTitle());
    switch (showMessage(owner, QMessageBox::Warning, tr("Save changes to %1?").arg(name),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return saveDocument(doc, false);
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

bool DocumentManager::saveAllModified()
{
    // documents() returns a copy, so the loop does not depend on docs staying unchanged. Documents
    // saved before a Cancel stay saved.
    for (CVornixDoc* doc : documents())
        if (!saveModified(doc))
            return false;
    return true;
}

void DocumentManager::closeDocument(CVornixDoc* doc)
{
    if (!doc || !saveModified(doc))
        return;
    // The question has been answered once for all windows. After No the document is still
    // modified, so without the flag its last window would ask again. The old value is put back in
    // case a wider closing is under way.
    const bool wasClosingAll = closingAll;
    closingAll = true;
    // Closing the last window destroys the document, so doc must not be used after this loop.
    for (CDocWindow* w : windowsOf(doc))
        w->close();
    closingAll = wasClosingAll;
}

// Unsaved changes are dropped, so call saveAllModified first where they matter.
void DocumentManager::closeAllWindows()
{
    closingAll = true;
    for (QMdiSubWindow* w : mdi->subWindowList())
        w->close();
    closingAll = false;
}

bool DocumentManager::canCloseWindow(CDocWindow* window)
{
    if (closingAll)
        return true;
    OpenDocument* entry = entryOf(window->document());
    // Only the last window on a document takes the document with it.
    if (!entry || entry->windows > 1)
        return true;
    // The count still includes the window that is closing. With two windows the first closes at 2
    // without a question, and the second arrives here at 1.
    return saveModified(entry->doc.get());
}

void DocumentManager::windowGone(CVornixDoc* doc)
{
    if (destroying)
        return;
    OpenDocument* entry = entryOf(doc);
    if (entry && --entry->windows <= 0) {
        // Sent while the document still exists and is still listed; the erase below destroys it
        // and leaves both doc and entry dangling.
        emit documentClosing(entry->doc.get());
        entry->doc->removeListener(entry->stateListener);
        docs.erase(docs.begin() + (entry - docs.data()));
        emit documentsChanged();
    }
    emit windowsChanged();
}
