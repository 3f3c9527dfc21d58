#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <vector>

class QPainter;

// How text is placed against its reference point (the three placements the
// views need: top-left, top-right and top-centre of the text's cell).
enum class TextAlign { LeftTop, RightTop, CentreTop };

// Whether text first fills its cell with the background colour.
enum class BackgroundMode { Opaque, Transparent };

// One piece of text as it went to the surface; kept only when a surface is
// asked to record (the tests read the views' output this way).
struct TextRecord {
    int x = 0;
    int y = 0;
    QString text;
    QColor colour;
    TextAlign align = TextAlign::LeftTop;
    BackgroundMode background = BackgroundMode::Opaque;
    int cellHeight = 0;
};

// Where a drawing sits on its device: scaled by zoom (times the stretch of
// each axis) about its window origin, which lands on the device point offset. Text grows by textZoom, which may
// lag behind the zoom so that a large plot does not get huge letters. The
// default is true size with the window origin at the device's top-left corner.
struct Placement {
    double zoom = 1.0;
    double textZoom = 1.0;
    QPointF offset;
    // A plot may stretch one axis beyond zoom to fill a pane of another
    // shape; text stays upright and unstretched.
    double stretchX = 1.0;
    double stretchY = 1.0;
};

// A drawing surface over a QPainter in the views' one coordinate system:
// logical units of 0.1 mm, the vertical axis pointing up, and a window origin
// (the logical point drawn at the device's top-left corner). The mapping goes
// through the device's real resolution, so 450 units are 45 mm on a screen, on
// paper and in a PDF. Text is placed by the top of its cell, as the plots and
// the transcript expect, and drawn upright.
//
// The surface restores every painter state it changed when it is destroyed.
class PaintSurface {
public:
    static constexpr double unitsPerInch = 254.0;

    explicit PaintSurface(QPainter& painter);
    ~PaintSurface();
    PaintSurface(const PaintSurface&) = delete;
    PaintSurface& operator=(const PaintSurface&) = delete;

    QPainter& painter() { return p; }

    // The device-to-logical mapping and its exact inverse, for a device with
    // the given dots per inch, a window origin (originX, originY) and a
    // placement.
    static QTransform lometricTransform(double dpiX, double dpiY, int originX, int originY,
                                        const Placement& placement = {});
    static QPointF deviceToLogical(QPointF device, double dpiX, double dpiY, int originX,
                                   int originY, const Placement& placement = {});
    static QPointF logicalToDevice(QPointF logical, double dpiX, double dpiY, int originX,
                                   int originY, const Placement& placement = {});

    // Sets the 0.1 mm upward mapping with the given window origin, placed as
    // setPlacement said.
    void setLometricMapping(int originX, int originY);
    // Takes effect with the next setLometricMapping.
    void setPlacement(const Placement& placement) { place = placement; }
    const Placement& placement() const { return place; }
    // The logical cell height that draws a font designed with the given cell
    // at the placement's text size.
    int textCell(int cellHeight) const;

    // A font by face names (first available wins) whose cell, ascent plus
    // descent, is cellHeight logical units high.
    static QFont makeFont(const QStringList& families, int cellHeight);
    // The selected font; returns the one selected before.
    QFont selectFont(const QFont& font);

    void setPen(const QColor& colour, int width);
    void setBrush(const QColor& colour);

    TextAlign setTextAlign(TextAlign align);
    TextAlign textAlign() const { return align; }
    BackgroundMode setBackgroundMode(BackgroundMode mode);
    BackgroundMode backgroundMode() const { return bkMode; }
    QColor setTextColour(const QColor& colour);
    QColor textColour() const { return textCol; }

    // Outlined with the pen, filled with the brush; corners in logical units.
    void rectangle(int x1, int y1, int x2, int y2);
    void line(int x1, int y1, int x2, int y2);
    // Draws text with the current font, colour, alignment and background.
    void textOut(int x, int y, const QString& text);

    // While set, every textOut is also appended to the list.
    void recordTextTo(std::vector<TextRecord>* list) { record = list; }

private:
    QPainter& p;
    TextAlign align = TextAlign::LeftTop;
    BackgroundMode bkMode = BackgroundMode::Opaque;
    QColor textCol = Qt::black;
    QColor bkCol = Qt::white;
    QTransform baseTransform;
    Placement place;
    std::vector<TextRecord>* record = nullptr;
};
