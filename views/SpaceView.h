#pragma once

#include <QWidget>

#include "views/PlotFrame.h"

class CVornixDoc;
class PaintSurface;
class QPainter;

// Where the agents stand: each agent's letter at (posX, posY) in the 10 x 10
// agent space, the same letters the vowel plots and the transcript use.
class CSpaceView : public QWidget {
    Q_OBJECT
public:
    explicit CSpaceView(CVornixDoc* doc, QWidget* parent = nullptr);
    ~CSpaceView() override;

    CVornixDoc* GetDocument() const { return document; }
    const PlotFrame& plotFrame() const { return frame; }

    void OnDraw(QPainter& painter);
    void OnDraw(PaintSurface& surface);

    QSize sizeHint() const override { return QSize(300, 220); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CVornixDoc* document;
    PlotFrame frame;
};
