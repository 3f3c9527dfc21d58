#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

#include "document/GameHistory.h"

class CVornixDoc;
class QChart;
class QChartView;
class QLineSeries;
class QAreaSeries;
class QTimer;
class QValueAxis;

// View > History: how a document's population develops over the games it
// plays: average success and the share of successful games between points (right
// axis, 0 to 1), vowels per agent (mean, with the band from the fewest to the
// most), the population size and the size of the shared vowel system (left
// axis). The document keeps the history from its first game; the chart
// follows Multiple batches and continuous play as they run, redrawing a few
// times a second, with round ticks and an axis that ends at the last game.
// The distance between the round ticks (1, 2 or 5 times a power of ten, at
// least one game) of an axis spanning so many games.
double roundTickStep(double span);

class CHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit CHistoryView(CVornixDoc* doc, QWidget* parent = nullptr);
    ~CHistoryView() override;

    CVornixDoc* GetDocument() const { return document; }
    const GameHistory& history() const;
    QChartView* chartView() const { return view; }

    // Takes a point now and redraws the chart from the history.
    void refresh();

    QSize sizeHint() const override { return QSize(760, 440); }

private:
    void gamePlayed();
    void redraw();

    CVornixDoc* document;
    // Without a document the chart is empty.
    GameHistory none;
    QChart* chart = nullptr;
    QChartView* view = nullptr;
    QLineSeries* success = nullptr;
    QLineSeries* successShare = nullptr;
    QLineSeries* vowelsMean = nullptr;
    QLineSeries* vowelsMin = nullptr;
    QLineSeries* vowelsMax = nullptr;
    QAreaSeries* vowelsBand = nullptr;
    QLineSeries* agents = nullptr;
    QLineSeries* systemSize = nullptr;
    QValueAxis* gamesAxis = nullptr;
    QValueAxis* countAxis = nullptr;
    QValueAxis* successAxis = nullptr;
    QElapsedTimer sinceRedraw;
    QTimer* catchUp = nullptr;
    // The document asked its views to redraw while catchUp ran.
    bool updatedSince = false;
    int gameListener = 0;
    int viewListener = 0;
};
