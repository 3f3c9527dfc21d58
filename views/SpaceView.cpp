/*
 * Draws the agents at their positions in the agent space and finds the one under the pointer. Both
 * painting routes end in OnDraw(PaintSurface&), which lays out the frame, then the markers, then
 * the marks of the game. On the screen paintEvent first sets the placement from plotPlacement, and
 * agentUnder calculates with that same placement. The two must agree on where a marker's middle
 * lies, or the tooltips no longer match the picture.
 */
#include "views/SpaceView.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "views/AgentLabel.h"
#include "views/GameMark.h"
#include "views/PaintSurface.h"

namespace {

// Named by number, more agents than this are drawn as dots.
constexpr int mostNumbersDrawn = 60;

}  // namespace

CSpaceView::CSpaceView(CVornixDoc* doc, QWidget* parent)
    : QWidget(parent), document(doc),
      frame(150, 450, 600, 50, 0.0, 0.0, agentSpaceSize, agentSpaceSize, 2.0, 2.0, "X-Pos", "Y-Pos")
{
    setFocusPolicy(Qt::ClickFocus);
    // With this attribute Qt does not clear the background, so paintEvent has to fill the whole
    // rectangle itself.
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
    // Exactly 60 agents still get their numbers and 61 become dots; with any other naming the
    // names are drawn at every population size.
    const bool dots = agentNames() == AgentNames::Number && population.getCount() > mostNumbersDrawn;
    const Placement& place = surface.placement();
    const double cell = surface.textCell(30);
    for (int i = 0; i < population.getCount(); ++i) {
        const Agent& agent = population.at(i);
        if (!dots) {
            frame.drawMarker(surface, agent.posX, agent.posY, agentName(i));
            continue;
        }
        int x = 0;
        int y = 0;
        if (!frame.markerPoint(agent.posX, agent.posY, x, y))
            continue;
        // Where the middle of a letter would be, so that the game's rings
        // and the pointer find it.
        QPainter& p = surface.painter();
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        // Dividing by the stretch ties the dot to the text size: with stretchX 2 the logical x
        // radius halves, from 0.15 to 0.075 of a cell.
        p.drawEllipse(QPointF(x + cell * 0.3 / place.stretchX, y - cell * 0.5 / place.stretchY),
                      cell * 0.15 / place.stretchX, cell * 0.15 / place.stretchY);
        p.restore();
    }
    drawGameMarkAgents(surface, frame, document);
}

int CSpaceView::agentUnder(QPointF devicePoint) const
{
    if (!document)
        return -1;
    const Placement placement = plotPlacement(*this);
    const double cellX = 30.0 * logicalDpiX() / PaintSurface::unitsPerInch * placement.textZoom;
    const double cellY = 30.0 * logicalDpiY() / PaintSurface::unitsPerInch * placement.textZoom;
    // For a cell of 10 by 10 pixels the reach is 10 * 0.6 + 2 = 8 pixels; the constant 2 leaves
    // something to aim at when the text is tiny.
    const double reach = std::max(cellX, cellY) * 0.6 + 2.0;
    int nearest = -1;
    double best = 0.0;
    const Population& population = document->population();
    for (int i = 0; i < population.getCount(); ++i) {
        int x = 0;
        int y = 0;
        if (!frame.markerPoint(population.at(i).posX, population.at(i).posY, x, y))
            continue;
        const QPointF corner = PaintSurface::logicalToDevice(QPointF(x, y), logicalDpiX(), logicalDpiY(),
                                                             plotOriginX, plotOriginY, placement);
        const double dx = devicePoint.x() - (corner.x() + cellX * 0.3);
        // Device y grows downwards, so half a cell is added here where OnDraw, in logical units,
        // subtracts it.
        const double dy = devicePoint.y() - (corner.y() + cellY * 0.5);
        const double d = dx * dx + dy * dy;
        // Comparing squares avoids a root, and the strict comparison gives a tie to the lower
        // index.
        if (d <= reach * reach && (nearest < 0 || d < best)) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

bool CSpaceView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int agent = agentUnder(help->pos());
        if (agent < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tr("Agent %1").arg(agentFullName(agent)), this);
        }
        return true;
    }
    return QWidget::event(event);
}

void CSpaceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintSurface surface(painter);
    surface.setPlacement(plotPlacement(*this));
    OnDraw(surface);
}
