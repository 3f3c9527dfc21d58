/*
 * Converts between a plot's world values and logical units of 0.1 mm, draws its axes and markers,
 * and works out how a plot fills its pane. A surface needs its Placement before preparePlot runs,
 * because the font sizes, the mapping and the pen all derive from it. Markers come after
 * preparePlot, whose filled frame would cover them. The only state shared between calls is the
 * actual-size switch, which plotPlacement reads each time.
 */
#include "views/PlotFrame.h"

#include <QChar>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cmath>

#include "views/AgentLabel.h"
#include "views/PaintSurface.h"

namespace {

// Truncation toward zero, as the plot positions are computed.
int trunc32(double v)
{
    // The cast is defined only for values an int can hold, which is why placeOnPlot clamps first.
    return static_cast<int>(v);
}

// A file may hold vowels at huge or infinite positions. Such a point is drawn
// at most this far out, 100 m off any page, where an int still holds it.
constexpr double farthestLogical = 1000000.0;

// A logical coordinate for every finite value; false for NaN, which has no
// place at all.
bool placeOnPlot(double v, int& logical)
{
    // This test must come first: clamp passes a NaN through, and casting it to int is undefined.
    if (std::isnan(v))
        return false;
    logical = trunc32(std::clamp(v, -farthestLogical, farthestLogical));
    return true;
}

std::string cutLabel(const std::string& label)
{
    return label.substr(0, std::min<std::size_t>(label.size(), PlotFrame::maxLabelLength));
}

} // namespace

// Nothing is checked here: the two world values of an axis must differ, since the scales divide by
// their difference, and both steps must be positive for the tick loops to end.
PlotFrame::PlotFrame(int left, int top, int right, int bottom, double xAtLeft, double yAtBottom,
                     double xAtRight, double yAtTop, double xStep, double yStep,
                     const std::string& xLabel, const std::string& yLabel)
    : left(left), top(top), right(right), bottom(bottom), xAtLeft(xAtLeft), yAtBottom(yAtBottom),
      xAtRight(xAtRight), yAtTop(yAtTop), xStep(xStep), yStep(yStep), xLabel(cutLabel(xLabel)),
      yLabel(cutLabel(yLabel))
{
}

// With 15 at left 0 and 7 at right 450 this gives 450 / -8 = -56.25, so falling values move right.
double PlotFrame::scaleX() const
{
    return (right - left) / (xAtRight - xAtLeft);
}

double PlotFrame::scaleY() const
{
    return (top - bottom) / (yAtTop - yAtBottom);
}

// The sign is dropped: -2.5 rounds to -3 and gives "3", while 0.4 gives an empty label.
std::string PlotFrame::tickLabel(double value)
{
    const double rounded = std::round(value);  // halves away from zero
    if (rounded == 0.0)
        return {};
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(rounded));
    return digits;
}

// Ticks run from the smaller world value up, so on a reversed axis they go from right to left.
// Offsets from the left edge are not negative inside the frame, so adding 0.5 before truncating
// rounds to nearest: 393.75 becomes 394.
std::vector<PlotFrame::Tick> PlotFrame::horizontalTicks() const
{
    std::vector<Tick> ticks;
    const double scale = scaleX();
    const double last = std::max(xAtLeft, xAtRight);
    for (double v = std::min(xAtLeft, xAtRight); v <= last; v += xStep)
        ticks.push_back({left + trunc32((v - xAtLeft) * scale + 0.5), tickLabel(v)});
    return ticks;
}

std::vector<PlotFrame::Tick> PlotFrame::verticalTicks() const
{
    std::vector<Tick> ticks;
    const double scale = scaleY();
    const double last = std::max(yAtBottom, yAtTop);
    for (double v = std::min(yAtBottom, yAtTop); v <= last; v += yStep)
        ticks.push_back({bottom + trunc32((v - yAtBottom) * scale + 0.5), tickLabel(v)});
    return ticks;
}

void PlotFrame::drawAxes(PaintSurface& surface) const
{
    surface.rectangle(left, top, right + 1, bottom - 1);

    surface.line(left - 20, bottom, left, bottom);
    surface.line(left, bottom, left, bottom - 20);
    surface.line(left - 20, top, left, top);
    surface.line(right, bottom - 20, right, bottom);

    // A tick whose label is empty still gets its stroke, as textOut skips empty text.
    for (const Tick& tick : horizontalTicks()) {
        surface.line(tick.position, bottom, tick.position, bottom - 10);
        surface.textOut(tick.position, bottom - 20, QString::fromStdString(tick.label));
    }

    // Right alignment makes longer numbers grow away from the axis instead of into the frame.
    const TextAlign previous = surface.setTextAlign(TextAlign::RightTop);
    for (const Tick& tick : verticalTicks()) {
        surface.line(left, tick.position, left - 10, tick.position);
        surface.textOut(left - 20, tick.position, QString::fromStdString(tick.label));
    }
    surface.textOut(left - 60, bottom + (top - bottom) / 2, QString::fromStdString(yLabel));

    surface.setTextAlign(TextAlign::CentreTop);
    surface.textOut(left + (right - left) / 2, bottom - 60, QString::fromStdString(xLabel));
    surface.setTextAlign(previous);
}

