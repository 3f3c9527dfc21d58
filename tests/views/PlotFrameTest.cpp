// The plot geometry: ticks, labels, marker points, the click mapping and the
// 0.1 mm upward mapping itself.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "views/PaintSurface.h"
#include "model/Simulation.h"
#include "views/PlotFrame.h"

namespace {

// Pins down the arithmetic between world values, logical plot units and device pixels. Two sample
// frames with the same outline serve the tests: a vowel plot whose axes both run backwards and an
// agent plot whose axes run forwards. Ticks and markers go from world to logical units,
// deviceToWorld goes back for clicks, and PaintSurface maps logical units with y upward to pixels
// with y downward. The last test draws a complete plot and checks both the recorded texts and the
// painted pixels against that geometry.
PlotFrame vowelFrame()
{
    // The arguments are left, top, right and bottom in logical units, then the world values at the
    // bottom-left corner (17, 8) and at the top-right corner (8, 1), then the tick steps. Top
    // exceeds bottom because y grows upward.
    return PlotFrame(150, 450, 600, 50, 17.0, 8.0, 8.0, 1.0, 2.0, 1.0, "F2'(Bark)", "F1(Bark)");
}

PlotFrame agentFrame()
{
    // One world unit is 450 / 10 = 45 logical units across and 400 / 10 = 40 up.
    return PlotFrame(150, 450, 600, 50, 0.0, 0.0, 10.0, 10.0, 2.0, 2.0, "X-Pos", "Y-Pos");
}

using Ticks = std::vector<std::pair<int, std::string>>;

// Turns the ticks into comparable pairs so that a whole axis, order included, is checked in one
// go.
Ticks asPairs(const std::vector<PlotFrame::Tick>& ticks)
{
    Ticks out;
    for (const auto& t : ticks)
        out.emplace_back(t.position, t.label);
    return out;
}

} // namespace

TEST(PlotFrameTicks, VowelPlotHasReversedAxesWithTicksFromTheSmallerValue)
{
    const PlotFrame frame = vowelFrame();
    // 8 lies on the right edge; 17 at the left edge has no tick.
    EXPECT_EQ(asPairs(frame.horizontalTicks()),
              (Ticks{{600, "8"}, {500, "10"}, {400, "12"}, {300, "14"}, {200, "16"}}));
    // Positions are rounded to whole units: one Bark is 400 / 7 = 57.14 units, so the tick for 2
    // lies at 450 - 57.14 = 392.86 and is placed at 393.
    EXPECT_EQ(asPairs(frame.verticalTicks()),
              (Ticks{{450, "1"}, {393, "2"}, {336, "3"}, {279, "4"}, {221, "5"}, {164, "6"},
                     {107, "7"}, {50, "8"}}));
    // Logical units per Bark, negative because the world values fall as the position grows: 450 /
    // (8 - 17) = -50 and 400 / (1 - 8).
    EXPECT_DOUBLE_EQ(frame.scaleX(), -50.0);
    EXPECT_DOUBLE_EQ(frame.scaleY(), -400.0 / 7.0);
}

TEST(PlotFrameTicks, AgentPlotLeavesTheZeroTicksUnlabelled)
{
    const PlotFrame frame = agentFrame();
    // The tick at zero is still in the list and keeps its position; only its label is empty.
    EXPECT_EQ(asPairs(frame.horizontalTicks()),
              (Ticks{{150, ""}, {240, "2"}, {330, "4"}, {420, "6"}, {510, "8"}, {600, "10"}}));
    EXPECT_EQ(asPairs(frame.verticalTicks()),
              (Ticks{{50, ""}, {130, "2"}, {210, "4"}, {290, "6"}, {370, "8"}, {450, "10"}}));
}

TEST(PlotFrameTicks, LabelsRoundHalvesAwayFromZeroAndDropTheSign)
{
    // 2.5 must give 3, where rounding halves to even would give 2. Values that round to zero, such
    // as 0.49 and -0.49, get the empty label, and -7.0 reads 7.
    const std::vector<std::pair<double, std::string>> cases{
        {0.0, ""},   {0.49, ""}, {-0.49, ""}, {0.5, "1"},  {-0.5, "1"},
        {1.5, "2"},  {2.5, "3"}, {-2.5, "3"}, {-7.0, "7"}, {16.0, "16"},
        {123.4, "123"}};
    for (const auto& [value, label] : cases)
        EXPECT_EQ(PlotFrame::tickLabel(value), label) << "value " << value;
}

TEST(PlotFrameTitles, AreCutAtNineteenCharacters)
{
    const PlotFrame frame(0, 10, 10, 0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0,
                          "abcdefghijklmnopqrstuvwxy", "short");
    EXPECT_EQ(frame.xLabel, "abcdefghijklmnopqrs");
    EXPECT_EQ(frame.yLabel, "short");
}

