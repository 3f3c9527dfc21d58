#include "views/GameMark.h"

#include <QPainter>

#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "model/Synthesiser.h"
#include "views/PaintSurface.h"
#include "views/PlotFrame.h"

namespace {

GameMark current;

// The speaker in orange, the hearer in blue: apart for most colour vision.
const QColor markColours[2] = {QColor(230, 120, 0), QColor(0, 90, 220)};

// A ring around the letter a marker draws at a world point: the letter hangs
// right and down from the point, about half as wide as its 30-unit cell.
void ring(PaintSurface& surface, const PlotFrame& frame, double worldX, double worldY, const QColor& colour)
{
    int x = 0;
    int y = 0;
    if (!frame.markerPoint(worldX, worldY, x, y))
        return;
    const double cell = surface.textCell(30);
    QPainter& p = surface.painter();
    const QPen previousPen = p.pen();
    const QBrush previousBrush = p.brush();
    p.setPen(QPen(colour, std::max(3.0, cell / 8.0)));
    p.setBrush(Qt::NoBrush);
    // Round on the screen, even where the plot's axes are stretched.
    const Placement& place = surface.placement();
    p.drawEllipse(QPointF(x + cell * 0.3 / place.stretchX, y - cell * 0.5 / place.stretchY),
                  cell * 0.75 / place.stretchX, cell * 0.75 / place.stretchY);
    p.setPen(previousPen);
    p.setBrush(previousBrush);
}

}  // namespace

GameMark takeGameMark(const CVornixDoc& doc)
{
    GameMark mark;
    const int indices[2] = {doc.speakerIndex, doc.hearerIndex};
    const int count = doc.population().getCount();
    for (int k = 0; k < 2; ++k) {
        const int i = indices[k];
        if (i < 0 || i >= count)
            return {};
        const Agent& agent = doc.population().at(i);
        mark.agent[k] = i;
        mark.posX[k] = agent.posX;
        mark.posY[k] = agent.posY;
        const int v = agent.currentPhoneme;
        if (v >= 0 && v < agent.formants.getCount()) {
            const FormantVector& f = agent.formants.at(v);
            mark.hasVowel[k] = true;
            mark.f2Prime[k] = barkF2Prime(f);
            mark.f1[k] = barkF1(f);
        }
    }
    mark.document = &doc;
    return mark;
}

void setGameMark(const GameMark& mark)
{
    current = mark;
}

void clearGameMark()
{
    current = {};
}

const GameMark& gameMark()
{
    return current;
}

void drawGameMarkVowels(PaintSurface& surface, const PlotFrame& frame, const CVornixDoc* doc, int first,
                        int end)
{
    if (!doc || current.document != doc)
        return;
    for (int k = 0; k < 2; ++k)
        if (current.hasVowel[k] && current.agent[k] >= first && current.agent[k] < end)
            ring(surface, frame, current.f2Prime[k], current.f1[k], markColours[k]);
}

void drawGameMarkAgents(PaintSurface& surface, const PlotFrame& frame, const CVornixDoc* doc)
{
    if (!doc || current.document != doc)
        return;
    for (int k = 0; k < 2; ++k)
        ring(surface, frame, current.posX[k], current.posY[k], markColours[k]);
}
