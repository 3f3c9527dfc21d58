#pragma once

// The pieces the sweep's pictures are made of: value axes with round ticks,
// category labels that fit, legends that stay readable, the series' colours
// and a line of means in its band.

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plot/SweepTables.h"

class QAbstractSeries;
class QCategoryAxis;
class QChart;
class QValueAxis;

// A value axis with the pictures' fonts.
QValueAxis* axis(const QString& title);

// Ticks from the axis's range, never from the gaps between the data's
// values: a step of 1, 2 or 5 times a power of ten giving about `target`
// ticks, labels with just the decimals the step needs. With snap the ends
// move out to ticks, so that the top and bottom are labelled.
void niceAxis(QValueAxis* a, double low, double high, int target, bool wholeNumbers = false, bool snap = false);

// Sets the legend on the right where a row below the chart would not hold
// it (see ChartParts.cpp).
void keepLegendReadable(QChart* chart, const std::vector<std::string>& columns);

// Category names in full under their places (see ChartParts.cpp); called
// once the chart is laid out.
void fitCategoryLabels(QChart* chart, QCategoryAxis* axis, const QStringList& names);

// Adds series to chart on the axes x and y.
void attach(QChart* chart, QAbstractSeries* series, QValueAxis* x, QValueAxis* y);

// The colour of the k-th series.
QColor seriesColor(std::size_t k);

// A line of means with a band of one standard deviation around it (without
// band, the line alone); gives the lowest and highest value drawn.
std::pair<double, double> addBandedLine(QChart* chart, QValueAxis* x, QValueAxis* y, const QString& name,
                                        const std::map<double, Accumulator>& samples, QColor color,
                                        bool dashed = false, bool band = true);

// From this many series on, the bands of a picture over the games would lie
// on one another until none can be told apart: their lines are drawn alone.
inline constexpr std::size_t mostBandedSeries = 7;
