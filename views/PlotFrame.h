#pragma once

#include <string>
#include <vector>

class PaintSurface;
class QString;
class QWidget;
struct Placement;

// The geometry of one plot: a rectangle in logical units (0.1 mm, y upward),
// the world values its edges stand for, the tick steps and the axis titles.
// Either axis may run backwards (world value at the left/bottom larger than at
// the right/top). A frame is made once by its view and never changes.
class PlotFrame {
public:
    static constexpr int maxLabelLength = 19;

    PlotFrame(int left, int top, int right, int bottom, double xAtLeft, double yAtBottom,
              double xAtRight, double yAtTop, double xStep, double yStep, const std::string& xLabel,
              const std::string& yLabel);

    int left;
    int top;     // the larger y
    int right;
    int bottom;  // the smaller y
    double xAtLeft;
    double yAtBottom;
    double xAtRight;
    double yAtTop;
    double xStep;
    double yStep;
    std::string xLabel;
    std::string yLabel;

    // Logical units per world unit; negative on a reversed axis.
    double scaleX() const;
    double scaleY() const;

    // The frame, the ticks with their labels and both titles, with the pen,
    // brush and font the caller selected. Leaves the text alignment as found.
    void drawAxes(PaintSurface& surface) const;
    // One agent letter byte, as agentLabelText shows it, with its top-left
    // corner at the world point, on a transparent background, not clipped to
    // the frame. Code 0, or a point markerPoint cannot place, draws nothing.
    void drawMarker(PaintSurface& surface, double worldX, double worldY, char c) const;
    // The same with any text (an agent's number); an empty text draws nothing.
    void drawMarker(PaintSurface& surface, double worldX, double worldY, const QString& text) const;
    // A logical point back to world values; -1.0 for a coordinate outside the
    // rectangle (the edges count as inside).
    void deviceToWorld(double x, double y, double& worldX, double& worldY) const;

    struct Tick {
        int position;  // logical x (horizontal axis) or y (vertical axis)
        std::string label;
    };
    std::vector<Tick> horizontalTicks() const;
    std::vector<Tick> verticalTicks() const;
    // The logical point at which drawMarker places a world point. A point
    // far outside the frame stops a million units out; one with a NaN
    // coordinate has no place: false, and drawMarker draws nothing.
    bool markerPoint(double worldX, double worldY, int& x, int& y) const;

    // A tick value rounded to a whole number (halves away from zero), digits
    // only; empty when it rounds to zero.
    static std::string tickLabel(double value);
};

// What both plot views do before drawing their markers: the 0.1 mm upward
// mapping with the window origin (-80, 500), an "Arial" font of 50 units for
// the axes, a black pen 3 units wide and a white brush; then the axes; then
// the 30-unit marker font. The surface undoes all of it when it ends. Fonts
// follow the surface's placement.
void preparePlot(PaintSurface& surface, const PlotFrame& frame);

constexpr int plotOriginX = -80;
constexpr int plotOriginY = 500;
// The box that a plot's drawing fills, titles and tick labels included. The
// vertical title reaches a little left of the window origin.
constexpr int plotBoxLeft = -130;
constexpr int plotBoxRight = 660;
constexpr int plotBoxBottom = -80;
constexpr int plotBoxTop = plotOriginY;

// Text in a scaled plot shrinks with it (larger letters would spill out of
// a small pane) but grows only this far, so that a maximised plot keeps
// sensible letters.
constexpr double maxPlotTextZoom = 2.0;

// How far a plot's axis may stretch beyond the other's scale to fill a pane.
constexpr double maxPlotStretch = 3.0;

// A plot scaled to fill a pane of the given size in device pixels, centred:
// the shorter side sets the scale (and the text's), the longer side's axis
// stretches (up to maxPlotStretch) to use the pane's space.
Placement fitPlotToPane(double paneWidth, double paneHeight, double dpiX, double dpiY);

// View > Actual Size: every plot on the screen drawn in true size from its
// pane's top-left corner instead of filling the pane. Program-wide; printing
// is always true size.
void setPlotsAtActualSize(bool on);
bool plotsAtActualSize();
// Where a plot sits in its view on the screen, as the two settings say.
Placement plotPlacement(const QWidget& view);
