/*
 * Draws the plot frame and then one letter per agent at its position, with the game mark drawn
 * last. On screen, paintEvent fits the plot to the widget, while OnDraw with a bare painter keeps
 * the default true size. Without a document only the axes appear.
 */
#include "views/SpaceView.h"

#include <QPainter>

#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "views/GameMark.h"
#include "views/PaintSurface.h"

CSpaceView::CSpaceView(CVornixDoc* doc, QWidget* parent)
    : QWidget(parent), document(doc),
      frame(150, 450, 600, 50, 0.0, 0.0, agentSpaceSize, agentSpaceSize, 2.0, 2.0, "X-Pos", "Y-Pos")
{
    setFocusPolicy(Qt::ClickFocus);
    // Qt then skips erasing the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

CSpaceView::~CSpaceView() = default;

void CSpaceView::OnDraw(QPainter& painter)
{
    PaintSurface surface(painter);
    OnDraw(surface);
}

void CSpaceView::OnDraw(PaintSurface& surface)
{
    preparePlot(surface, frame);
    if (!document)
        return;
    const Population& population = document->population();
    for (int i = 0; i < population.getCount(); ++i) {
        const Agent& agent = population.at(i);
        frame.drawMarker(surface, agent.posX, agent.posY, agentLetter(i));
    }
    drawGameMarkAgents(surface, frame, document);
}

void CSpaceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintSurface surface(painter);
    surface.setPlacement(plotPlacement(*this));
    OnDraw(surface);
}