// Use x and y only when this returns true: a NaN coordinate leaves its output untouched, though
// the other may be set.
bool PlotFrame::markerPoint(double worldX, double worldY, int& x, int& y) const
{
    const bool placedX = placeOnPlot((worldX - xAtLeft) * scaleX() + left + 0.5, x);
    const bool placedY = placeOnPlot((worldY - yAtBottom) * scaleY() + bottom + 0.5, y);
    return placedX && placedY;
}

void PlotFrame::drawMarker(PaintSurface& surface, double worldX, double worldY, char c) const
{
    if (c == 0)
        return;
    drawMarker(surface, worldX, worldY, agentLabelText(c));
}

void PlotFrame::drawMarker(PaintSurface& surface, double worldX, double worldY, const QString& text) const
{
    if (text.isEmpty())
        return;
    int x = 0;
    int y = 0;
    if (!markerPoint(worldX, worldY, x, y))
        return;
    // An opaque cell would blot out neighbouring markers where letters overlap.
    const BackgroundMode previous = surface.setBackgroundMode(BackgroundMode::Transparent);
    surface.textOut(x, y, text);
    surface.setBackgroundMode(previous);
}

// Takes logical units, not pixels, and tests each coordinate separately. The -1.0 is unambiguous
// only on an axis whose range excludes -1.
void PlotFrame::deviceToWorld(double x, double y, double& worldX, double& worldY) const
{
    if (x < left || x > right)
        worldX = -1.0;
    else
        worldX = xAtLeft + (x - left) * (xAtRight - xAtLeft) / (right - left);
    if (y < bottom || y > top)
        worldY = -1.0;
    else
        worldY = yAtBottom + (y - bottom) * (yAtTop - yAtBottom) / (top - bottom);
}

namespace {

bool actualSize = false;

} // namespace

// At 254 dpi a unit is one pixel and the box is 790 by 580. A pane of 1580 by 580 gives zooms 2
// and 1, so zoom 1, stretchX 2 and offset (100, 0).
Placement fitPlotToPane(double paneWidth, double paneHeight, double dpiX, double dpiY)
{
    const double boxWidth = (plotBoxRight - plotBoxLeft) * dpiX / PaintSurface::unitsPerInch;
    const double boxHeight = (plotBoxTop - plotBoxBottom) * dpiY / PaintSurface::unitsPerInch;
    Placement placement;
    // An empty pane gets true size, which avoids a zero zoom that later steps would divide by.
    if (paneWidth <= 0.0 || paneHeight <= 0.0 || boxWidth <= 0.0 || boxHeight <= 0.0)
        return placement;
    const double zoomX = paneWidth / boxWidth;
    const double zoomY = paneHeight / boxHeight;
    placement.zoom = std::min(zoomX, zoomY);
    placement.textZoom = std::min(placement.zoom, maxPlotTextZoom);
    // The longer side of the pane stretches its axis to use the space, up to
    // a limit where the plot would stop looking like itself.
    placement.stretchX = std::min(zoomX / placement.zoom, maxPlotStretch);
    // The axis that set the zoom gets exactly 1, so at most one axis stretches.
    placement.stretchY = std::min(zoomY / placement.zoom, maxPlotStretch);
    const double scaleX = placement.zoom * placement.stretchX;
    const double scaleY = placement.zoom * placement.stretchY;
    // The offset places the window origin; the box is centred.
    const double originInBoxX = (plotOriginX - plotBoxLeft) * dpiX / PaintSurface::unitsPerInch;
    const double originInBoxY = (plotBoxTop - plotOriginY) * dpiY / PaintSurface::unitsPerInch;
    // Space left over once the stretch reaches its limit is split evenly between both sides.
    placement.offset = QPointF((paneWidth - boxWidth * scaleX) / 2.0 + originInBoxX * scaleX,
                               (paneHeight - boxHeight * scaleY) / 2.0 + originInBoxY * scaleY);
    return placement;
}

// Only stores the setting; a view shows it at its next paint.
void setPlotsAtActualSize(bool on)
{
    actualSize = on;
}

bool plotsAtActualSize()
{
    return actualSize;
}

Placement plotPlacement(const QWidget& view)
{
    if (actualSize)
        return {};
    return fitPlotToPane(view.width(), view.height(), view.logicalDpiX(), view.logicalDpiY());
}

void preparePlot(PaintSurface& surface, const PlotFrame& frame)
{
    const QStringList arial{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    // textCell cancels the zoom: at zoom 4 and textZoom 2, 50 becomes 25 units, drawn at twice the
    // design size.
    const QFont axisFont = PaintSurface::makeFont(arial, surface.textCell(50));
    const QFont markerFont = PaintSurface::makeFont(arial, surface.textCell(30));
    surface.selectFont(axisFont);
    surface.setLometricMapping(plotOriginX, plotOriginY);
    surface.setPen(QColor(0, 0, 0), 3);
    surface.setBrush(QColor(255, 255, 255));
    frame.drawAxes(surface);
    // Left selected on return, so the caller's drawMarker calls use it.
    surface.selectFont(markerFont);
}
