#pragma once

#include <QMdiSubWindow>

class CChildFrame;
class DocumentManager;
class CVornixDoc;

// One document window in the main window's MDI area: the four views of a
// CChildFrame on one document. Closing the last window on a modified document
// asks to save first; the document manager decides, and destroys the document
// when its last window is gone.
class CDocWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    CDocWindow(CVornixDoc* doc, DocumentManager* manager);
    ~CDocWindow() override;

    CVornixDoc* document() const { return doc; }
    CChildFrame* childFrame() const { return child; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Takes the views away and tells the manager this window is gone.
    void detach();

    CVornixDoc* doc;
    DocumentManager* manager;
    CChildFrame* child;
};
