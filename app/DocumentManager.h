#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class CDocWindow;
class CVornixDoc;
class QMdiArea;
class QWidget;
class RecentFiles;
class Simulation;

// The open documents, oldest first, and their windows in the MDI area: File
// New and Open make a document with its first window, a document lives as
// long as it has a window, and the last window of a modified document asks
// to save it first. Opening and saving keep the recent-file list.
class DocumentManager : public QObject {
    Q_OBJECT
public:
    // Questions and messages are owned by the given window. Every document
    // plays in sim, which must outlive the manager.
    DocumentManager(Simulation& sim, QMdiArea* area, QWidget* owner, RecentFiles& recent);
    ~DocumentManager() override;

    std::vector<CVornixDoc*> documents() const;
    CDocWindow* activeWindow() const;
    CVornixDoc* activeDocument() const;
    std::vector<CDocWindow*> windowsOf(const CVornixDoc* doc) const;
    bool anyWindow() const;

    // A new document in a new window, of newDocumentAgents founders (as
    // Parameters > Simulation last set it); null if it could not be made.
    CVornixDoc* newDocument();
    int newDocumentAgents = 20;  // a new document's, as the runner makes it
    // Opens a file as a new document in a new window; a file already open is
    // only brought to the front. On failure the message has been shown,
    // nothing else changed, and the result is null.
    CVornixDoc* openDocumentFile(const QString& path);
    // The same for a path as the file system's bytes, which Qt cannot carry
    // when they are not valid UTF-8.
    CVornixDoc* openDocumentPath(const std::string& path);
    // One more window on an open document.
    CDocWindow* createWindow(CVornixDoc* doc);

    // Save and Save As. False when it was not saved (the user cancelled or
    // the message has been shown); the old file is then intact.
    bool saveDocument(CVornixDoc* doc, bool askForName);
    // Asks "Save changes to ...?" for a modified document. False means the
    // closing must stop (Cancel, or the save did not happen).
    bool saveModified(CVornixDoc* doc);
    // Asks for every modified document in turn; false at the first Cancel.
    bool saveAllModified();
    // Closes every window of a document, asking to save it first.
    void closeDocument(CVornixDoc* doc);
    // Closes every window without asking again.
    void closeAllWindows();
    // The program ends: destroys every window, then every document (the
    // views listen to their document), without asking and without telling.
    void destroyAll();

    // Called by the document windows.
    bool canCloseWindow(CDocWindow* window);
    void windowGone(CVornixDoc* doc);

signals:
    // A document came or went.
    void documentsChanged();
    // A document is about to go: whatever shows it must let go of it now.
    void documentClosing(CVornixDoc* doc);
    // A window came or went.
    void windowsChanged();
    // A new window, before it is shown.
    void windowAdded(CDocWindow* window);
    // A document's title changed (Save As).
    void titleChanged();

private:
    struct OpenDocument {
        std::unique_ptr<CVornixDoc> doc;
        int windows = 0;
        int stateListener = 0;
    };

    CVornixDoc* adopt(std::unique_ptr<CVornixDoc> doc);

    Simulation& sim;
    OpenDocument* entryOf(const CVornixDoc* doc);

    QMdiArea* mdi;
    QWidget* owner;
    RecentFiles& recent;
    std::vector<OpenDocument> docs;
    // Set while every window is being closed, so no one asks twice.
    bool closingAll = false;
    bool destroying = false;
};
