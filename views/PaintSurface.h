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
    // the given dots per inch and a window origin (originX, originY).
    static QTransform lometricTransform(double dpiX, double dpiY, int originX, int originY);
    static QPointF deviceToLogical(QPointF device, double dpiX, double dpiY, int originX,
                                   int originY);
    static QPointF logicalToDevice(QPointF logical, double dpiX, double dpiY, int originX,
                                   int originY);

    // Sets the 0.1 mm upward mapping with the given window origin.
    void setLometricMapping(int originX, int originY);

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
    std::vector<TextRecord>* record = nullptr;
};
