#pragma once

#include <QWidget>

#include <functional>

#include "views/PlotFrame.h"

class CVornixDoc;
class PaintSurface;
class QPainter;
class QPrinter;
struct Agent;
template <typename T> class Array;

// Program-wide count of vowel-space views made so far; each view takes the
// current value as its instance number. Never reset or decremented.
extern int viewCreationCounter;

// The phoneme nearest to a point of the vowel plane.
struct PhonemePick {
    int agent = -1;  // -1: none within reach
    int phoneme = -1;
};

// Searches the whole population for the phoneme nearest to (F2', F1) in Bark.
// Only a strictly nearer phoneme replaces the one found, so ties go to the
// lower agent and then the lower phoneme index; nothing at 10 Bark or more is
// ever picked.
PhonemePick pickNearestPhoneme(const Array<Agent>& population, double f2Prime, double f1);

// What a click on a vowel opens: the windowed program installs its phoneme
// information dialog here, so the views need not know the dialog. The owner
// is the view that was clicked. Without an inspector a click picks and opens
// nothing.
using PhonemeInspector =
    std::function<void(QWidget* owner, const CVornixDoc& doc, PhonemePick pick)>;
void setPhonemeInspector(PhonemeInspector inspector);

// How the vowel plots label each vowel (View > Label Vowels By): by its
// agent's letter (readable up to a few dozen agents), by the symbol of the
// category the vowel system puts it in, or as a dot in its category's colour
// (for large populations). Program-wide, like View > Actual Size.
enum class VowelLabels { AgentLetter = 0, CategorySymbol = 1, CategoryDots = 2 };
void setVowelLabels(VowelLabels labels);
VowelLabels vowelLabels();

// Draws an agent's phonemes as its letter at (F2', F1) in the colours of their
// new and used flags, and clears both flags.
void drawPhonemes(Agent& agent, PaintSurface& surface, const PlotFrame& frame, const QString& label);

// The vowels of one half of the population in the F2'/F1 plane (Bark): the
// first half when the view's instance number is odd, the second when it is
// even. A click opens the phoneme information dialog for the nearest vowel of
// the whole population. Printable in true size.
class CVornixView : public QWidget {
    Q_OBJECT
public:
    explicit CVornixView(CVornixDoc* doc, QWidget* parent = nullptr);
    ~CVornixView() override;

    CVornixDoc* GetDocument() const { return document; }
    int instanceNumber = 0;
    const PlotFrame& plotFrame() const { return frame; }

    // Draws the plot; for the screen, paper and the preview alike. Drawing
    // clears the flags of every phoneme drawn.
    void OnDraw(QPainter& painter);
    void OnDraw(PaintSurface& surface);

    // A press of the left button at a point in device pixels of the view.
    void OnLButtonDown(QPointF devicePoint);
    // The logical point (0.1 mm, y upward) of a device point of this view, as
    // the plot is placed in it on the screen.
    QPointF deviceToLogical(QPointF devicePoint) const;
    QPointF logicalToDevice(QPointF logicalPoint) const;

    // The range of agents this view shows: [first, end).
    void coveredAgents(int& first, int& end) const;

    // The vowel of this view whose letter lies under a device point (the
    // nearest one where letters overlap); agent -1 for none.
    PhonemePick vowelUnder(QPointF devicePoint) const;
    // What the tooltip says of a vowel: agent, symbol, F1 and F2' in Bark and
    // its success.
    QString vowelToolTip(const PhonemePick& pick) const;

    QSize sizeHint() const override { return QSize(300, 220); }
    // The pane's caption: which half of the population it shows, and which
    // agents that is ("First half: agents a to j (10)").
    QString caption() const;

public slots:
    // File Print: the print dialog, then one page in true size. The printer
    // is the one Print Setup configured, or a new one.
    void print(QPrinter* printer = nullptr);
    // File Print Preview.
    void printPreview(QPrinter* printer = nullptr);
    // One page of this view on an already set-up printer (PDF in the tests).
    void printTo(QPrinter* printer);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CVornixDoc* document;
    PlotFrame frame;
};