TEST(PlotFrameMarkers, WorldPointsMapToTruncatedLogicalPoints)
{
    struct Case {
        const char* name;
        PlotFrame frame;
        double wx, wy;
        int x, y;
        // True by default, so only the NaN rows have to say otherwise.
        bool placed = true;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A half is added before the cut: the agent x of -5 gives 150 - 225 = -75, then -74.5, and
    // truncation leaves -74. In the vowel frame the negative scale swaps the signs of extreme
    // values, so an F2' of 1e300 ends at -1000000 and an F1 of -infinity at +1000000.
    const std::vector<Case> cases{
        {"vowel bottom-left corner", vowelFrame(), 17.0, 8.0, 150, 50},
        {"vowel top-right corner", vowelFrame(), 8.0, 1.0, 600, 450},
        {"vowel middle", vowelFrame(), 12.5, 4.5, 375, 250},
        {"vowel outside the ranges", vowelFrame(), 18.0, 0.0, 100, 507},
        {"agent origin", agentFrame(), 0.0, 0.0, 150, 50},
        {"agent far corner", agentFrame(), 10.0, 10.0, 600, 450},
        {"agent beyond 10 is not clipped", agentFrame(), 11.0, 12.0, 645, 530},
        // -74.5 truncates toward zero, not down.
        {"agent far left truncates toward zero", agentFrame(), -5.0, -1.0, -74, 10},
        // Values a file may hold: far out, but a defined place.
        {"huge and infinite stop a million out", vowelFrame(), 1e300, -inf, -1000000, 1000000},
        {"the other way round", vowelFrame(), -inf, 1e300, 1000000, -1000000},
        {"NaN has no place", vowelFrame(), nan, 4.5, 0, 0, false},
        {"nor in the other coordinate", agentFrame(), 5.0, nan, 0, 0, false},
    };
    for (const Case& c : cases) {
        int x = 0;
        int y = 0;
        const bool placed = c.frame.markerPoint(c.wx, c.wy, x, y);
        EXPECT_EQ(placed, c.placed) << c.name;
        // Without a place, x and y carry no meaning and are not compared.
        if (!c.placed)
            continue;
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

TEST(PlotFrameDeviceToWorld, EdgesAreInsideAndOneUnitBeyondIsOutside)
{
    struct Case {
        const char* name;
        PlotFrame frame;
        double x, y;
        double wx, wy;
    };
    // Each coordinate is judged by itself: (200, 30) still gives F2' 16 while F1 becomes -1. The
    // value -1 can signal "outside" because neither frame's ranges contain a negative number.
    // Points exactly on an edge count as inside.
    const std::vector<Case> cases{
        {"vowel bottom-left edge", vowelFrame(), 150, 50, 17.0, 8.0},
        {"vowel top-right edge", vowelFrame(), 600, 450, 8.0, 1.0},
        {"vowel middle", vowelFrame(), 375, 250, 12.5, 4.5},
        {"vowel one left of the frame", vowelFrame(), 149, 250, -1.0, 4.5},
        {"vowel one right of the frame", vowelFrame(), 601, 250, -1.0, 4.5},
        {"vowel one below the frame", vowelFrame(), 375, 49, 12.5, -1.0},
        {"vowel one above the frame", vowelFrame(), 375, 451, 12.5, -1.0},
        {"vowel on a tick label", vowelFrame(), 200, 30, 16.0, -1.0},
        {"vowel far outside", vowelFrame(), -80, 500, -1.0, -1.0},
        {"agent origin", agentFrame(), 150, 50, 0.0, 0.0},
        {"agent far corner", agentFrame(), 600, 450, 10.0, 10.0},
        {"agent fractional point", agentFrame(), 172.5, 70.0, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        double wx = 0.0;
        double wy = 0.0;
        c.frame.deviceToWorld(c.x, c.y, wx, wy);
        EXPECT_DOUBLE_EQ(wx, c.wx) << c.name;
        EXPECT_DOUBLE_EQ(wy, c.wy) << c.name;
    }
}

TEST(LometricMapping, TenthsOfAMillimetreUpwardFromTheWindowOrigin)
{
    // At 254 dpi a unit is one pixel.
    const QTransform t = PaintSurface::lometricTransform(254.0, 254.0, -80, 500);
    EXPECT_EQ(t.map(QPointF(-80, 500)), QPointF(0, 0));
    // From the window origin (-80, 500): 150 + 80 = 230 to the right and 500 - 450 = 50 down.
    EXPECT_EQ(t.map(QPointF(150, 450)), QPointF(230, 50));
    EXPECT_EQ(t.map(QPointF(600, 50)), QPointF(680, 450));
    // At 96 dpi, 45 mm are 450 * 96 / 254 pixels.
    const QTransform screen = PaintSurface::lometricTransform(96.0, 96.0, -80, 500);
    EXPECT_NEAR(screen.map(QPointF(600, 50)).x() - screen.map(QPointF(150, 50)).x(),
                450.0 * 96.0 / 254.0, 1e-9);
}

TEST(LometricMapping, DeviceToLogicalInvertsTheDrawingMapping)
{
    for (double dpi : {96.0, 120.0, 254.0, 600.0, 1200.0}) {
        for (QPointF logical : {QPointF(150, 450), QPointF(600, 50), QPointF(-80, 500),
                                QPointF(375.25, 250.75), QPointF(0, 400)}) {
            // The device point has to keep its fraction. At 96 dpi a unit is about 0.38 pixel, so
            // rounding to whole pixels could shift the result by more than a unit.
            const QPointF device = PaintSurface::logicalToDevice(logical, dpi, dpi, -80, 500);
            const QPointF back = PaintSurface::deviceToLogical(device, dpi, dpi, -80, 500);
            EXPECT_NEAR(back.x(), logical.x(), 1e-9) << dpi;
            EXPECT_NEAR(back.y(), logical.y(), 1e-9) << dpi;
        }
    }
}

TEST(PlotFrameDrawing, AxesTextsAndAlignments)
{
    QImage image(800, 620, QImage::Format_RGB32);
    // 10000 dots per metre are 10 per millimetre, or 254 dpi, so one logical unit is one pixel in
    // this image.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    std::vector<TextRecord> texts;
    QPainter painter(&image);
    {
        // The inner block ends the surface's life before the painter it draws with is ended.
        PaintSurface surface(painter);
        surface.recordTextTo(&texts);
        preparePlot(surface, vowelFrame());
        EXPECT_EQ(surface.textAlign(), TextAlign::LeftTop);  // restored by drawAxes
        vowelFrame().drawMarker(surface, 12.5, 4.5, 'a');
        vowelFrame().drawMarker(surface, 12.5, 4.5, '\0');  // draws nothing
        // The marker is drawn on a transparent background, as its record below shows, so this
        // checks that the mode is put back afterwards.
        EXPECT_EQ(surface.backgroundMode(), BackgroundMode::Opaque);
    }
    painter.end();

    // Returns the first exact match, so it suits texts that occur once; "8" would be ambiguous, as
    // it labels a tick on both axes.
    auto find = [&](const QString& text) {
        for (const TextRecord& t : texts)
            if (t.text == text)
                return t;
        // The empty record lets the test go on after a missing text, and the comparisons that
        // follow then report it as well.
        ADD_FAILURE() << "no text " << text.toStdString();
        return TextRecord{};
    };
    const TextRecord sixteen = find("16");
    // 16 lies at 600 - 8 * 50 = 200, and the label starts 20 units below the frame's bottom edge
    // at 50. Labels of the vertical axis end 20 units left of the frame, at 130.
    EXPECT_EQ(sixteen.x, 200);
    EXPECT_EQ(sixteen.y, 30);
    EXPECT_EQ(sixteen.align, TextAlign::LeftTop);
    const TextRecord one = find("1");
    EXPECT_EQ(one.x, 130);
    EXPECT_EQ(one.y, 450);
    EXPECT_EQ(one.align, TextAlign::RightTop);
    const TextRecord yTitle = find("F1(Bark)");
    EXPECT_EQ(yTitle.x, 90);
    // Titles are centred on their axis: (450 + 50) / 2 = 250 here and (150 + 600) / 2 = 375 for
    // the horizontal one.
    EXPECT_EQ(yTitle.y, 250);
    EXPECT_EQ(yTitle.align, TextAlign::RightTop);
    const TextRecord xTitle = find("F2'(Bark)");
    EXPECT_EQ(xTitle.x, 375);
    EXPECT_EQ(xTitle.y, -10);
    EXPECT_EQ(xTitle.align, TextAlign::CentreTop);
    EXPECT_EQ(xTitle.cellHeight, 50);
    const TextRecord marker = find("a");
    EXPECT_EQ(marker.x, 375);
    EXPECT_EQ(marker.y, 250);
    EXPECT_EQ(marker.background, BackgroundMode::Transparent);
    EXPECT_EQ(marker.cellHeight, 30);
    // Five horizontal and eight vertical tick labels, two titles and one marker; the '\0' marker
    // must not have left a record.
    EXPECT_EQ(texts.size(), 5u + 8u + 2u + 1u);

    // The frame's outline is where the geometry says: left edge at pixel
    // 230, top edge at pixel 50 (one pixel is 0.1 mm here).
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(230, 300));
    // The right edge is drawn one unit beyond 600, at 600 + 80 + 1 = 681, and the bottom edge one
    // unit below 50, at 500 - 50 + 1 = 451.
    EXPECT_TRUE(dark(681, 300));
    EXPECT_TRUE(dark(400, 50));
    EXPECT_TRUE(dark(400, 451));
    // Pixels on either side of the left edge stay light, so the outline is a thin line and the
    // frame is not filled.
    EXPECT_FALSE(dark(240, 300));
    EXPECT_FALSE(dark(225, 300));
}
