#pragma once

#include <QWidget>

class CVornixDoc;
class PaintSurface;
class QPainter;

// The transcript of the document's last game: the number of agents, who spoke
// and who imitated with how many phonemes, the two vowels as IPA symbols,
// notes on added phonemes, the result and the running average success. Empty
// until the first game. Each line is laid out by the widths of its texts, so
// nothing runs into its neighbour in any font, and on the screen the whole
// transcript is scaled to its pane as the plots are.
class CTextView : public QWidget {
    Q_OBJECT
public:
    explicit CTextView(CVornixDoc* doc, QWidget* parent = nullptr);
    ~CTextView() override;

    CVornixDoc* GetDocument() const { return document; }

    // Drawing takes the speaker's and the hearer's added-phoneme notices, so
    // a note is shown by the first drawing after its game only.
    void OnDraw(QPainter& painter);
    void OnDraw(PaintSurface& surface);
    // The same scaled to fit a pane of the given size in device pixels, the
    // text growing no further than maxPlotTextZoom, so no line is cut off.
    void OnDraw(PaintSurface& surface, QSizeF pane);

    // The font faces asked for, best first.
    static QStringList textFaces();
    static QStringList phoneticFaces();

    QSize sizeHint() const override { return QSize(300, 220); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CVornixDoc* document;
};
