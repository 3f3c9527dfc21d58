#pragma once

#include <QWidget>

#include "views/PlotFrame.h"

class CVornixDoc;
class PaintSurface;
class QPainter;

// Where the agents stand: each agent's name at (posX, posY) in the 10 x 10
// agent space, the same names the vowel plots and the transcript use; named
// by number, a population too large for its numbers to be read is drawn as
// dots, and the pointer shows the name of the agent under it.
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

    // The agent whose marker lies nearest a device point, within reach of
    // it; -1 for none.
    int agentUnder(QPointF devicePoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The name of the agent under the pointer.
    bool event(QEvent* event) override;

private:
    CVornixDoc* document;
    PlotFrame frame;
};
