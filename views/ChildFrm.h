#pragma once

#include <QElapsedTimer>
#include <QWidget>

class CVornixDoc;
class CSpaceView;
class CTextView;
class CVornixView;
class QSplitter;

// The document window: four panes behind resizable splitter bars, made in
// this order: agent space (top left), vowels of the second half of the
// population (top right), vowels of the first half (bottom right) and the
// transcript (bottom left). The views repaint whenever the document asks its
// views to redraw, at most once per frame of the screen.
//
// The frame is a plain widget; the main window puts it into its MDI area.
// Its initial size is 600 x 490.
class CChildFrame : public QWidget {
    Q_OBJECT
public:
    explicit CChildFrame(CVornixDoc* doc, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CVornixDoc* GetDocument() const { return document; }

    CSpaceView* spaceView() const { return space; }
    CVornixView* topVowelView() const { return vowelsTop; }
    CVornixView* bottomVowelView() const { return vowelsBottom; }
    CTextView* textView() const { return text; }
    // The pane at (row, column) of the 2 x 2 grid.
    QWidget* pane(int row, int column) const;

    // The view that last took the focus; the agent-space view at first.
    QWidget* activeView() const { return active; }
    // The active view when it is a vowel-space view (only those print), else
    // null.
    CVornixView* activeVowelView() const;

    QSize sizeHint() const override { return QSize(600, 490); }

signals:
    void activeViewChanged(QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setActiveView(QWidget* view);
    void updateViews();
    void repaintViews();

    CVornixDoc* document;
    QSplitter* rows = nullptr;
    QSplitter* topRow = nullptr;
    QSplitter* bottomRow = nullptr;
    CSpaceView* space = nullptr;
    CVornixView* vowelsTop = nullptr;
    CVornixView* vowelsBottom = nullptr;
    CTextView* text = nullptr;
    QWidget* active = nullptr;
    int viewListener = 0;
    QElapsedTimer sinceRepaint;
    bool repaintPending = false;
    qint64 paintNs = 0;
    qint64 lastPaintNs = 0;
    // A repaint waits for the next measurement the category labels need.
    bool measurePending = false;
};
