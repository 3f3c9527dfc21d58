#include "views/PaintSurface.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

// Fonts are asked for by the height of their whole cell (ascent plus
// descent), as the drawings were designed; Qt sizes fonts by the em. The
// ratio is measured once per face list at a large size, unhinted, so the same
// font comes out on every device.
double cellToEmRatio(const QStringList& families)
{
    static QHash<QString, double> cache;
    const QString key = families.join(QLatin1Char('|'));
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found.value();
    QFont probe;
    probe.setFamilies(families);
    probe.setHintingPreference(QFont::PreferNoHinting);
    constexpr int probeSize = 1000;
    probe.setPixelSize(probeSize);
    const QFontMetricsF metrics(probe);
    double ratio = 1.0;
    if (metrics.height() > 0.0)
        ratio = probeSize / metrics.height();
    cache.insert(key, ratio);
    return ratio;
}

} // namespace

PaintSurface::PaintSurface(QPainter& painter) : p(painter)
{
    p.save();
    baseTransform = p.worldTransform();
}

PaintSurface::~PaintSurface()
{
    p.restore();
}

QTransform PaintSurface::lometricTransform(double dpiX, double dpiY, int originX, int originY,
                                           const Placement& placement)
{
    const double sx = dpiX / unitsPerInch * placement.zoom * placement.stretchX;
    const double sy = dpiY / unitsPerInch * placement.zoom * placement.stretchY;
    // device x = offset x + (x - originX) * sx, device y = offset y + (originY - y) * sy
    return QTransform(sx, 0.0, 0.0, -sy, placement.offset.x() - originX * sx,
                      placement.offset.y() + originY * sy);
}

QPointF PaintSurface::deviceToLogical(QPointF device, double dpiX, double dpiY, int originX,
                                      int originY, const Placement& placement)
{
    return QPointF(
        originX + (device.x() - placement.offset.x()) * unitsPerInch / (dpiX * placement.zoom * placement.stretchX),
        originY - (device.y() - placement.offset.y()) * unitsPerInch / (dpiY * placement.zoom * placement.stretchY));
}

QPointF PaintSurface::logicalToDevice(QPointF logical, double dpiX, double dpiY, int originX,
                                      int originY, const Placement& placement)
{
    return lometricTransform(dpiX, dpiY, originX, originY, placement).map(logical);
}

void PaintSurface::setLometricMapping(int originX, int originY)
{
    const QPaintDevice* device = p.device();
    const double dpiX = device ? device->logicalDpiX() : 96.0;
    const double dpiY = device ? device->logicalDpiY() : 96.0;
    p.setWorldTransform(lometricTransform(dpiX, dpiY, originX, originY, place) * baseTransform);
}

int PaintSurface::textCell(int cellHeight) const
{
    if (place.zoom <= 0.0)
        return cellHeight;
    return std::max(1, static_cast<int>(std::lround(cellHeight * place.textZoom / place.zoom)));
}

QFont PaintSurface::makeFont(const QStringList& families, int cellHeight)
{
    QFont font;
    font.setFamilies(families);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Text is placed glyph by glyph at the font's advances, without pair
    // kerning, so that texts drawn over a template line up with it.
    font.setKerning(false);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(cellHeight * cellToEmRatio(families)))));
    return font;
}

QFont PaintSurface::selectFont(const QFont& font)
{
    QFont previous = p.font();
    p.setFont(font);
    return previous;
}

void PaintSurface::setPen(const QColor& colour, int width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (place.stretchX != 1.0 || place.stretchY != 1.0) {
        // On a stretched plot a pen in logical units would draw the lines of
        // one direction thicker: the same width in device pixels instead.
        const QPaintDevice* device = p.device();
        const double dpi = device ? device->logicalDpiY() : 96.0;
        pen.setCosmetic(true);
        pen.setWidthF(width * dpi / unitsPerInch * place.zoom);
    }
    p.setPen(pen);
}

void PaintSurface::setBrush(const QColor& colour)
{
    p.setBrush(QBrush(colour, Qt::SolidPattern));
}

TextAlign PaintSurface::setTextAlign(TextAlign newAlign)
{
    const TextAlign previous = align;
    align = newAlign;
    return previous;
}

BackgroundMode PaintSurface::setBackgroundMode(BackgroundMode mode)
{
    const BackgroundMode previous = bkMode;
    bkMode = mode;
    return previous;
}

QColor PaintSurface::setTextColour(const QColor& colour)
{
    const QColor previous = textCol;
    textCol = colour;
    return previous;
}

void PaintSurface::rectangle(int x1, int y1, int x2, int y2)
{
    p.drawRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
}

void PaintSurface::line(int x1, int y1, int x2, int y2)
{
    p.drawLine(QLineF(x1, y1, x2, y2));
}

void PaintSurface::textOut(int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    const QFontMetricsF metrics(p.font(), p.device());
    if (record)
        record->push_back({x, y, text, textCol, align, bkMode,
                           static_cast<int>(std::lround(metrics.height()))});
    const double width = metrics.horizontalAdvance(text);
    double left = 0.0;
    if (align == TextAlign::RightTop)
        left = -width;
    else if (align == TextAlign::CentreTop)
        left = -width / 2.0;

    const QPen previousPen = p.pen();
    const QTransform previousTransform = p.worldTransform();
    // Upright text: flip the upward axis back around the reference point, so
    // the cell hangs down from it.
    // A stretched axis is undone for the glyphs.
    p.translate(x, y);
    p.scale(1.0 / place.stretchX, -1.0 / place.stretchY);
    if (bkMode == BackgroundMode::Opaque)
        p.fillRect(QRectF(left, 0.0, width, metrics.height()), bkCol);
    p.setPen(textCol);
    p.drawText(QPointF(left, metrics.ascent()), text);
    p.setWorldTransform(previousTransform);
    p.setPen(previousPen);
}
